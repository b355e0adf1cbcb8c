// Composition of a whole label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "print/label.h"
#include "print_fixture.h"

namespace vx::print {
namespace {

using testing::Composition;
using testing::workedExample;

// Splits at CR LF and drops the separator. A final CR LF yields no empty last entry, and text
// after the last separator is kept as an entry. An entry is a line of the output, which can hold
// two RTF paragraphs: an annotation and the heading after it share one.
std::vector<std::string> paragraphs(const std::string& rtf) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < rtf.size()) {
    size_t end = rtf.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(rtf.substr(pos));
      break;
    }
    out.push_back(rtf.substr(pos, end - pos));
    // Steps over both characters of the separator; otherwise the LF would begin the next entry.
    pos = end + 2;
  }
  return out;
}

// Undoes paragraphs() for text that ends with CR LF: the last line gets one too, as a label has
// it.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST(LabelRTF, WorkedExample) {
  // The label is compared as one string, so this list fixes the order of the paragraphs as well as
  // their wording and formatting.
  const std::vector<std::string> want = {
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc \\b HERBARIUM OF THE EXAMPLE COLLEGE\\b0 \\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs24\\qc\\sa60 \\b PLANTS OF OHIO\\b0 \\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\ql Fagaceae\\par }",
      "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\ul Quercus\\ul0  \\ul alba\\ul0  Aa\\b0\\par }",
      "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 Keyed with the regional flora.\\line det. C. D. Jones, 2019\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 \\b FRANKLIN COUNTY:\\b0  Along the river, 2 km N of town. Elev. 250 "
      "m. Floodplain forest. Tree 20 m.\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 Lat. 40.12 N  Long. 83.05 W   Datum: WGS84\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 A. B. Smith # 1234\\tab 12 May 2019\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ with E. F. Brown\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20 Common in the area.\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Common name: white oak\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Additional material: photographs.\\par }",
  };
  Composition c = workedExample();
  EXPECT_EQ(LabelRTF(c.context()), join(want));
  // Appended to the text passed in.
  EXPECT_EQ(LabelRTF(c.context(), "HEAD"), "HEAD" + join(want));
}

TEST(LabelRTF, BlankRecordGivesTheFourAlwaysPrintedParagraphs) {
  Composition c;
  // With cnumnone blank, a missing collector number prints nothing; the default configuration
  // prints [s.n.] there. The paragraphs left are name, determination, place and collector, which
  // keep their formatting although they have no text.
  c.config.set("projpos", "").set("cnumnone", "");
  EXPECT_EQ(LabelRTF(c.context()),
            join({
                "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\b0\\par }",
                "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 \\par }",
                "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 \\par }",
                "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 \\tab \\par }",
            }));
}

// The collector line of a label (block 14), found by its tab stop.
std::vector<std::string> collectorLines(const Composition& c) {
  // The second pattern picks up the companions' paragraph, which has an indent but no tab stop. It
  // ends in a backslash and a blank, so the name and determination paragraphs, where \sa follows
  // \ri3480, do not match.
  std::vector<std::string> out;
  for (const auto& p : paragraphs(LabelRTF(c.context())))
    if (p.find("\\tx5045") != std::string::npos || p.find("\\li288\\ri3480\\ ") != std::string::npos)
      out.push_back(p);
  return out;
}

TEST(LabelRTF, CollectorBlockShortAndLongForms) {
  Composition c;
  c.label.set("coll_last", "Smith");
  EXPECT_EQ(collectorLines(c),
            std::vector<std::string>{"{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 Smith "
                                     "[s.n.]\\tab \\par }"});
  // Without a name the blank between name and number stays: of the two blanks before [s.n.], the
  // first ends the control word \tx5045 and the second is printed.
  c.label.set("coll_last", "");
  EXPECT_EQ(
      collectorLines(c),
      std::vector<std::string>{"{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045  [s.n.]\\tab \\par }"});

  // 50 characters of collector and date together: one line. 51: three paragraphs.
  c.label.set("coll_first", "A.").set("coll_last", std::string(25, 'x')).set("collno", "1");
  // Gives a date of 18 characters, which with the 32 of the collector makes exactly 50, the
  // longest that still fits the short form.
  c.label.set("datecoll", std::string(50 - 32, 'd'));  // "A. " + 25 + " # 1" is 32
  c.label.set("collwith", "B. Brown");
  c.config.set("withprefix", "");
  std::vector<std::string> lines = collectorLines(c);
  // The short form has two paragraphs: collector and date on one line, with the date at the right
  // tab stop, then the companions.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 A. " + std::string(25, 'x') +
                          " # 1\\tab " + std::string(18, 'd') + "\\par }");
  EXPECT_EQ(lines[1], "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ B. Brown\\par }");

  // One character more makes 51 and brings the long form: collector, companions and date in a
  // paragraph each.
  c.label.set("datecoll", std::string(19, 'd'));
  lines = collectorLines(c);
  ASSERT_EQ(lines.size(), 2u);  // the first paragraph has neither tab stop nor indent
  const std::string all = LabelRTF(c.context());
  // Searched as one string, so the three paragraphs must follow one another directly and in this
  // order. In this form a blank prefix leaves a second blank before B. Brown, where the short form
  // has one.
  EXPECT_NE(all.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ A. " + std::string(25, 'x') +
                     " # 1\\par }\r\n"
                     "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\  B. Brown\\par }\r\n"
                     "{\\pard\\keep\\keepn\\fi0\\li0\\ri5040\\tqr\\tx5045\\tab " +
                     std::string(19, 'd') + "\\par }\r\n"),
            std::string::npos)
      << all;

  // The style applies to the collector and to the date. In the long form these are separate
  // paragraphs, so the date has to switch bold on and off for itself.
  c.config.set("collrstyle", "B");
  const std::string bold = LabelRTF(c.context());
  EXPECT_NE(bold.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\b A. "), std::string::npos);
  EXPECT_NE(bold.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri5040\\tqr\\tx5045\\tab\\b " + std::string(19, 'd') +
                      "\\b0\\par }"),
            std::string::npos);
  // Style codes are case-sensitive: a lower-case b is no style, and the label is the same as
  // before bold was set.
  c.config.set("collrstyle", "b");
  EXPECT_EQ(LabelRTF(c.context()), all);
}

// Backslashes and braces in the record's own collector, date and determination texts are
// escaped so that they print as typed and leave the document whole; the configuration's
// prefixes are written as stored.
TEST(LabelRTF, EscapesRecordDataButNotConfigurationPrefixes) {
  Composition c;
  c.label.set("coll_first", "{A}")
      .set("coll_last", "Sm\\ith")
      .set("collno", "12{b}")
      .set("datecoll", "May\\June");
  c.label.set("collwith", "{B. Brown}").set("det", "C. {D.} Jones").set("detdate", "2019\\20");
  // The braces in these prefixes are balanced. They are written unescaped, so an unbalanced one
  // would upset the depth count at the end of this test.
  c.config.set("collprefix", "{\\i leg.}")
      .set("cnumprefix", "\\~#")
      .set("withprefix", "\\i with\\i0")
      .set("detprefix", "{\\b det.}");
  const std::string rtf = LabelRTF(c.context());
  EXPECT_NE(
      rtf.find(
          "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 {\\b det.} C. \\{D.\\} Jones, 2019\\\\20\\par }"),
      std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\tqr\\tx5045 {\\i leg.} \\{A\\} Sm\\\\ith \\~# 12\\{b\\}\\tab May\\\\June\\par }"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ \\i with\\i0 \\{B. Brown\\}\\par }"),
            std::string::npos)
      << rtf;
  // Every group that is opened is closed: the label is one well-formed piece of a document.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    // Skips the character after a backslash, so an escaped brace does not count as a group. For a
    // control word this skips just its first letter, which does no harm to the count.
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}') --depth;
    // Checked at each step, because a closing brace before its opening one would still bring the
    // final depth to 0.
    ASSERT_GE(depth, 0) << rtf.substr(0, i + 1);
  }
  EXPECT_EQ(depth, 0);
}

TEST(LabelRTF, TagsTitlesAndHeadings) {
  Composition c;
  // Text before the first tag stays the note. Each tag sends the text after it elsewhere: AN to
  // the annotation, LH to the heading, TI to the title and DC to the determination. A pair of
  // tildes turns into italics.
  c.label.set("country", "Mexico")
      .set("note", "Free. |AN| Annot. |LH| Own heading |TI| Own ~title~ |DC| conf. X");
  c.title = FieldMap().setRecno(2).set("title", "PLANTS OF *").set("fontsize", 12);
  const std::vector<std::string> ps = paragraphs(LabelRTF(c.context()));
  // Stops the test before the entries are indexed if the label came out too short.
  ASSERT_GE(ps.size(), 4u);
  // No CR LF after the annotation: the record heading follows on the same line.
  EXPECT_EQ(ps[0],
            "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa80\\fs20 Annot.\\par }"
            "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa80\\fs20 Own heading\\par }");
  EXPECT_EQ(ps[1], "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa80\\fs20 Own \\i title\\i0 \\par }");
  // The record's title replaces the configured one; as the configured title (with its "*") is
  // not printed, the country stays in the place paragraph: the label must name it somewhere.
  const std::string all = LabelRTF(c.context());
  EXPECT_EQ(all.find("PLANTS OF"), std::string::npos);
  EXPECT_NE(all.find("{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 \\line conf. X\\par }"),
            std::string::npos);
  EXPECT_NE(all.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 \\b MEXICO: \\b0 \\par }"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("\\fs20 Free.\\par }"), std::string::npos);

  // With no TI text in the note the configured title is printed again, its asterisk replaced by
  // the upper-cased country. Font size 12 becomes \fs24, since RTF counts in half points.
  c.label.set("note", "");
  EXPECT_NE(
      LabelRTF(c.context()).find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs24 PLANTS OF MEXICO\\par }"),
      std::string::npos);
  // A cultivated record takes alttitle in place of title, and the asterisk is replaced there in
  // the same way.
  c.label.set("cultcode", true);
  c.title.set("alttitle", "GARDEN PLANTS, *").set("fontstyle", "U");
  EXPECT_NE(LabelRTF(c.context()).find("\\fs24 \\ul GARDEN PLANTS, MEXICO\\ul0 \\par }"), std::string::npos);

  // The line break inside the header has to become \line, as a raw CR LF is not a break in RTF and
  // would also split the entry in paragraphs(). No font size is set here, and the text comes out
  // as \fs10.
  c.heading = FieldMap().setRecno(5).set("header", "HERB.\r\nX").set("shading", 1000).set("seplinewn", 15);
  c.heading.set("seplinesp", 20).set("spaceafter", 40).set("align", "R");
  EXPECT_EQ(
      paragraphs(LabelRTF(c.context()))[0],
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrb\\brdrs\\brdrw15\\brsp20\\fs10\\qr\\sa40\\chshdng1000 HERB.\\line "
      "X\\chshdng0\\par }");
}

TEST(LabelRTF, ProjectPositionsFootingsPermitAndCommonNames) {
  Composition c;
  c.label.set("projectno", "12").set("permit", "Permit 7").set("common", "white oak; red oak");
  c.config.set("comprefix", "Common:")
      .set("com2prefix", "Commons:")
      .set("projseplaw", 10)
      .set("projstyle", "I");
  // Size 8 gives \fs16, the line width 5 \brdrw5, and the spaces before and after \sb20 and \sa30.
  c.footingPr =
      FieldMap().setRecno(2).set("footer", "Project footing").set("fontsize", 8).set("seplinewn", 5);
  c.footingPr.set("spaceafter", 30).set("spacebefor", 20);
  c.footingIn = FieldMap().setRecno(2).set("footer", "Institution").set("spaceafter", 30).set("seplinesp", 9);
  const std::string project =
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrt\\brdrs\\brdrw10\\ql\\fs20 \\i 12\\i0 \\par }";

  // The position stays in the configuration after the call, so what follows prints with the last
  // one set until it is changed.
  auto where = [&](const char* pos) {
    c.config.set("projpos", pos);
    return paragraphs(LabelRTF(c.context()));
  };
  std::vector<std::string> ps = where("B");
  ASSERT_GE(ps.size(), 4u);
  // The names are separated by a semicolon, so the prefix for several names is used, not
  // comprefix.
  EXPECT_EQ(ps[ps.size() - 4], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Commons: white oak; red oak\\par }");
  EXPECT_EQ(ps[ps.size() - 3],
            "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrt\\brdrs\\brdrw5\\fs16\\sb20\\sa30 Project "
            "footing\\par }");
  EXPECT_EQ(ps[ps.size() - 2], project);
  // The institution footing has no space after, and a distance without a line is no line.
  EXPECT_EQ(ps.back(), "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs10 Institution\\par }");
  // A blank position prints the project where B does. The index still comes from the list for B,
  // so both labels must have the same number of paragraphs.
  EXPECT_EQ(where("")[ps.size() - 2], project);

  ps = where("C");
  EXPECT_EQ(ps[4], project);  // name, determination, place, collector, project
  // The permit comes after the collector block, and so after a project placed there.
  EXPECT_EQ(ps[5], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\sb60 Permit 7\\par }");

  // An unknown position leaves the project out altogether.
  ps = where("X");
  EXPECT_EQ(std::count(ps.begin(), ps.end(), project), 0);

  // At T the project follows the title directly. The label needs a title here for that to show,
  // which is why the project is expected second and not first.
  c.config.set("projpos", "T").set("comprefix", "");
  c.title = FieldMap().setRecno(2).set("title", "T");
  ps = paragraphs(LabelRTF(c.context()));
  EXPECT_EQ(ps[1], project);
  // Blanking comprefix removes the prefix for several names too, although com2prefix is still set.
  EXPECT_NE(LabelRTF(c.context()).find("\\ri3480\\ white oak; red oak\\par }"), std::string::npos);
  c.config.set("prtcommon", false);
  EXPECT_EQ(LabelRTF(c.context()).find("white oak"), std::string::npos);
}

TEST(LabelRTF, OriginParagraphsAndNotes) {
  Composition c;
  c.label.set("origin", "Seed from {garden}.")
      .set("str", "T9S")
      .set("coll_last", "Smith")
      .set("note", "Note.");
  // Size 8 and space 40 show up as \fs16 and \sb40 in the notes. An unknown projpos keeps the
  // project paragraph out, so the indexes below count the other paragraphs alone.
  c.config.set("nfontsize", 8).set("nspbefore", 40).set("projpos", "X");
  const std::string coords = "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 T9S.\\par }";
  const std::string collector =
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 Smith [s.n.]\\tab \\par }";
  const std::string notes = "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs16\\sb40 Note.\\par }";

  // B puts the origin between the coordinates and the collector, with space on both sides: \sb60
  // and \sa120.
  c.config.set("ancestpos", "B");
  std::vector<std::string> ps = paragraphs(LabelRTF(c.context()));
  ASSERT_EQ(ps.size(), 7u);
  EXPECT_EQ(ps[3], coords);
  EXPECT_EQ(ps[4], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\sa120 Seed from \\{garden\\}.\\par }");
  EXPECT_EQ(ps[5], collector);
  EXPECT_EQ(ps[6], notes);

  // C puts the origin after the collector, before the notes, and here it has no space after. The
  // number of paragraphs stays seven.
  c.config.set("ancestpos", "C");
  ps = paragraphs(LabelRTF(c.context()));
  ASSERT_EQ(ps.size(), 7u);
  EXPECT_EQ(ps[3], coords);
  EXPECT_EQ(ps[4], collector);
  EXPECT_EQ(ps[5], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60 Seed from \\{garden\\}.\\par }");
  EXPECT_EQ(ps[6], notes);

  // Anywhere else the origin is part of the place paragraph.
  c.config.set("ancestpos", "");
  ps = paragraphs(LabelRTF(c.context()));
  // One paragraph fewer than before, as the origin has moved into the place paragraph at index 2.
  ASSERT_EQ(ps.size(), 6u);
  EXPECT_EQ(ps[2], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 Seed from \\{garden\\}.\\par }");
}

TEST(LabelRTF, FamilyAboveOrBelowAndWrapStyle) {
  Composition c;
  c.label.set("famcode", "FAGA")
      .set("genus", "Quercus")
      .set("species", "alba")
      .set("rank1", "var.")
      .set("infra1", "x");
  c.lookups.families["FAGA"] = "Fagaceae";
  // Wrap style 2 joins the parts with \~, the RTF non-breaking space, and leaves an ordinary blank
  // before var. as the place where the name may break. Of the two blanks there, the first ends \i0
  // and the second is printed.
  c.config.set("fampos", "B").set("sciwrap", "2").set("epifontsty", "I");
  std::vector<std::string> ps = paragraphs(LabelRTF(c.context()));
  EXPECT_EQ(ps[0],
            "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\i Quercus\\i0 \\~\\i alba\\i0  "
            "var.\\~\\i x\\i0 \\~\\b0\\par }");
  EXPECT_EQ(ps[1], "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20 Fagaceae\\par }");
  // Wrap style 3 starts a new line before var. instead. An unknown epithet style falls back to
  // underlining.
  c.config.set("fampos", "").set("sciwrap", "3").set("epifontsty", "x");
  ps = paragraphs(LabelRTF(c.context()));
  EXPECT_EQ(
      ps[0],
      "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\ul Quercus\\ul0  \\ul alba\\ul0 \\line "
      "var. \\ul x\\ul0 \\b0\\par }");
  // The name came first in the entry above, so with a blank fampos the family stands neither
  // before it nor directly after it.
  EXPECT_EQ(ps[1].find("Fagaceae"), std::string::npos);
}

}  // namespace
}  // namespace vx::print
