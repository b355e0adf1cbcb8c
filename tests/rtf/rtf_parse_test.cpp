// The RTF reader: what the label composer and the print run write, read back into paragraphs
// and runs; the escapes; and input that is damaged or outside the subset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "print/label.h"
#include "print/print_fixture.h"
#include "rtf/rtf_document.h"

namespace vx::rtf {
namespace {

const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n";

std::string doc(const std::string& body) { return kHeader + body + "}"; }

// The runs of a paragraph as text with the styles marked: <b>, <i>, <u> around styled text.
std::string marked(const Paragraph& p) {
  std::string s;
  for (const rtf::Run& r : p.runs) {
    std::string t = r.text;
    if (r.format.underline) t = "<u>" + t + "</u>";
    if (r.format.italic) t = "<i>" + t + "</i>";
    if (r.format.bold) t = "<b>" + t + "</b>";
    s += t;
  }
  return s;
}

TEST(RtfParse, HeaderAndTwoColumnLine) {
  const Document d =
      parse(doc("\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 {\\pard\\sa80 \\par }\r\n"));
  EXPECT_TRUE(d.wholeDocument);
  EXPECT_FALSE(d.damaged);
  EXPECT_EQ(d.codePage, 1252);
  ASSERT_EQ(d.fonts.size(), 1u);
  EXPECT_EQ(d.fonts[0].name, "Arial");
  EXPECT_EQ(d.fonts[0].family, "swiss");
  PageSetup want;
  want.marginLeft = want.marginRight = want.marginTop = want.marginBottom = 720;
  want.columns = 2;
  want.columnSpace = 360;
  EXPECT_EQ(d.page, want);
  // The header's own paragraph holds no text (the spaces end its control words); the
  // separator paragraph is the only one, at the header's 10 points.
  ASSERT_EQ(d.paragraphs.size(), 1u);
  EXPECT_EQ(d.paragraphs[0].text(), "");
  EXPECT_EQ(d.paragraphs[0].format.spaceAfter, 80);
  EXPECT_FALSE(d.paragraphs[0].format.keepWithNext);
  EXPECT_EQ(d.paragraphs[0].mark.halfPoints, 20);
}

// The worked example of the label composer, paragraph by paragraph, as the composer writes it
// (and the long collector form's date line): the properties each control word sets and the
// styled runs.
TEST(RtfParse, WorkedExampleParagraphs) {
  const std::string body = print::LabelRTF(print::testing::workedExample().context()) +
                           "{\\pard\\keep\\keepn\\fi0\\li0\\ri5040\\tqr\\tx5045\\tab 12 May 2019\\par }\r\n";
  struct Want {
    std::string text;
    int fi, li, ri, sa, halfPoints;
    Align align;
    std::vector<TabStop> tabs;
  };
  const std::vector<Want> want = {
      // The space after "\b0" ends the control word: no trailing space.
      {"<b>HERBARIUM OF THE EXAMPLE COLLEGE</b>", 0, 0, 3480, 0, 20, Align::Center, {}},
      {"<b>PLANTS OF OHIO</b>", 0, 0, 3480, 60, 24, Align::Center, {}},
      {"Fagaceae", 0, 0, 3480, 0, 20, Align::Left, {}},
      {"<b><u>Quercus</u></b><b> </b><b><u>alba</u></b><b> Aa</b>", -288, 288, 3480, 0, 20, Align::Left, {}},
      {"Keyed with the regional flora.\ndet. C. D. Jones, 2019", 0, 288, 3480, 80, 20, Align::Left, {}},
      {"<b>FRANKLIN COUNTY:</b> Along the river, 2 km N of town. Elev. 250 m. Floodplain forest. Tree 20 m.",
       0,
       0,
       3480,
       60,
       20,
       Align::Left,
       {}},
      {"Lat. 40.12 N  Long. 83.05 W   Datum: WGS84", 0, 0, 3480, 60, 20, Align::Left, {}},
      {"A. B. Smith # 1234\t12 May 2019", 0, 0, 3480, 0, 20, Align::Left, {{5045, TabKind::Right}}},
      // "\ " (backslash space) shows nothing.
      {"with E. F. Brown", 0, 288, 3480, 0, 20, Align::Left, {}},
      {"Common in the area.", 0, 0, 3480, 0, 20, Align::Left, {}},
      {"Common name: white oak", 0, 0, 3480, 0, 20, Align::Left, {}},
      {"Additional material: photographs.", 0, 0, 3480, 0, 20, Align::Left, {}},
      {"\t12 May 2019", 0, 0, 5040, 0, 20, Align::Left, {{5045, TabKind::Right}}},
  };
  const Document d = parse(doc(body));
  ASSERT_EQ(d.paragraphs.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("paragraph " + std::to_string(i + 1));
    const Paragraph& p = d.paragraphs[i];
    EXPECT_EQ(marked(p), want[i].text);
    EXPECT_EQ(p.format.firstIndent, want[i].fi);
    EXPECT_EQ(p.format.leftIndent, want[i].li);
    EXPECT_EQ(p.format.rightIndent, want[i].ri);
    EXPECT_EQ(p.format.spaceAfter, want[i].sa);
    EXPECT_EQ(p.format.align, want[i].align);
    EXPECT_EQ(p.format.tabs, want[i].tabs);
    EXPECT_TRUE(p.format.keepTogether && p.format.keepWithNext);
    for (const rtf::Run& r : p.runs) EXPECT_EQ(r.format.halfPoints, want[i].halfPoints);
  }
}

TEST(RtfParse, BordersShadingAndSpacing) {
  const Document d = parse(doc(
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrb\\brdrs\\brdrw15\\brsp40\\fs20\\qc\\sa60\\chshdng1000 \\b H\\b0 "
      "\\chshdng0\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrt\\brdrs\\brdrw30\\fs16\\qr\\sb120\\sa40 F\\par }\r\n"
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sb60\\sa60\\brdrt\\brdrs\\brdrw10\\brdrb\\brdrs\\brdrw20\\ P\\par }\r\n"));
  ASSERT_EQ(d.paragraphs.size(), 3u);
  const ParagraphFormat& h = d.paragraphs[0].format;
  EXPECT_EQ(h.bottom, (Border{15, 40}));
  EXPECT_EQ(h.top, Border{});
  ASSERT_EQ(d.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(d.paragraphs[0].runs[0].text, "H");
  EXPECT_EQ(d.paragraphs[0].runs[0].format.shading, 1000);
  EXPECT_TRUE(d.paragraphs[0].runs[0].format.bold);
  EXPECT_EQ(d.paragraphs[0].mark.shading, 0);
  const ParagraphFormat& f = d.paragraphs[1].format;
  EXPECT_EQ(f.top, (Border{30, 0}));
  EXPECT_EQ(f.align, Align::Right);
  EXPECT_EQ(f.spaceBefore, 120);
  EXPECT_EQ(f.spaceAfter, 40);
  EXPECT_EQ(d.paragraphs[1].runs[0].format.halfPoints, 16);
  // \brdrw belongs to the border named last.
  EXPECT_EQ(d.paragraphs[2].format.top, (Border{10, 0}));
  EXPECT_EQ(d.paragraphs[2].format.bottom, (Border{20, 0}));
}

TEST(RtfParse, EscapesAndSpecialCharacters) {
  struct Case {
    std::string rtf, text;
  };
  const std::vector<Case> cases = {
      {"a\\\\b \\{c\\}", "a\\b {c}"},
      {"x\\~y", "x\xA0y"},
      {"caf\\'e9 \\'B0\\'80", "caf\xE9 \xB0\x80"},
      {"raw \xE9\xB0 bytes", "raw \xE9\xB0 bytes"},
      {"a\\line b\\tab c", "a\nb\tc"},
      {"line\r\nbreaks\nare not text", "linebreaksare not text"},
      {"\\'zz bad hex", "zz bad hex"},
      {"\\lquote q\\rquote  \\emdash", "\x91q\x92 \x97"},
      {"\\u233?x \\u8364\\'80", "\xE9x \x80"},  // é with its fallback skipped; € by its fallback
      {"soft\\-hyphen non\\_breaking", "softhyphen non-breaking"},
      {"\\b0\\i1\\ul\\ulnone plain", "plain"},
  };
  for (const Case& c : cases) {
    const Document d = parse(doc("{\\pard " + c.rtf + "\\par }"));
    ASSERT_EQ(d.paragraphs.size(), 1u) << c.rtf;
    EXPECT_EQ(d.paragraphs[0].text(), c.text) << c.rtf;
  }
}

// A fragment (a `rtftext` memo: label paragraphs without the header) reads as if it followed
// the program's header.
TEST(RtfParse, FragmentTakesTheProgramsDefaults) {
  const Document d = parse("{\\pard\\keep\\keepn\\fi0\\li0 Fagaceae\\par }\r\n{\\pard\\sa80 \\par }");
  EXPECT_FALSE(d.wholeDocument);
  EXPECT_FALSE(d.damaged);
  ASSERT_EQ(d.paragraphs.size(), 2u);
  EXPECT_EQ(d.paragraphs[0].runs[0].format.halfPoints, 20);
  ASSERT_NE(d.font(0), nullptr);
  EXPECT_EQ(d.font(0)->name, "Arial");
}

// What lies outside the subset shows nothing and changes nothing after it.
TEST(RtfParse, SkipsWhatItDoesNotShow) {
  struct Case {
    std::string what, rtf, text;
  };
  const std::vector<Case> cases = {
      {"ignorable destination", "a{\\*\\unknown x{y}z}b", "ab"},
      {"unknown control word", "a\\foo12 b\\bar c", "abc"},
      {"unknown destination group", "a{\\zzz shown}b", "ashownb"},
      {"\\bin data with braces", "a\\bin5 }{\\}{b", "ab"},
      {"\\bin inside a skipped group", "a{\\*\\x \\bin2 }}b}c", "ac"},
      {"object", "a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{r}}}b", "ab"},
      {"picture", "a{\\pict\\wmetafile8 0102ff}b", "ab"},
      {"field: the result only", "a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt shown}}b",
       "ashownb"},
      {"stylesheet and colours", "{\\stylesheet{\\s1 Heading;}}{\\colortbl;\\red0\\green0\\blue0;}a", "a"},
      {"info", "{\\info{\\title T}{\\author A}}a", "a"},
      {"group state restored", "{\\b x}y", "<b>x</b>y"},
      {"\\plain", "\\b x\\plain y", "<b>x</b>y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document d = parse(doc("{\\pard " + c.rtf + "\\par }"));
    ASSERT_EQ(d.paragraphs.size(), 1u);
    EXPECT_EQ(marked(d.paragraphs[0]), c.text);
    EXPECT_FALSE(d.damaged);
  }
}

// Damaged input: no crash, no runaway, a usable (perhaps empty) document, and `damaged` or
// `truncated` where it applies.
TEST(RtfParse, DamagedInput) {
  struct Case {
    std::string what, rtf;
    bool damaged;
    std::string text;  // of all paragraphs, joined with '|'
  };
  const std::vector<Case> cases = {
      {"empty", "", false, ""},
      {"missing closing braces", "{\\rtf1 {\\pard a\\par ", true, "a"},
      {"surplus closing brace", "{\\rtf1 a\\par }}b", true, "a|b"},
      {"backslash at the end", "{\\rtf1 a\\", true, "a"},
      {"hex escape cut short", "{\\rtf1 a\\'4", true, "a4"},
      {"number cut short", "{\\rtf1 \\fs", true, ""},
      {"huge numbers clamped", "{\\rtf1 \\fs99999999999999\\li-99999999999 \\sa999999999999 a\\par}", false,
       "a"},
      {"\\bin longer than the file", "{\\rtf1 a\\bin99999999999 xyz}", true, "a"},
      {"negative \\bin", "{\\rtf1 a\\bin-5 b\\par}", false, "ab"},
      {"NUL and control bytes", std::string("{\\rtf1 a\0\x01\x1f b\\par}", 18), false, "a b"},
      {"control word of 200 letters", "{\\rtf1 \\" + std::string(200, 'x') + " a\\par}", false, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document d = parse(c.rtf);
    std::string all;
    for (size_t i = 0; i < d.paragraphs.size(); ++i) all += (i ? "|" : "") + d.paragraphs[i].text();
    EXPECT_EQ(all, c.text);
    EXPECT_EQ(d.damaged, c.damaged);
    for (const Paragraph& p : d.paragraphs) {
      EXPECT_GE(p.format.rightIndent, -200000);
      EXPECT_LE(p.format.spaceAfter, 31680);
      for (const rtf::Run& r : p.runs) EXPECT_LE(r.format.halfPoints, 3276);
    }
  }
}

TEST(RtfParse, DeepNestingIsBounded) {
  // Groups deeper than the limit are skipped whole; the text around them stays.
  const std::string deep = std::string(100000, '{') + "lost" + std::string(100000, '}');
  const Document d = parse("{\\rtf1 a" + deep + "b\\par }");
  ASSERT_EQ(d.paragraphs.size(), 1u);
  EXPECT_EQ(d.paragraphs[0].text(), "ab");
  EXPECT_TRUE(d.damaged);
  // Within the limit the text is read.
  Limits limits;
  const Document ok =
      parse("{\\rtf1 a" + std::string(60, '{') + "kept" + std::string(60, '}') + "b\\par }", limits);
  ASSERT_EQ(ok.paragraphs.size(), 1u);
  EXPECT_EQ(ok.paragraphs[0].text(), "akeptb");
}

TEST(RtfParse, LimitsStopTheReading) {
  Limits limits;
  limits.maxParagraphs = 3;
  std::string many;
  for (int i = 0; i < 100; ++i) many += "{\\pard x\\par }";
  Document d = parse(doc(many), limits);
  EXPECT_EQ(d.paragraphs.size(), 3u);
  EXPECT_TRUE(d.truncated);

  limits = Limits{};
  limits.maxTextBytes = 10;
  d = parse(doc("{\\pard " + std::string(1000, 'y') + "\\par }"), limits);
  size_t bytes = 0;
  for (const Paragraph& p : d.paragraphs) bytes += p.text().size();
  EXPECT_LE(bytes, 10u);
  EXPECT_TRUE(d.truncated);

  // A paragraph keeps its first bytes only; the next is read again.
  limits = Limits{};
  limits.maxParagraphBytes = 8;
  d = parse(doc("{\\pard 0123456789abc\\par next\\par }"), limits);
  ASSERT_EQ(d.paragraphs.size(), 2u);
  EXPECT_EQ(d.paragraphs[0].text(), "01234567");
  EXPECT_EQ(d.paragraphs[1].text(), "next");
  EXPECT_TRUE(d.damaged);

  // Tab stops pile up in one paragraph only to the limit, however many the file names.
  std::string tabs = "{\\pard ";
  for (int i = 0; i < 100000; ++i) tabs += "\\tx" + std::to_string(i);
  d = parse(doc(tabs + " t\\par }"));
  ASSERT_EQ(d.paragraphs.size(), 1u);
  EXPECT_EQ(d.paragraphs[0].format.tabs.size(), Limits{}.maxTabs);

  // Nor do they pile up over the paragraphs: past the document's budget paragraphs go without.
  limits = Limits{};
  limits.maxTabStops = 10;
  d = parse(doc("{\\pard\\tx100\\tx200\\tx300 " + std::string("a\\par b\\par c\\par d\\par }")), limits);
  ASSERT_EQ(d.paragraphs.size(), 4u);
  EXPECT_EQ(d.paragraphs[2].format.tabs.size(), 3u);
  EXPECT_TRUE(d.paragraphs[3].format.tabs.empty());
  EXPECT_TRUE(d.damaged);
}

// Inputs that fuzzing found (fuzz/README.md) to break the reader, kept as
// tests/fixtures/fuzz/rtf_*: each must read without a fault and within the limits.
TEST(RtfParse, FuzzFindings) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VX_FIXTURES) / "fuzz";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("rtf_", 0) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    SCOPED_TRACE(e.path().filename().string());
    const Document d = parse(ss.str());
    size_t text = 0;
    for (const Paragraph& p : d.paragraphs) {
      EXPECT_LE(p.format.tabs.size(), Limits{}.maxTabs);
      text += p.text().size();
    }
    EXPECT_LE(text, ss.str().size());
    ++n;
  }
  if (n == 0) GTEST_SKIP() << "no rtf_ findings in " << dir;
}

}  // namespace
}  // namespace vx::rtf
