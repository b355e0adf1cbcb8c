// The family paragraph, and the escaping of the family's name.
#include <gtest/gtest.h>

#include <string>

#include "print/sciname.h"
#include "print_fixture.h"

namespace vx::print {
namespace {

using testing::Composition;

Composition fagaceae() {
  Composition c;
  c.lookups.families["FAGA"] = "Fagaceae";
  c.label.set("famcode", "faga");  // looked up upper-cased
  c.config.set("famprefix", "[").set("famsuffix", "]").set("ffontsize", 0).set("famalign", "C");
  return c;
}

TEST(FmtFamily, Paragraph) {
  Composition c = fagaceae();
  EXPECT_EQ(FmtFamily(c.context()), "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc [Fagaceae]\\par }\r\n");
  c.label.set("fammodif", "cf.");
  EXPECT_EQ(FmtFamily(c.context()),
            "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc [cf. Fagaceae]\\par }\r\n");
  c.config.set("ffontsize", 12).set("famalign", "x").set("famprefix", "").set("famsuffix", "");
  EXPECT_EQ(FmtFamily(c.context(), 40),
            "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs24\\sa40 cf. Fagaceae\\par }\r\n");
}

TEST(FmtFamily, NothingWithoutAFamily) {
  Composition c = fagaceae();
  c.label.set("famcode", "ZZZZ");
  EXPECT_EQ(FmtFamily(c.context()), "");
  c.label.set("famcode", "");
  EXPECT_EQ(FmtFamily(c.context()), "");
  c = fagaceae();
  c.lookups.families.clear();
  EXPECT_EQ(FmtFamily(c.context()), "");
}

// A brace or backslash in the family's name or its qualifier must not end the RTF group early
// or start a control word; the configuration's prefix and suffix are written as stored,
// control words and all, because users put them there on purpose.
TEST(FmtFamily, EscapesTheDataButNotTheConfiguration) {
  Composition c = fagaceae();
  c.lookups.families["FAGA"] = "Faga}ceae {s.l.} a\\b";
  c.config.set("famprefix", "{").set("famsuffix", "}");
  c.label.set("fammodif", "{cf}\\");
  EXPECT_EQ(
      FmtFamily(c.context()),
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc {\\{cf\\}\\\\ Faga\\}ceae \\{s.l.\\} a\\\\b}\\par }\r\n");
}

}  // namespace
}  // namespace vx::print
