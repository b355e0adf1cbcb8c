// Determination labels: the paragraphs of one label, the RTF file's grid, and the run over real
// tables (which records, in which order, the questions, the file, the label file left alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "print/annotation.h"
#include "print/label.h"
#include "print_fixture.h"
#include "print_tables.h"

namespace vx::print {
namespace {

using data::Button;
using data::ScriptedServices;
using testing::Composition;
using testing::Installation;
using testing::readFile;
using testing::Row;
namespace fs = std::filesystem;

// The openings of a slip's paragraphs. \keepn ties a paragraph to the one after it, so the heading
// and the name have it and the determiner's line, the last, does not.
const char* const kHeadingPard = "{\\pard\\keep\\keepn\\qc\\sa60\\fs16 ";
const char* const kNamePard = "{\\pard\\keep\\keepn\\fi-288\\li288\\sa60\\fs20\\b ";
// The date is set against a right tab at 5184 twips, which is 3.6 inches at 1440 to the inch.
const char* const kDetPard = "{\\pard\\keep\\fi0\\li0\\tqr\\tx5184\\fs20 ";

// Counts matches that do not overlap, as the search resumes behind each one. The text sought must
// not be empty: it would be found at the same place again and the loop would not end.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + what.size())) ++n;
  return n;
}

// The name paragraph's content in the specimen label of the same context.
std::string specimenName(const Composition& c) {
  const std::string label = LabelRTF(c.context());
  const std::string open = "\\sa0\\fs20\\b ";
  // Cuts out what lies between the opening of the name and the next end of bold, so callers can
  // put the result straight behind kNamePard, which brings its own \b.
  const size_t b = label.find(open) + open.size();
  return label.substr(b, label.find("\\b0\\par }", b) - b);
}

// The record number is 2 because record 1 stands for no heading. Size 14 and alignment L are there
// to be ignored: the slips are expected centred and at \fs16, which is 8 points, and only the
// style shows.
Composition withHeading(const std::string& header, const std::string& style = "B") {
  Composition c;
  c.heading = FieldMap().setRecno(2);
  c.heading.set("header", header).set("fontsize", 14).set("fontstyle", style).set("align", "L");
  return c;
}

// Compares the whole RTF of a slip, byte for byte, so a change of spacing or of the order of
// control words fails here too.
TEST(AnnotationRTF, ParagraphsOfOneLabel) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> fields;
    AnnotationKind kind;
    std::string want;
  };
  const std::string heading =
      std::string(kHeadingPard) + "\\b HERBARIUM OF THE EXAMPLE COLLEGE\\b0 \\par }\r\n";
  // The limit of 50 in the two long cases takes in the word and its space: 5 + 32 + 13 = 50
  // characters share a line, while 5 + 36 + 13 = 54 do not.
  const std::vector<Case> cases = {
      {"full name with authors and both infraspecific ranks",
       {{"genus", "Quercus"},
        {"species", "alba"},
        {"authority", "L."},
        {"rank1", "var."},
        {"infra1", "latiloba"},
        {"infra1auth", "Sarg."},
        {"rank2", "f."},
        {"infra2", "rubra"},
        {"infra2auth", "Jones"},
        {"det", "C. D. Jones"},
        {"detdate", "12 May 2019"}},
       AnnotationKind::Det,
       heading + kNamePard +
           "\\ul Quercus\\ul0  \\ul alba\\ul0  L.\\line var. \\ul latiloba\\ul0  Sarg. f. \\ul rubra\\ul0  "
           "Jones\\b0\\par }\r\n" +
           kDetPard + "Det. C. D. Jones\\tab 12 May 2019\\par }\r\n"},
      {"confirmation",
       {{"genus", "Rosa"}, {"det", "A. Smith"}, {"detdate", "2020"}},
       AnnotationKind::Conf,
       heading + kNamePard + "\\ul Rosa\\ul0 \\b0\\par }\r\n" + kDetPard +
           "Conf. A. Smith\\tab 2020\\par }\r\n"},
      {"no determiner: the word alone, then the date",
       {{"genus", "Rosa"}, {"detdate", "2020"}},
       AnnotationKind::Det,
       heading + kNamePard + "\\ul Rosa\\ul0 \\b0\\par }\r\n" + kDetPard + "Det.\\tab 2020\\par }\r\n"},
      {"no date: no tab",
       {{"genus", "Rosa"}, {"det", "A. Smith"}},
       AnnotationKind::Det,
       heading + kNamePard + "\\ul Rosa\\ul0 \\b0\\par }\r\n" + kDetPard + "Det. A. Smith\\par }\r\n"},
      {"determiner and date of more than 50 characters: the date on a line of its own",
       {{"genus", "Rosa"}, {"det", "Guy L. Nesom and Theodore M. Barkley"}, {"detdate", "12 Sept. 2019"}},
       AnnotationKind::Det,
       heading + kNamePard + "\\ul Rosa\\ul0 \\b0\\par }\r\n" +
           "{\\pard\\keep\\keepn\\fi0\\li0\\fs20 Det. Guy L. Nesom and Theodore M. Barkley\\par }\r\n" +
           "{\\pard\\keep\\fi0\\li0\\qr\\fs20 12 Sept. 2019\\par }\r\n"},
      {"exactly 50 characters still share the line",
       {{"genus", "Rosa"}, {"det", "Guy L. Nesom and Theodore M. Bar"}, {"detdate", "12 Sept. 2019"}},
       AnnotationKind::Det,
       heading + kNamePard + "\\ul Rosa\\ul0 \\b0\\par }\r\n" + kDetPard +
           "Det. Guy L. Nesom and Theodore M. Bar\\tab 12 Sept. 2019\\par }\r\n"},
      {"Windows-1252 accents stay bytes; braces of a value are escaped",
       {{"genus", "Salix"},
        {"species", "humboldtiana"},
        {"authority", "Willd."},
        {"det", "J. G\xF3mez {ed.}"},
        {"detdate", "3 f\xE9vr. 2021"}},
       AnnotationKind::Det,
       heading + kNamePard + "\\ul Salix\\ul0  \\ul humboldtiana\\ul0  Willd.\\b0\\par }\r\n" + kDetPard +
           "Det. J. G\xF3mez \\{ed.\\}\\tab 3 f\xE9vr. 2021\\par }\r\n"},
  };
  for (const Case& k : cases) {
    // A new composition for each case, so no field of one case is left over in the next.
    Composition c = withHeading("HERBARIUM OF THE EXAMPLE COLLEGE");
    for (const auto& [f, v] : k.fields) c.label.set(f, v);
    EXPECT_EQ(AnnotationRTF(c.context(), k.kind), k.want) << k.what;
    // The name is the specimen label's, word for word.
    EXPECT_NE(AnnotationRTF(c.context(), k.kind).find(kNamePard + specimenName(c) + "\\b0"),
              std::string::npos)
        << k.what;
  }
}

// Eight combinations, with the wanted name taken from LabelRTF instead of being spelled out. The
// test therefore holds the two outputs together; it does not notice a change that both make alike.
TEST(AnnotationRTF, TheNameFollowsTheConfigurationAsTheSpecimenLabelDoes) {
  // Epithet styles and the wrap style that binds the words: whatever the configuration says,
  // the slip's name is the specimen label's.
  for (const char* style : {"U", "I", "N", "x"})
    for (const char* wrap : {"1", "2"}) {
      Composition c;
      c.label.set("genus", "Carex").set("species", "lurida").set("authority", "Wahlenb.");
      c.label.set("rank1", "subsp.").set("infra1", "flava").set("infra1auth", "(L.) Hult\xE9n");
      c.label.set("spmodif", "cf.");
      c.config.set("epifontsty", style).set("sciwrap", wrap);
      const std::string rtf = AnnotationRTF(c.context(), AnnotationKind::Det);
      EXPECT_NE(rtf.find(kNamePard + specimenName(c) + "\\b0\\par }"), std::string::npos) << style << wrap;
    }
}

TEST(AnnotationRTF, TheHerbariumIsTheCurrentHeading) {
  // Heading record 1 is "none": no heading paragraph at all.
  Composition none;
  none.label.set("genus", "Rosa");
  // rfind with position 0 can match only at the very start, so a result of 0 means that the slip
  // begins with its name paragraph.
  EXPECT_EQ(AnnotationRTF(none.context(), AnnotationKind::Det).rfind(kNamePard, 0), 0u);
  // A heading of two lines keeps its line break, loses its blank end, takes its own style.
  Composition two = withHeading("HERBARIUM\r\nEXAMPLE COLLEGE\r\n\r\n", "I");
  EXPECT_EQ(AnnotationRTF(two.context(), AnnotationKind::Det)
                .rfind(std::string(kHeadingPard) + "\\i HERBARIUM\\line EXAMPLE COLLEGE\\i0 \\par }\r\n", 0),
            0u);
  // A heading record with no text prints nothing either.
  Composition blank = withHeading("   ");
  EXPECT_EQ(AnnotationRTF(blank.context(), AnnotationKind::Det).rfind(kNamePard, 0), 0u);
}

TEST(AnnotationRTF, ALabelIsOneChainEndedByItsLastParagraph) {
  Composition c = withHeading("HERBARIUM");
  c.label.set("genus", "Rosa");
  const std::string rtf = AnnotationRTF(c.context(), AnnotationKind::Det);
  // Heading, name and determiner's line.
  EXPECT_EQ(count(rtf, "{\\pard"), 3u);
  EXPECT_EQ(count(rtf, "\\keepn"), 2u);
  // A \keepn in the last paragraph would tie this label to whatever comes after it.
  EXPECT_EQ(rtf.substr(rtf.rfind("{\\pard")).find("\\keepn"), std::string::npos);
}

TEST(AnnotationGrid, CellsAcrossThenDownSixteenToAPage) {
  for (const AnnotationGrid& g : {AnnotationGrid::letter(), AnnotationGrid::a4()}) {
    // Two columns of eight rows.
    EXPECT_EQ(g.perPage(), 16);
    // Half an inch of paper at least round the grid, on both papers.
    EXPECT_GE(g.marginLeft(), 540);
    EXPECT_GE(g.marginTop(), 720);
    EXPECT_LE(g.marginLeft() + g.columns * g.cellWidth, g.paperWidth - 540);
    struct Where {
      size_t index;
      int page, column, row;
    };
    // Indexes run across a row before going down. For 33, 33 / 16 gives page 2 with 1 left over,
    // which is column 1 of row 0; 15 is the last cell of page 0, as 15 / 2 gives row 7 with column
    // 1 left over.
    for (const Where& w : std::vector<Where>{
             {0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {15, 0, 1, 7}, {16, 1, 0, 0}, {33, 2, 1, 0}}) {
      EXPECT_EQ(g.pageOf(w.index), w.page) << w.index;
      EXPECT_EQ(g.columnOf(w.index), w.column) << w.index;
      EXPECT_EQ(g.rowOf(w.index), w.row) << w.index;
    }
  }
}

TEST(AnnotationFile, RowsOfCellsInTheLabelsOrder) {
  const std::string a = "{\\pard\\keep\\keepn\\qc\\fs16 A1\\par }\r\n{\\pard\\keep\\fs20 A2\\par }\r\n";
  const std::string b = "{\\pard\\keep\\fs20 B\\par }\r\n";
  const std::string c = "{\\pard\\keep\\fs20 C\\par }\r\n";
  const std::string file = AnnotationFile({a, b, c});
  EXPECT_EQ(
      file.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n"
                 "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                 "\\viewkind4\\uc1\\paperw12240\\paperh15840\\margl720\\margr720\\margt720\\margb480\r\n",
                 0),
      0u);
  // Three labels in two columns need two rows and so four cells, the last of them empty. The space
  // in the cell pattern keeps \cellx from being counted.
  EXPECT_EQ(count(file, "\\trowd"), 2u);
  EXPECT_EQ(count(file, "\\row\r\n"), 2u);
  EXPECT_EQ(count(file, "\\cell "), 4u);
  // A negative \trrh sets an exact height in RTF, so eight rows take 8 * 1800 = 14400 twips
  // however long the texts are.
  EXPECT_EQ(count(file, "\\trrh-1800"), 2u);
  // Cut lines round the three labels only; the empty fourth cell has none.
  EXPECT_EQ(count(file, "\\clbrdrt\\brdrs\\brdrw5\\clbrdrl\\brdrs\\brdrw5\\clbrdrb\\brdrs\\brdrw5\\clbrdrr"),
            3u);
  // A label's paragraphs become the cell's, from plain text, without keep-with-next.
  EXPECT_NE(file.find("\\pard\\plain\\intbl\\qc\\fs16 A1\\par \\pard\\plain\\intbl\\fs20 A2\\cell \r\n"
                      "\\pard\\plain\\intbl\\fs20 B\\cell \r\n\\row\r\n"),
            std::string::npos);
  // This pattern catches \keepn as well as \keep.
  EXPECT_EQ(file.find("\\keep"), std::string::npos);
  // The space and the \cell around the letter keep the search from stopping at a B or C elsewhere
  // in the file.
  EXPECT_LT(file.find("A1"), file.find(" B\\cell"));
  EXPECT_LT(file.find(" B\\cell"), file.find(" C\\cell"));
  // The paragraph after the table is set at \fs2, one point, so that it takes hardly any height.
  // On letter paper the margins and eight rows leave 15840 - 720 - 480 - 14400 = 240 twips for it.
  const std::string end = "\\row\r\n\\pard\\plain\\fs2 \\par }";
  EXPECT_EQ(file.substr(file.size() - end.size()), end);
  // A4: the same grid, centred on the narrower, longer paper.
  const std::string a4 = AnnotationFile({a}, AnnotationGrid::a4());
  // The margins halve what the grid leaves: (11906 - 2 * 5400) / 2 = 553 at the sides and (16838 -
  // 8 * 1800) / 2 = 1219 at the top.
  EXPECT_NE(a4.find("\\paperw11906\\paperh16838\\margl553\\margr553\\margt1219"), std::string::npos);
}

// The run over real tables.

Row label(const char* genus, const char* collno, const char* det = "") {
  // Three sheets on each record would show up as three slips if the run counted sheets as copies.
  return {{"genus", genus}, {"collno", collno}, {"det", det}, {"coll_last", "Smith"}, {"sheets", 3}};
}

// Reads the genus of each slip back from the file. The first underlined text is the first genus;
// after that only an underline directly behind \b counts, which passes over the epithets,
// underlined too but later in the bold name.
std::vector<std::string> genera(const std::string& file) {
  std::vector<std::string> out;
  for (size_t p = file.find("\\ul "); p != std::string::npos; p = file.find("\\b \\ul ", p + 1)) {
    const size_t b = file.find("\\ul ", p) + 4;
    out.push_back(file.substr(b, file.find("\\ul0", b) - b));
  }
  return out;
}

TEST(PrintAnnotations, TheSelectionInTheCurrentOrderOneLabelEach) {
  Installation inst("annot_order");
  xbase::WorkArea& labels = inst.labels(
      {label("Quercus", "30", "A. Ames"), label("Acer", "10"), label("Betula", "20"), label("Carya", "40")});
  // By collno the records run Acer, Betula, Quercus, Carya, which differs from their record order,
  // so the result shows which of the two the run follows.
  labels.setOrder("collno");
  // Stands on Acer, a record the criteria leave out, so the check of recno at the end would reveal
  // a run that did not go back.
  labels.go(2);
  CriteriaValues v;
  v.recNoHigh = 4;
  v.collNoLow = "15";  // leaves Acer (10) out
  ScriptedServices ui;
  // Answers are queued before the run, which asks its question while it works.
  ui.answer(Button::OK);
  const AnnotationRunResult r =
      printAnnotations(inst.areas, inst.rtfDirText(), AnnotationKind::Conf, PrtCriteria(v), ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  const fs::path file = inst.rtfDir / kAnnotationFileName;
  ASSERT_TRUE(r.file);
  EXPECT_EQ(*r.file, file.string());
  EXPECT_EQ(r.labels, 3u);  // once each, whatever their sheets
  const std::string rtf = readFile(file);
  EXPECT_EQ(genera(rtf), (std::vector<std::string>{"Betula", "Quercus", "Carya"}));
  // The word is printed on all three slips, though only one record names a determiner.
  EXPECT_EQ(count(rtf, "Conf."), 3u);
  EXPECT_NE(rtf.find("Conf. A. Ames"), std::string::npos);
  EXPECT_EQ(r.composed.size(), 3u);
  // The questions and messages of the print run; the progress shown and cleared.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "The next routine will print 3 labels.");
  EXPECT_EQ(ui.messages[1].text,
            "The labels are stored in " + file.string() + ".\r\nOpen that in MS-Word or another program.");
  EXPECT_EQ(ui.statusTexts.size(), 4u);
  EXPECT_FALSE(ui.statusShowing);
  // The label file stays where it was; the specimen labels' file is not touched.
  EXPECT_EQ(labels.recno(), 2u);
  EXPECT_FALSE(fs::exists(inst.rtfFile()));
}

TEST(PrintAnnotations, WithoutCriteriaTheCurrentRecordAlone) {
  Installation inst("annot_current");
  xbase::WorkArea& labels = inst.labels({label("Quercus", "1"), label("Acer", "2")});
  labels.go(1);
  ScriptedServices ui;
  ui.answer(Button::OK);
  const AnnotationRunResult r =
      printAnnotations(inst.areas, inst.rtfDirText(), AnnotationKind::Det, Criteria{}, ui.services());
  EXPECT_EQ(r.labels, 1u);
  EXPECT_EQ(genera(readFile(inst.rtfDir / kAnnotationFileName)), std::vector<std::string>{"Quercus"});
  // A run on the current record alone shows no progress.
  EXPECT_TRUE(ui.statusTexts.empty());
  // Past the end there is no current record: nothing to print.
  labels.goBottom();
  // Skipping from the last record moves the table to its end, where no record is current.
  labels.skip();
  ui.answer(Button::OK);
  EXPECT_EQ(
      printAnnotations(inst.areas, inst.rtfDirText(), AnnotationKind::Det, Criteria{}, ui.services()).labels,
      0u);
  // The run must leave the table at its end, not move it back onto a record.
  EXPECT_TRUE(labels.eof());
}

TEST(PrintAnnotations, CancelWritesNothingAndAFileThatCannotBeWrittenIsSaid) {
  Installation inst("annot_cancel");
  inst.labels({label("Quercus", "1")});
  CriteriaValues v;
  v.recNoHigh = 1;
  ScriptedServices ui;
  ui.answer(Button::Cancel);
  AnnotationRunResult r =
      printAnnotations(inst.areas, inst.rtfDirText(), AnnotationKind::Det, PrtCriteria(v), ui.services());
  // Cancelling is no error: ok stays true, and only confirmed and the unset file tell that nothing
  // was written.
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.confirmed);
  EXPECT_FALSE(r.file);
  // The question alone; the message that names the file must not follow.
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(inst.rtfDir / kAnnotationFileName));

  // A directory where the file should go stands for a file a word processor holds.
  fs::create_directories(inst.rtfDir / kAnnotationFileName / "x");
  ui.answer(Button::OK);
  r = printAnnotations(inst.areas, inst.rtfDirText(), AnnotationKind::Det, PrtCriteria(v), ui.services());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.writeFailed);
  EXPECT_FALSE(r.file);
  // Only the start of the message is compared, up to the path and its full stop.
  EXPECT_EQ(ui.messages.back().text.rfind(
                "The there was an error writing to " + (inst.rtfDir / kAnnotationFileName).string() + ".", 0),
            0u);
  EXPECT_TRUE(fs::is_directory(inst.rtfDir / kAnnotationFileName / "x"));
}

}  // namespace
}  // namespace vx::print
