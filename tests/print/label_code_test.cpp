// The code on a label and the marks of the sheet: what the label carries, where the picture
// goes in the RTF, and that a configuration without the new fields prints as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "barcode/barcode.h"
#include "data/label_layout.h"
#include "data/migrate.h"
#include "print/label.h"
#include "print/label_code.h"
#include "print/print_run.h"
#include "print/record_fields.h"
#include "print/rtf.h"
#include "print_fixture.h"
#include "xbase/table.h"

namespace vx::print {
namespace {

namespace fs = std::filesystem;
using testing::Composition;
using testing::workedExample;

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(CodeText, CatalogueNumberElseCollectorAndNumber) {
  struct Case {
    const char* catalogno;
    const char* first;
    const char* last;
    const char* collno;
    const char* want;
  };
  const Case cases[] = {
      {"  VX-000123 ", "A. B.", "Smith", "1234", "VX-000123"},
      {"", "A. B.", "Smith", "1234", "A. B. Smith 1234"},
      {"   ", "", "Smith", "1234", "Smith 1234"},
      {"", "A. B.", "Smith", "", "A. B. Smith"},
      {"", "", "", "88", "88"},
      {"", "", "", "", ""},
      {"M\xfcller-\xc9 4", "", "", "", "M\xfcller-\xc9 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    FieldMap r = testing::blankLabel();
    r.set("catalogno", c.catalogno)
        .set("coll_first", c.first)
        .set("coll_last", c.last)
        .set("collno", c.collno);
    EXPECT_EQ(CodeText(r), c.want);
  }
}

class TableCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vx_print_codes_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A label file with or without the catalogue number reads alike: without the field the code
// carries the collector and number, and nothing stops at the missing name.
TEST_F(TableCodes, LabelFileWithAndWithoutTheCatalogueNumberField) {
  for (bool withField : {false, true}) {
    SCOPED_TRACE(withField ? "with catalogno" : "without catalogno");
    // The label file's layout has the field; a file of the layout before it has not.
    auto fields = data::labelFields();
    if (!withField)
      fields.erase(std::remove_if(fields.begin(), fields.end(),
                                  [](const xbase::FieldSpec& f) { return f.name == "catalogno"; }),
                   fields.end());
    auto t = xbase::Table::create(dir_ / (withField ? "with.vxw" : "without.vxw"), fields);
    t->appendBlank();
    t->appendBlank();
    for (uint32_t r : {1u, 2u}) {
      t->set(r, "coll_first", xbase::Value("L."));
      t->set(r, "coll_last", xbase::Value("Thibodeaux"));
      t->set(r, "collno", xbase::Value("512"));
    }
    if (withField) t->set(1, "catalogno", xbase::Value("LSU00012345"));
    FieldNumbers numbers;
    const xbase::Record one = t->record(1), two = t->record(2);
    const RecordView v1(one, &numbers, &data::labelFields()), v2(two, &numbers, &data::labelFields());
    EXPECT_EQ(v1.has("catalogno"), withField);
    EXPECT_EQ(CodeText(v1), withField ? "LSU00012345" : "L. Thibodeaux 512");
    EXPECT_EQ(CodeText(v2), "L. Thibodeaux 512");
  }
}

TEST(CodeParagraph, PlacedAsConfigured) {
  if (!barcode::available()) GTEST_SKIP() << "this build has no libzint";
  struct Case {
    const char* name;
    const char* kind;
    const char* pos;
    const char* start;  // "" for no paragraph at all
  };
  const Case cases[] = {
      {"Code128Below", "C", "B", "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\qc {\\pict\\pngblip\\picw"},
      {"QrBelow", "Q", " ", "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\qc {\\pict\\pngblip\\picw"},
      {"QrRight", "Q", "R", "{\\pard\\keep\\keepn\\pvpara\\phcol\\posxr\\posy0\\absw"},
      {"NoneAsked", "N", "B", ""},
      {"BlankKind", " ", "R", ""},
      {"UnknownKind", "X", "B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composition comp = workedExample();
    comp.config.set("codekind", c.kind).set("codepos", c.pos).set("codemodule", 33).set("codeheight", 10);
    const std::string p = CodeParagraph(comp.context());
    if (!*c.start) {
      EXPECT_EQ(p, "");
      EXPECT_EQ(LabelRTF(comp.context()), LabelRTF(workedExample().context()));
      continue;
    }
    EXPECT_TRUE(startsWith(p, c.start)) << p.substr(0, 120);
    EXPECT_TRUE(endsWith(p, "}\\par }\r\n"));
    // The PNG's signature is the first thing of the picture's data.
    EXPECT_NE(p.find("\r\n89504e470d0a1a0a"), std::string::npos);
    // Below: the last paragraph of the label; at the right: just before the family and name.
    const std::string label = LabelRTF(comp.context());
    const std::string plain = LabelRTF(workedExample().context());
    if (std::string(c.pos) == "R") {
      // (the family, printed above the name here, is where the name's block begins)
      const size_t name = plain.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\ql Fagaceae");
      ASSERT_NE(name, std::string::npos);
      EXPECT_EQ(label, plain.substr(0, name) + p + plain.substr(name));
    } else {
      EXPECT_EQ(label, plain + p);
    }
  }
}

TEST(CodeParagraph, SizeFromTheConfigurationWithinTheColumn) {
  if (!barcode::available()) GTEST_SKIP() << "this build has no libzint";
  auto goal = [](const std::string& p, const char* word) {
    const size_t at = p.find(word);
    return at == std::string::npos ? -1 : std::stoi(p.substr(at + std::string(word).size()));
  };
  Composition comp = workedExample();
  comp.label.set("coll_first", "A. B.").set("coll_last", "Smith").set("collno", "1234");
  // A QR code of 0.5 mm modules: a square of its modules and quiet zone (4 a side).
  comp.config.set("codekind", "Q").set("codepos", "B").set("codemodule", 50);
  std::string p = CodeParagraph(comp.context());
  const int qrModules = barcode::encode(barcode::Kind::QR, "A. B. Smith 1234").width + 8;
  EXPECT_EQ(goal(p, "\\picwgoal"), goal(p, "\\pichgoal"));
  EXPECT_NEAR(goal(p, "\\picwgoal"), qrModules * 0.5 * 1440 / 25.4, 2);
  // Code 128: bars 12 mm high.
  comp.config.set("codekind", "C").set("codemodule", 25).set("codeheight", 12);
  p = CodeParagraph(comp.context());
  EXPECT_NEAR(goal(p, "\\pichgoal"), 12 * 1440 / 25.4, 15);
  EXPECT_LE(goal(p, "\\picwgoal"), kCodeMaxTwips);
  // Modules too wide for the column are narrowed to fit it; at the right, half of it.
  comp.config.set("codemodule", 999);
  EXPECT_LE(goal(CodeParagraph(comp.context()), "\\picwgoal"), kCodeMaxTwips);
  EXPECT_GT(goal(CodeParagraph(comp.context()), "\\picwgoal"), kCodeMaxTwips - 10);
  comp.config.set("codepos", "R");
  EXPECT_LE(goal(CodeParagraph(comp.context()), "\\picwgoal"), kCodeMaxTwips / 2);
  // Blank sizes take the defaults: 0.33 mm, 10 mm.
  comp.config.set("codepos", "B").set("codemodule", 0).set("codeheight", 0);
  EXPECT_NEAR(goal(CodeParagraph(comp.context()), "\\pichgoal"), 10 * 1440 / 25.4, 15);
}

TEST(CodeParagraph, TextTheCodeCannotCarryIsPrintedInstead) {
  if (!barcode::available()) GTEST_SKIP() << "this build has no libzint";
  Composition comp = workedExample();
  comp.label.set("catalogno", "\x80{12}");  // a euro sign: no Code 128 has it
  comp.config.set("codekind", "C").set("codepos", "B");
  EXPECT_EQ(CodeParagraph(comp.context()),
            "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\qc \\fs16 \x80\\{12\\}\\par }\r\n");
  comp.config.set("codekind", "Q");  // a QR code carries it
  EXPECT_NE(CodeParagraph(comp.context()).find("\\pngblip"), std::string::npos);
  // Nothing to carry: no paragraph.
  comp.label = testing::blankLabel();
  EXPECT_EQ(CodeParagraph(comp.context()), "");
}

TEST(SheetMarks, OffWritesTheSheetAsBefore) {
  const Composition comp;
  const SheetMarks none = sheetMarksOf(comp.config);  // a configuration without the fields
  EXPECT_FALSE(none.cutMarks);
  EXPECT_FALSE(none.columnRule);
  EXPECT_EQ(twoColumnLine(none), kTwoColumnLine);
  EXPECT_EQ(labelSeparator(none), kLabelSeparator);

  FieldMap cfg = testing::defaultConfig();
  cfg.set("cutmarks", true).set("colrule", true);
  const SheetMarks both = sheetMarksOf(cfg);
  EXPECT_EQ(twoColumnLine(both), "\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360\\linebetcol ");
  EXPECT_EQ(labelSeparator(both), "{\\pard\\sa80\\tqr\\tx5220\\fs16 \\emdash\\tab\\emdash\\par }");
  cfg.set("colrule", false);
  EXPECT_EQ(twoColumnLine(sheetMarksOf(cfg)), kTwoColumnLine);
}

TEST(PictPNG, HexInLinesOf128Digits) {
  EXPECT_EQ(PictPNG(std::string("\x0a\xff\x00", 3), 1, 2, 3, 4),
            "{\\pict\\pngblip\\picw1\\pich2\\picwgoal3\\pichgoal4\r\n0aff00}");
  const std::string p = PictPNG(std::string(65, '\x11'), 5, 6, 7, 8);
  EXPECT_EQ(p,
            "{\\pict\\pngblip\\picw5\\pich6\\picwgoal7\\pichgoal8\r\n" + std::string(128, '1') + "\r\n11}");
}

}  // namespace
}  // namespace vx::print
