// The export: the full and summary text formats line by line, the geography and name rules,
// criteria, and the label-file copy with its memos and orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange_util.h"
#include "print/criteria.h"
#include "xbase/table.h"

namespace vx::interchange {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

std::vector<std::string> lines(const std::string& file) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(file.substr(pos) + "<no CR LF>");
      break;
    }
    out.push_back(file.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string c;
  while (std::getline(in, c, '\t')) out.push_back(c);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

// A label file of three records and a family table that knows one of their codes.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    xbase::WorkArea& labels = test::newLabelFile(areas, tmp.path(), "source");
    test::familyTable(areas, tmp.path(), {{"ASTE", "Asteraceae"}, {"FAGA", "Fagaceae"}});
    test::appendRecord(labels, {{"famcode", Value("aste")},
                                {"genus", Value("Aster")},
                                {"species", Value("alba")},
                                {"authority", Value("L.")},
                                {"rank1", Value("var.")},
                                {"infra1", Value("glabra")},
                                {"country", Value("United States")},
                                {"state", Value("Ohio")},
                                {"county", Value("Franklin")},
                                {"coll_first", Value("K. D.")},
                                {"coll_last", Value("Smith")},
                                {"collno", Value("101")},
                                {"datecoll", Value("5 June 1995")},
                                {"sheets", Value(2)},
                                {"geouncert", Value(0)},
                                {"cultcode", Value(true)},
                                {"locality", Value("Along the\r\nriver\tbank  near   town")},
                                {"habitat", Value("Bosque h\xFAmedo, 2\xB0 slope")},
                                {"note", Value("Note ~italic~ and ^under^ and \x7F")},
                                {"set", Value("A1")},
                                {"catalogno", Value("BRIT-VDB-0001234567")}});
    test::appendRecord(labels, {{"genus", Value("Quercus")},
                                {"species", Value("alba")},
                                {"country", Value("Mexico")},
                                {"state", Value("Oaxaca")},
                                {"coll_last", Value("Jones")},
                                {"collno", Value("102")},
                                {"set", Value("B")}});
    labels.table().setDeleted(2, true);
    test::appendRecord(labels, {{"famcode", Value("ZZZZ")},
                                {"genus", Value("Acer\tx")},
                                {"species", Value("\"quoted\"")},
                                {"country", Value("united states")},
                                {"state", Value("Louisiana")},
                                {"county", Value("Orleans")},
                                {"collno", Value("103")},
                                {"set", Value("B")}});
  }

  std::string exportText(bool summary, const print::Criteria& c = {}) {
    const std::string out = (tmp / (summary ? "summary.txt" : "full.txt")).string();
    ExportResult r = vxexport_txt(out, c, summary, areas, ui.services());
    EXPECT_TRUE(r.ok) << r.message;
    return test::readFile(out);
  }

  static print::Criteria setIs(const std::string& set) {
    print::CriteriaValues v;
    v.recNoLow = 0;
    v.set = set;
    return print::PrtCriteria(v);
  }

  test::ScratchDir tmp;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
};

TEST_F(Export, FullFormatLineByLine) {
  const std::vector<std::string> ls = lines(exportText(false));
  ASSERT_EQ(ls.size(), 4u);
  const std::vector<std::string> header = columns(ls[0]);
  ASSERT_EQ(header.size(), 58u);
  EXPECT_EQ(header[0], "FAMILY");
  EXPECT_EQ(header[1], "FAMCODE");
  EXPECT_EQ(header[2], "GNMODIF");
  EXPECT_EQ(header[3], "GENUS");
  EXPECT_EQ(header[55], "SET");
  EXPECT_EQ(header[56], "FAMMODIF");
  EXPECT_EQ(header[57], "CATALOGNO");

  const xbase::Table& t = areas.get("labels").table();
  auto col = [&](const std::vector<std::string>& line, const char* field) {
    return line.at(static_cast<size_t>(t.fieldIndex(field)) + 1);
  };
  const std::vector<std::string> r1 = columns(ls[1]), r2 = columns(ls[2]), r3 = columns(ls[3]);
  // Every line keeps its 58 columns: the TAB inside record 3's genus is written as a blank.
  EXPECT_EQ(r1.size(), 58u);
  EXPECT_EQ(r2.size(), 58u);
  EXPECT_EQ(r3.size(), 58u);
  EXPECT_EQ(col(r3, "genus"), "Acer x");

  EXPECT_EQ(r1[0], "Asteraceae");  // found by the code in capitals
  EXPECT_EQ(r2[0], "");            // blank code
  EXPECT_EQ(r3[0], "");            // a code the family table lacks
  EXPECT_EQ(col(r1, "famcode"), "aste");
  EXPECT_EQ(col(r1, "genus"), "Aster");
  EXPECT_EQ(col(r1, "sheets"), "2");
  EXPECT_EQ(col(r1, "geouncert"), "0");
  EXPECT_EQ(col(r1, "cultcode"), "T");
  EXPECT_EQ(col(r1, "fieldalc"), "F");
  EXPECT_EQ(col(r1, "locality"), "Along the river bank near town");
  EXPECT_EQ(col(r1, "habitat"), "Bosque h\xFAmedo, 2\xB0 slope");
  // Markers go after the blanks are reduced, so the blank before the last one stays.
  EXPECT_EQ(col(r1, "note"), "Note italic and under and ");
  EXPECT_EQ(col(r1, "origin"), "");
  // The catalogue number is the file's last field and the line's last column, trimmed.
  EXPECT_EQ(r1.back(), "BRIT-VDB-0001234567");
  EXPECT_EQ(r2.back(), "");
  EXPECT_EQ(col(r2, "genus"), "Quercus");
  EXPECT_EQ(col(r2, "sheets"), "0");
  // A value that begins and ends with a quote is quoted, so that the import gives it back.
  EXPECT_EQ(col(r3, "species"), "\"\"\"quoted\"\"\"");

  ASSERT_FALSE(ui.statusTexts.empty());
  EXPECT_EQ(ui.statusTexts.front(), "        33 % records exported.           ");
  EXPECT_EQ(ui.statusTexts.back(), "       100 % records exported.           ");
  // The walk ends past the last record; the family table is left in its order famcode.
  EXPECT_TRUE(areas.get("labels").eof());
  EXPECT_EQ(areas.get("families").order(), "FAMCODE");
}

// The summary's six columns are a fixed list that sheets and scripts read by position: the
// catalogue number of record 1 does not show in it.
TEST_F(Export, SummaryColumns) {
  const std::vector<std::string> ls = lines(exportText(true));
  ASSERT_EQ(ls.size(), 4u);
  EXPECT_EQ(ls[0], "Family\tTaxon\tCollector\tColl. #\tDate Coll.\tGeography");
  EXPECT_EQ(ls[1],
            "Asteraceae\tAster alba L. var. glabra\tK. D. Smith\t101\t5 June 1995\t"
            "USA: Ohio: Franklin County");
  EXPECT_EQ(ls[2], "\tQuercus alba\tJones\t102\t\tMexico: Oaxaca");
  EXPECT_EQ(ls[3], "\tAcer x \"quoted\"\t\t103\t\tUSA: Louisiana: Orleans Parish");
  EXPECT_TRUE(ui.statusTexts.empty());  // only the full format reports its progress
}

TEST(ExportRules, GeographyAndScientificName) {
  const struct {
    const char *country, *state, *county, *want;
  } geo[] = {
      {"United States", "Ohio", "Franklin", "USA: Ohio: Franklin County"},
      {"United States", "Louisiana", "Orleans", "USA: Louisiana: Orleans Parish"},
      {"Mexico", "Oaxaca", "", "Mexico: Oaxaca"},
      {"United States", "", "Franklin", "USA: Franklin County"},
      {"  UNITED STATES  ", "louisiana ", "Caddo", "USA: louisiana: Caddo Parish"},
      {"United States", "Ohio", "", "USA: Ohio"},
      {"", "", "Franklin", "Franklin"},
      {"United States of America", "Ohio", "Franklin", "United States of America: Ohio: Franklin"},
      {"", "", "", ""},
  };
  for (const auto& g : geo) EXPECT_EQ(Geography(g.country, g.state, g.county), g.want) << g.country;

  EXPECT_EQ(SciName({"", "Quercus", "", "alba", "", "", "", "", "", "", ""}), "Quercus alba");
  EXPECT_EQ(
      SciName({"cf.", " Carex ", "aff.", "flava", "L.", "var.", "gaspensis", "Fern.", "f.", "alba", "Ktze."}),
      "cf. Carex aff. flava L. var. gaspensis Fern. f. alba Ktze.");
  EXPECT_EQ(SciName({"", "Quercus", "", "alba"}), "");  // fewer than eleven parts
}

TEST(ExportRules, StripFormats) {
  const std::pair<const char*, const char*> cases[] = {
      {"  one\r\ntwo\rthree\nfour  ", "one two three four"},
      {"a    b", "a b"},
      {"~Quercus~ ^alba^ \x7F"
       "bold\x7F",
       "Quercus alba bold"},
      {"tab\tstays", "tab\tstays"},  // the memo rule replaces it afterwards
      {"\r\n\r\n", ""},
      // Markers go after the blanks are reduced: one between two blanks leaves both, one at
      // an end keeps the blank beside it.
      {"a ~ b", "a  b"},
      {"a ~  b", "a  b"},
      {"a~ ~b", "a b"},
      {"~ a", " a"},
      {" ^ ", ""},
      {"x\x7F\x7Fy", "xy"},
      {"a \r\n \n b", "a b"},
      {"\ta\t", "\ta\t"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(StripFormats(in), want) << in;
  // Padded character fields: the padding goes in steps of 32 and 8 blanks, then one by one.
  for (size_t pad : {1, 7, 8, 9, 31, 32, 33, 41, 199}) {
    const std::string blanks(pad, ' ');
    EXPECT_EQ(StripFormats(blanks), "") << pad;
    EXPECT_EQ(StripFormats("Rosa" + blanks), "Rosa") << pad;
    EXPECT_EQ(StripFormats(blanks + "a~" + blanks + "b" + blanks), "a b") << pad;
    EXPECT_EQ(StripFormats("x\r\n" + blanks + "\n"), "x") << pad;
  }
}

TEST_F(Export, CriteriaChooseTheRecords) {
  // Set A1 only; a set that no record has gives the header alone.
  EXPECT_EQ(lines(exportText(false, setIs("A1"))).size(), 2u);
  EXPECT_EQ(lines(exportText(true, setIs("nobody"))),
            std::vector<std::string>{"Family\tTaxon\tCollector\tColl. #\tDate Coll.\tGeography"});
  // The Print page's initial criteria (records 1 to the count), and an empty criteria, take
  // every record, the one marked deleted included.
  print::CriteriaValues all;
  all.recNoHigh = 3;
  EXPECT_EQ(lines(exportText(true, print::PrtCriteria(all))).size(), 4u);
  EXPECT_EQ(lines(exportText(true, print::Criteria{})).size(), 4u);
}

TEST_F(Export, AFileThatCannotBeCreatedIsTold) {
  ExportResult r = vxexport_txt((tmp / "no such dir" / "x.txt").string(), {}, false, areas, ui.services());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kExportCsvError);
  EXPECT_EQ(ui.messages[0].title, kExportCsvErrorTitle);
  EXPECT_EQ(ui.messages[0].icon, data::Icon::Error);
}

TEST_F(Export, LabelFileCopyOpensWithItsOrdersAndMemos) {
  xbase::WorkArea& labels = areas.get("labels");
  labels.setOrder("sciname");
  labels.go(1);
  const fs::path out = tmp / "subset.vxw";
  test::writeFile(tmp / "subset.cdx", "an index of an earlier file");
  ExportResult r = ExportLabelFile(out.string(), setIs("B"), areas, ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.written, 2u);
  EXPECT_EQ(r.skipped, 1u);
  // The open file keeps its order and its record.
  EXPECT_EQ(labels.order(), "SCINAME");
  EXPECT_EQ(labels.recno(), 1u);

  xbase::WorkAreas other;
  xbase::WorkArea& copy = test::openLabels(other, tmp.path(), "subset");
  std::vector<std::string> orders;
  for (const auto& tag : copy.orders()) orders.push_back(tag.name);
  EXPECT_EQ(orders, (std::vector<std::string>{"COLLNO", "COLLECTOR", "SCINAME", "FAMILY", "LOCALITY"}));
  EXPECT_TRUE(copy.check().empty());
  const xbase::Table& t = copy.table();
  ASSERT_EQ(t.recordCount(), 2u);
  ASSERT_EQ(t.fields().size(), labels.table().fields().size());
  // In the open file's active order: Acer before Quercus; the deleted mark kept.
  EXPECT_EQ(t.get(1, "genus").str().substr(0, 6), "Acer\tx");
  EXPECT_EQ(t.get(2, "genus").str().substr(0, 7), "Quercus");
  EXPECT_FALSE(t.isDeleted(1));
  EXPECT_TRUE(t.isDeleted(2));
  for (uint32_t rec = 1; rec <= 2; ++rec) {
    const uint32_t from = rec == 1 ? 3 : 2;
    for (size_t f = 0; f < t.fields().size(); ++f)
      EXPECT_EQ(t.get(rec, static_cast<int>(f)), labels.table().get(from, static_cast<int>(f)))
          << t.fields()[f].name;
  }
}

TEST_F(Export, LabelFileExportThenImportBringsBackEveryFieldAndMemo) {
  // Memos on both copied records, so that the copy's memo file is really used.
  xbase::WorkArea& labels = areas.get("labels");
  labels.table().set(2, "habitat", Value("Dry\r\nslopes"));
  labels.table().set(3, "note", Value(std::string(3000, 'n')));
  ASSERT_TRUE(ExportLabelFile((tmp / "subset.vxw").string(), setIs("B"), areas, ui.services()).ok);
  areas.close("labels");
  xbase::WorkArea& target = test::newLabelFile(areas, tmp.path(), "target");
  test::appendRecord(target, {{"genus", Value("Already")}});
  ImportResult r = ImportLabelFile((tmp / "subset.vxw").string(), areas, ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 2u);
  EXPECT_EQ(r.columnsMatched, 57u);
  EXPECT_TRUE(r.ignoredColumns.empty());

  xbase::WorkAreas other;
  const xbase::Table& copy = test::openLabels(other, tmp.path(), "subset").table();
  const xbase::Table& t = areas.get("labels").table();
  ASSERT_EQ(t.recordCount(), 3u);
  EXPECT_EQ(t.get(1, "genus").str().substr(0, 7), "Already");
  for (uint32_t rec = 1; rec <= 2; ++rec) {
    EXPECT_EQ(t.isDeleted(rec + 1), copy.isDeleted(rec));
    for (size_t f = 0; f < t.fields().size(); ++f)
      EXPECT_EQ(t.get(rec + 1, static_cast<int>(f)), copy.get(rec, static_cast<int>(f)))
          << t.fields()[f].name;
  }
  // Record-number order this time: Quercus (with its habitat), then Acer (with its note).
  EXPECT_EQ(t.get(2, "habitat").str(), "Dry\r\nslopes");
  EXPECT_EQ(t.get(3, "note").str(), std::string(3000, 'n'));
  EXPECT_TRUE(areas.get("labels").check().empty());
}

}  // namespace
}  // namespace vx::interchange
