// The print run over real tables: the two-column file byte for byte, the order and copies of
// the labels, the questions and messages, the proof-code marking, and report-type recognition.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "print/print_run.h"
#include "print/report_def.h"
#include "print_tables.h"
#include "xbase/table.h"

namespace vx::print {
namespace {

using data::Button;
using data::Buttons;
using data::Icon;
using data::ScriptedServices;
namespace fs = std::filesystem;
using testing::FrxObject;
using testing::Installation;
using testing::readFile;
using testing::Row;
using testing::writeFrx;

// The start of an RTF document, up to the first paragraph. The two-column file has it once, at the
// top; for the RTF report type each label is a document of its own and starts with the same bytes.
// Font sizes are in half points, so \fs20 is 10 point.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\r\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 \\fi-288\\li288\\ri3480 \r\n";
// Page margins and the two columns, which follow the header only in the two-column file. RTF
// measures in twips, 1440 to the inch: the margins are half an inch and the gap between columns a
// quarter.
const std::string kColumns = "\\margt720\\margb720\\margl720\\margr720\\cols2\\colsx360 ";
// Written after every label in the two-column file, the last one included.
const std::string kSep = "{\\pard\\sa80 \\par }\r\n";

// Two labels and the paragraphs they give (without "\ri3480", as the file holds them).
const Row kQuercus = {{"genus", "Quercus"}, {"species", "alba"},        {"coll_last", "Smith"},
                      {"collno", "12"},     {"datecoll", "1 May 2019"}, {"country", "Mexico"},
                      {"state", "Oaxaca"}};
// The place comes from the country's pattern, as in "Edo. Oaxaca:", and is the only bold text
// after the name. In the last paragraph \tqr sets a right-aligned tab stop, so the date after \tab
// ends at the right edge of the label.
const std::string kQuercusRTF =
    "{\\pard\\keep\\keepn\\fi-288\\li288\\sa0\\fs20\\b \\ul Quercus\\ul0  \\ul alba\\ul0 \\b0\\par }\r\n"
    "{\\pard\\keep\\keepn\\li288\\sa80\\fs20 \\par }\r\n"
    "{\\pard\\keep\\keepn\\fi0\\li0\\sa60 \\b MEXICO: Edo. Oaxaca:\\b0 \\par }\r\n"
    "{\\pard\\keep\\keepn\\fi0\\li0\\tqr\\tx5045 Smith # 12\\tab 1 May 2019\\par }\r\n";
const Row kRosa = {
    {"genus", "Rosa"}, {"coll_first", "J."}, {"coll_last", "{Brace}"}, {"collno", "3"}, {"note", "A note."}};
// This label covers what the first does not. The braces in the collector's name are escaped, since
// bare ones would open and close RTF groups; the place paragraph stays although it is empty; the
// \tab stays without a date; and the note adds a fifth paragraph.
const std::string kRosaRTF =
    "{\\pard\\keep\\keepn\\fi-288\\li288\\sa0\\fs20\\b \\ul Rosa\\ul0 \\b0\\par }\r\n"
    "{\\pard\\keep\\keepn\\li288\\sa80\\fs20 \\par }\r\n"
    "{\\pard\\keep\\keepn\\fi0\\li0\\sa60 \\par }\r\n"
    "{\\pard\\keep\\keepn\\fi0\\li0\\tqr\\tx5045 J. \\{Brace\\} # 3\\tab \\par }\r\n"
    "{\\pard\\keep\\keepn\\fi0\\li0\\fs20 A note.\\par }\r\n";

// Criteria that select by record number alone, up to count. They differ from an empty Criteria{},
// which makes the run print only the current record.
Criteria allRecords(uint32_t count) {
  CriteriaValues v;
  v.recNoHigh = count;
  return PrtCriteria(v);
}

// The defaults give the plainest run: draft, so one copy of each label whatever its sheets field
// says, and a blank proof code, so no question about marking records follows. Tests that want that
// question pass a code.
PrintRunResult run(Installation& inst, ScriptedServices& ui, const Criteria& criteria, bool draft = true,
                   const std::string& proof = " ") {
  return vxwinprint(inst.areas, inst.printDirText(), inst.rtfDirText(), draft, criteria, proof,
                    ui.services());
}

// The genus of each label in the file, in order: which records were printed, how often.
std::vector<std::string> printedGenera(const std::string& file) {
  std::vector<std::string> out;
  for (size_t pos = file.find("\\ul "); pos != std::string::npos; pos = file.find("\\b \\ul ", pos + 1)) {
    size_t b = file.find("\\ul ", pos) + 4;
    out.push_back(file.substr(b, file.find("\\ul0", b) - b));
  }
  return out;
}

// The comparison covers the whole file, so any change to spacing, line ends or control words shows
// up here. It also fixes which messages appear, and in what order, when no proof code is given.
TEST(PrintRun, TwoColumnFileByteForByte) {
  Installation inst("bytes");
  inst.labels({kQuercus, kRosa});
  ScriptedServices ui;
  ui.answer(Button::OK);
  const PrintRunResult r = run(inst, ui, allRecords(2));

  // Each label already ends with CR LF and gets a second one before the separator. The final brace
  // closes the group that the header opened.
  EXPECT_EQ(readFile(inst.rtfFile()),
            kHeader + kColumns + kQuercusRTF + "\r\n" + kSep + kRosaRTF + "\r\n" + kSep + "}");
  // Asserted rather than expected, since the optional is dereferenced below.
  ASSERT_TRUE(r.file);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(*r.file, inst.rtfFile().string());
  EXPECT_EQ(r.type, ReportType::RichTextFile);

  // Only the first message, the count, uses up the scripted answer. The second is a notice with a
  // single OK button and needs none.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "The next routine will print 2 labels.");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::OKCancel);
  EXPECT_EQ(ui.messages[0].icon, Icon::Question);
  EXPECT_EQ(ui.messages[1].text, "The labels are stored in " + inst.rtfFile().string() +
                                     ".\r\nOpen that in MS-Word or another program.");
  EXPECT_EQ(ui.messages[1].buttons, Buttons::OK);

  // Every record walked is shown, right-aligned, with the file's count; then cleared.
  const std::string pad(20, ' ');
  EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{"Examining and formatting :          1 of 2" + pad,
                                                      "Examining and formatting :          2 of 2" + pad}));
  EXPECT_FALSE(ui.statusShowing);

  // The work table keeps the labels with their own final CR LF.
  auto work = xbase::Table::open(inst.printDir / "vxwinprint.dbf");
  ASSERT_EQ(work->recordCount(), 2u);
  EXPECT_EQ(work->get(1, "rtftext").str(), kQuercusRTF);
  // Rosa has no family code, and a character field comes back at its full width, so an empty
  // family reads as 50 blanks.
  EXPECT_EQ(work->get(2, "family").str(), std::string(50, ' '));
  // The temporary name beside the target must be gone once the run has finished.
  EXPECT_FALSE(std::filesystem::exists(inst.rtfDir / "RichText_File.rtf.vxtmp"));
}

TEST(PrintRun, LabelsFollowTheCurrentOrderWithTheCopiesOfALabelTogether) {
  Installation inst("order");
  // The record order differs from the collno order on purpose: Carex is record 1 but comes last,
  // and Abies with number 10 is record 2 but comes first. The sheets values 2, 0 and 3 tell draft
  // and full runs apart.
  xbase::WorkArea& labels = inst.labels({
      {{"genus", "Carex"}, {"collno", "30"}, {"sheets", 2}},
      {{"genus", "Abies"}, {"collno", "10"}, {"sheets", 0}},
      {{"genus", "Betula"}, {"collno", "20"}, {"sheets", 3}, {"set", "A1"}},
  });
  labels.setOrder("collno");

  struct Case {
    bool draft;
    std::vector<std::string> genera;
  } cases[] = {
      {true, {"Abies", "Betula", "Carex"}},
      {false, {"Betula", "Betula", "Betula", "Carex", "Carex"}},
  };
  for (const Case& c : cases) {
    ScriptedServices ui;
    ui.answer(Button::OK);
    const PrintRunResult r = run(inst, ui, allRecords(3), c.draft);
    EXPECT_EQ(r.labels, c.genera.size());
    EXPECT_EQ(printedGenera(readFile(inst.rtfFile())), c.genera) << "draft " << c.draft;
    // After a run with criteria the label file is on its first record in its order.
    EXPECT_EQ(labels.recno(), 2u);
  }

  // Records marked deleted print like the others.
  labels.table().setDeleted(2, true);
  ScriptedServices ui;
  ui.answer(Button::OK);
  run(inst, ui, allRecords(3));
  EXPECT_EQ(printedGenera(readFile(inst.rtfFile())), (std::vector<std::string>{"Abies", "Betula", "Carex"}));
}

// An empty Criteria{} means the current record, and the sheets field still sets the number of
// copies in a full run. Having 0 labels is not an error: the count question is asked with 0 and
// can be confirmed.
TEST(PrintRun, WithoutCriteriaOnlyTheCurrentRecordPrints) {
  struct Case {
    const char* what;
    uint32_t current;  // 0: past the end
    bool draft;
    uint64_t labels;
  } cases[] = {
      {"draft current", 2, true, 1},
      {"full current, 3 sheets", 2, false, 3},
      {"full current, 0 sheets", 1, false, 0},
      {"no current record", 0, true, 0},
  };
  for (const Case& c : cases) {
    Installation inst("current");
    xbase::WorkArea& labels =
        inst.labels({{{"genus", "Abies"}, {"sheets", 0}}, {{"genus", "Betula"}, {"sheets", 3}}});
    if (c.current) labels.go(c.current);
    else labels.skip();
    ScriptedServices ui;
    ui.answer(Button::OK);
    const PrintRunResult r = run(inst, ui, Criteria{}, c.draft);
    EXPECT_EQ(r.labels, c.labels) << c.what;
    EXPECT_EQ(ui.messages.at(0).text, "The next routine will print " + std::to_string(c.labels) + " labels.")
        << c.what;
    // The progress text belongs to the walk through the label file, which does not happen when one
    // record is printed.
    EXPECT_TRUE(ui.statusTexts.empty()) << c.what;
    // The record pointer is not moved.
    EXPECT_EQ(labels.eof(), c.current == 0) << c.what;
    if (c.current) {
      EXPECT_EQ(labels.recno(), c.current) << c.what;
    }
    // The expected list repeats Betula once per label, so with 0 labels it is empty. That fits
    // both the record with 0 sheets and the run without a current record.
    EXPECT_EQ(printedGenera(readFile(inst.rtfFile())), std::vector<std::string>(c.labels, "Betula"))
        << c.what;
  }
}

// Proof codes of the records, and what the marking leaves of them.
std::vector<std::string> proofCodes(xbase::WorkArea& labels) {
  // Reading by record number through the table leaves the work area's pointer and order alone, so
  // a test can still check where the run left them. Deleted or filtered records play no part here.
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= labels.recordCount(); ++r) out.push_back(labels.table().get(r, "proofed").str());
  return out;
}

// Selecting and marking treat the code differently. The selection for "p" ignores case and prints
// Abies and Betula, but marking changes only an exact "p", so Betula keeps "P". Marking also goes
// through the whole label file rather than the printed records, which is why record 5 becomes "D"
// although the criteria end at record 4.
TEST(PrintRun, ProofCodeMarkingChangesExactlyTheRecordsWithThatCode) {
  const std::vector<Row> rows = {
      {{"genus", "Abies"}, {"proofed", "p"}}, {{"genus", "Betula"}, {"proofed", "P"}},
      {{"genus", "Carex"}, {"proofed", " "}}, {{"genus", "Draba"}, {"proofed", "D"}},
      {{"genus", "Erica"}, {"proofed", "p"}},  // outside the printed record range
  };
  struct Case {
    const char* what;
    bool current;  // print the current record only (record 3, no proof code)
    Button answer;
    std::vector<std::string> after;
    std::vector<std::string> printed;
  } cases[] = {
      {"Yes after a print of records 1-4",
       false,
       Button::Yes,
       {"D", "P", " ", "D", "D"},
       {"Abies", "Betula"}},
      {"No", false, Button::No, {"p", "P", " ", "D", "p"}, {"Abies", "Betula"}},
      {"Yes after printing the current record", true, Button::Yes, {"D", "P", " ", "D", "D"}, {"Carex"}},
  };
  for (const Case& c : cases) {
    Installation inst("proof");
    xbase::WorkArea& labels = inst.labels(rows);
    Criteria criteria;
    if (c.current) {
      // Record 3 has no proof code, so the printed record and the marked ones are entirely
      // different in this case.
      labels.go(3);
    } else {
      CriteriaValues v;
      v.proofed = "p";
      v.recNoHigh = 4;
      criteria = PrtCriteria(v);
    }
    ScriptedServices ui;
    // The first answer confirms the count and the second goes to the proof question. The notice
    // about the stored file comes between them and takes no answer.
    ui.answer(Button::OK).answer(c.answer);
    const PrintRunResult r = run(inst, ui, criteria, true, "p");
    EXPECT_EQ(printedGenera(readFile(inst.rtfFile())), c.printed) << c.what;
    ASSERT_EQ(ui.messages.size(), 3u) << c.what;
    EXPECT_EQ(ui.messages[2].text, "Ok to change mark of records marked to print to 'D' for done?");
    EXPECT_EQ(ui.messages[2].buttons, Buttons::YesNo);
    EXPECT_EQ(ui.messages[2].icon, Icon::Question);
    EXPECT_EQ(proofCodes(labels), c.after) << c.what;
    // The two changed records are 1 and 5. A "No" must give 0 and leave every code as it was.
    EXPECT_EQ(r.marked, c.answer == Button::Yes ? 2u : 0u) << c.what;
    // A run with criteria ends on the first record, while printing the current record leaves the
    // pointer on 3.
    EXPECT_EQ(labels.recno(), c.current ? 3u : 1u) << c.what;
  }
}

// The labels are composed before the count is asked, and the output file is written only after OK.
// Cancel therefore keeps the earlier file and every proof code, yet the work table already holds
// all three labels.
TEST(PrintRun, CancelAtTheCountWritesNothingAndAsksNoMore) {
  Installation inst("cancel");
  xbase::WorkArea& labels = inst.labels({kQuercus, {{"genus", "Rosa"}, {"proofed", "x"}}});
  testing::appendRow(labels.table(), {{"genus", "Salix"}});
  { std::ofstream(inst.rtfFile(), std::ios::binary) << "the earlier file"; }
  ScriptedServices ui;
  ui.answer(Button::Cancel);  // a proof-code question would find no answer and fail the test
  const PrintRunResult r = run(inst, ui, allRecords(3), true, "x");
  EXPECT_FALSE(r.confirmed);
  EXPECT_FALSE(r.file);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(readFile(inst.rtfFile()), "the earlier file");
  EXPECT_EQ(proofCodes(labels)[1], "x");
  // The work table is closed with the composed labels in it.
  EXPECT_FALSE(inst.areas.isOpen("vxwinprint"));
  EXPECT_EQ(xbase::Table::open(inst.printDir / "vxwinprint.dbf")->recordCount(), 3u);
}

// A failed write ends neither the messages nor the run: the failure takes the place of the notice
// about the stored file, and the proof question follows as usual. On "Yes" the record is marked
// even though no file was made.
TEST(PrintRun, AFileThatCannotBeWrittenIsReportedAndTheProofQuestionStillAsked) {
  Installation inst("locked");
  inst.labels({{{"genus", "Abies"}, {"proofed", "x"}}});
  // A directory where the file should go: it cannot be replaced, as a file a word processor
  // holds open cannot on Windows.
  std::filesystem::create_directories(inst.rtfFile() / "held");
  // The entry inside the directory matters, because an empty directory could simply be removed and
  // replaced by the file.
  ScriptedServices ui;
  ui.answer(Button::OK).answer(Button::Yes);
  const PrintRunResult r = run(inst, ui, allRecords(1), true, "x");
  EXPECT_TRUE(r.writeFailed);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.file);
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[1].text, "The there was an error writing to " + inst.rtfFile().string() +
                                     ".\r\nIt is likely the file is open in MS-Word or another program.");
  EXPECT_EQ(r.message, ui.messages[1].text);
  EXPECT_EQ(ui.messages[2].text, kMarkDoneQuestion);
  EXPECT_EQ(r.marked, 1u);
  // The obstacle is untouched and the temporary file is cleaned up, so a failed write leaves the
  // RTF directory as it was.
  EXPECT_TRUE(std::filesystem::is_directory(inst.rtfFile()));
  EXPECT_FALSE(std::filesystem::exists(inst.rtfDir / "RichText_File.rtf.vxtmp"));

  // An RTF directory that does not exist fails the same way.
  Installation gone("gone");
  gone.labels({{{"genus", "Abies"}}});
  std::filesystem::remove_all(gone.rtfDir);
  ScriptedServices ui2;
  ui2.answer(Button::OK);
  // No proof code is passed here, so one answer is enough and the error is the second and last
  // message.
  EXPECT_TRUE(run(gone, ui2, allRecords(1)).writeFailed);
  EXPECT_EQ(ui2.messages.at(1).text.rfind("The there was an error writing to ", 0), 0u);
}

// Quercus has no note and can be composed, so the run fails in the middle of the walk, at record
// 2. By then the work table is open and the progress text is showing, and both have to be cleared
// away.
TEST(PrintRun, AnUnreadableMemoStopsTheRunAndLeavesNothingBehind) {
  Installation inst("memo");
  inst.labels({kQuercus, kRosa});
  // Rosa's note lies past the end of a memo file cut down to its header.
  fs::resize_file(inst.root / "herb.fpt", 512);
  // No answer is scripted, since the run has to stop before its first question.
  ScriptedServices ui;
  const PrintRunResult r = run(inst, ui, allRecords(2));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.confirmed);  // stopped before the count question
  // The message must name the memo file, so that the user can tell which file is damaged. The same
  // text is shown after the fixed "not printed" opening.
  EXPECT_NE(r.message.find("herb.fpt"), std::string::npos) << r.message;
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kNotPrintedText + r.message);
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_EQ(inst.areas.find("vxwinprint"), nullptr);
  EXPECT_FALSE(ui.statusShowing);
  EXPECT_FALSE(fs::exists(inst.rtfFile()));
}

// The first name never had a definition and the second has just lost its own. The second matters
// because its type is known from the name alone, yet the run still insists on a definition file.
TEST(PrintRun, NoReportDefinitionStopsTheRun) {
  for (const char* report : {"mylabels", "richtext_file"}) {
    Installation inst("noreport", {{"report", report}});
    std::filesystem::remove(inst.printDir / "richtext_file.frx");
    xbase::WorkArea& labels = inst.labels({{{"genus", "Abies"}, {"proofed", "x"}}});
    { std::ofstream(inst.printDir / "tempRTF.rtf") << "old"; }
    ScriptedServices ui;
    const PrintRunResult r = run(inst, ui, allRecords(1), true, "x");
    // Stopping here comes earlier than a Cancel: there is no count question, no work table is
    // created, and the label file stays on its record.
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(ui.messages.size(), 1u) << report;
    EXPECT_EQ(r.message, ui.messages[0].text);
    EXPECT_EQ(ui.messages[0].text, "You must specify a report format file to print!");
    EXPECT_EQ(ui.messages[0].title, "No No");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_FALSE(std::filesystem::exists(inst.printDir / "vxwinprint.dbf"));
    EXPECT_FALSE(std::filesystem::exists(inst.printDir / "tempRTF.rtf"));  // deleted first
    EXPECT_EQ(labels.recno(), 1u);
  }
}

// The name is tested first and its prefix is enough, in any letter case. Otherwise the type is RTF
// when a live object refers to vxwinprint.label, also in any case, and VXW when none does. In
// familylist the word vxwinprint is only quoted text, which does not count as a reference.
TEST(ReportDefinition, TypeByNameAndByWhatTheDefinitionShows) {
  const auto dir = testing::freshDir("frx");
  struct Case {
    const char* name;
    std::vector<FrxObject> objects;
    ReportType type;
  } cases[] = {
      {"richtext_file2",
       {{8, "", "vxwinprint.label", false}},
       ReportType::RichTextFile},  // prefix test, any content
      {"RichText_File", {}, ReportType::RichTextFile},
      {"rtflabels", {{8, "", "VXWinPrint.Label", false}}, ReportType::RTF},
      {"olelabels",
       {{17, "vxwinprint.label", "", false}},
       ReportType::RTF},                                               // a bound OLE object names its field
      {"gone", {{8, "", "vxwinprint.label", true}}, ReportType::VXW},  // deleted object
      {"familylist", {{8, "", "labels.genus", false}, {5, "", "\"vxwinprint\"", false}}, ReportType::VXW},
  };
  for (const Case& c : cases) {
    writeFrx(dir / (std::string(c.name) + ".frx"), c.objects);
    auto frx = findReportDefinition(dir, c.name);
    // The path is dereferenced on the next line, so a definition that is not found has to end the
    // test here.
    ASSERT_TRUE(frx) << c.name;
    EXPECT_EQ(reportTypeOf(c.name, frx->string()), c.type) << c.name;
  }
  // Found in any letter case; nothing outside the directory.
  writeFrx(dir / "UPPER.FRX", {});
  EXPECT_TRUE(findReportDefinition(dir, "upper"));
  EXPECT_FALSE(findReportDefinition(dir, "../frx/upper"));
  EXPECT_FALSE(findReportDefinition(dir, ""));
  EXPECT_FALSE(findReportDefinition(dir, "missing"));
  std::filesystem::remove_all(dir);
}

TEST(PrintRun, RtfTypeComposesWholeDocumentsIntoTheLabelField) {
  // The report name has no special prefix, so the type depends on the definition written on the
  // next line, whose object is bound to the label field.
  Installation inst("rtftype", {{"report", "rtflabels"}});
  writeFrx(inst.printDir / "rtflabels.frx", {{17, "vxwinprint.label", "", false}});
  inst.labels({kQuercus, kRosa});
  ScriptedServices ui;
  ui.answer(Button::OK);
  const PrintRunResult r = run(inst, ui, allRecords(2));
  EXPECT_EQ(r.type, ReportType::RTF);
  // This type gives no common output file. Each label's document goes into the label field of its
  // own work record, and rtftext stays empty.
  EXPECT_FALSE(r.file);
  EXPECT_FALSE(std::filesystem::exists(inst.rtfFile()));

  // The documents keep "\ri3480": only the two-column file drops it.
  auto work = xbase::Table::open(inst.printDir / "vxwinprint.dbf");
  ASSERT_EQ(work->recordCount(), 2u);
  // Record 2 is Rosa and also the last label composed, so the same document serves for the
  // comparison with tempRTF.rtf, which is overwritten for each label.
  const std::string doc = work->get(2, "label").str();
  EXPECT_EQ(doc.rfind(kHeader, 0), 0u);
  EXPECT_EQ(doc.substr(doc.size() - 4), "\r\n }");
  // The same collector paragraph as in kRosaRTF, but with \ri3480 after \li0.
  EXPECT_NE(doc.find("{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 J. \\{Brace\\} # 3\\tab \\par }"),
            std::string::npos);
  EXPECT_TRUE(work->get(1, "rtftext").str().empty());
  // The temporary file holds the last label's document.
  EXPECT_EQ(readFile(inst.printDir / "tempRTF.rtf"), doc);

  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "The next routine will print 2 labels.");
  EXPECT_NE(ui.messages[1].text.find("cannot be previewed or printed here"), std::string::npos);
}

// The chosen record and the criteria have no effect on this type: the current record is 2 and the
// criteria are empty, yet the count is 3. The proof question still follows, and marking works as
// for the other types.
TEST(PrintRun, VxwTypeCountsEveryRecordOfTheLabelFile) {
  Installation inst("vxw", {{"report", "familylist"}});
  writeFrx(inst.printDir / "familylist.frx", {{8, "", "labels.genus", false}});
  xbase::WorkArea& labels =
      inst.labels({{{"genus", "Abies"}}, {{"genus", "Betula"}, {"proofed", "z"}}, {{"genus", "Carex"}}});
  labels.go(2);
  ScriptedServices ui;
  ui.answer(Button::OK).answer(Button::Yes);
  // Printing the current record: the definition prints the whole file.
  const PrintRunResult r = run(inst, ui, Criteria{}, true, "z");
  EXPECT_EQ(r.type, ReportType::VXW);
  EXPECT_EQ(r.labels, 3u);
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0].text, "The next routine will print 3 labels.");
  EXPECT_NE(ui.messages[1].text.find("VXW"), std::string::npos);
  EXPECT_EQ(ui.messages[2].text, kMarkDoneQuestion);
  EXPECT_EQ(proofCodes(labels)[1], "D");
  EXPECT_EQ(labels.recno(), 2u);
  // Nothing is composed for this type, so no work table is made. The families table is
  // nevertheless left in its FAMCODE order.
  EXPECT_FALSE(std::filesystem::exists(inst.printDir / "vxwinprint.dbf"));
  EXPECT_EQ(inst.areas.get("families").order(), "FAMCODE");
}

// The work table outlives a run, so each run has to cope with what it finds: stale rows, a missing
// field, or a file that is no table at all.
TEST(PrintRun, WorkTableOfAnEarlierRunIsEmptiedAndGetsItsLongTextField) {
  Installation inst("earlier");
  {
    // An older layout without rtftext, the field the two-column labels are stored in. The inner
    // block closes the table before the run opens it.
    auto old = xbase::Table::create(
        inst.printDir / "vxwinprint.dbf",
        {{"family", 'C', 50}, {"genus", 'C', 22}, {"species", 'C', 22}, {"label", 'G', 4}});
    for (int i = 0; i < 5; ++i) testing::appendRow(*old, {{"genus", "old"}});
  }
  inst.labels({kQuercus});
  ScriptedServices ui;
  ui.answer(Button::OK);
  run(inst, ui, allRecords(1));
  {
    auto work = xbase::Table::open(inst.printDir / "vxwinprint.dbf");
    // One record means that the five old rows are gone and not merely followed by the new one. The
    // label field is still there beside the added rtftext.
    EXPECT_EQ(work->recordCount(), 1u);
    EXPECT_GE(work->fieldIndex("label"), 0);
    EXPECT_EQ(work->get(1, "rtftext").str(), kQuercusRTF);
  }
  EXPECT_EQ(ui.messages.at(0).text, "The next routine will print 1 labels.");

  // One that cannot be read at all is made anew.
  { std::ofstream(inst.printDir / "vxwinprint.dbf", std::ios::binary | std::ios::trunc) << "not a table"; }
  // The damaged table is replaced without a message or question of its own, so a single OK for the
  // count still suffices.
  ScriptedServices ui2;
  ui2.answer(Button::OK);
  EXPECT_TRUE(run(inst, ui2, allRecords(1)).file);
  EXPECT_EQ(xbase::Table::open(inst.printDir / "vxwinprint.dbf")->recordCount(), 1u);
}

}  // namespace
}  // namespace vx::print
