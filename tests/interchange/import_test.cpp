// The text import: line reading, header and value rules, the bad input it refuses or mends,
// and the round trip from the full export into an empty label file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/scripted_services.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange_util.h"
#include "xbase/table.h"

namespace vx::interchange {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

TEST(ImportRules, FLineReadPassesOverLineEnds) {
  std::istringstream in("\r\n\r\nfirst\r\nsecond\n\nthird\rfourth\n\r\n");
  std::vector<std::pair<std::string, uint64_t>> got;
  uint64_t line = 0;
  while (in.rdbuf()->sgetc() != EOF) {
    std::string l = FLineRead(in, &line);
    got.emplace_back(l, line);
  }
  const std::vector<std::pair<std::string, uint64_t>> want = {
      {"first", 3}, {"second", 4}, {"third", 6}, {"fourth", 7}, {"", 9}};
  EXPECT_EQ(got, want);
  std::istringstream noEnd("last line without end");
  EXPECT_EQ(FLineRead(noEnd), "last line without end");
  EXPECT_EQ(FLineRead(noEnd), "");
}

TEST(ImportRules, HeaderNamesAndValues) {
  EXPECT_EQ(SplitTabbed("a\tb\t"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(SplitTabbed("a\t\tb"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(SplitTabbed("a\t\t"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_TRUE(SplitTabbed("").empty());
  EXPECT_EQ(HeaderName("  \"Genus\"  "), "Genus");
  const std::pair<const char*, const char*> values[] = {
      {"  plain  ", "plain"},
      {"\"Big \"\"Tree\"\"\"", "Big \"Tree\""},
      {" \"quoted\" ", "quoted"},
      {"\"", "\""},
      {"\"\"", ""},
      {"half\" quoted\"", "half\" quoted\""},
  };
  for (const auto& [in, want] : values) EXPECT_EQ(ImportValueText(in), want) << in;
  EXPECT_EQ(ImportStatusText(7), "         7 records imported.           ");
  const std::pair<const char*, const char*> names[] = {
      {"catalogNumber", "catalogno"},       {"CATALOGNUMBER", "catalogno"},
      {"CATALOGNO", "CATALOGNO"},           {"genus", "genus"},
      {"catalogNumbers", "catalogNumbers"},
  };
  for (const auto& [in, want] : names) EXPECT_EQ(ImportFieldName(in), want) << in;
}

class Import : public ::testing::Test {
 protected:
  void SetUp() override { test::newLabelFile(areas, tmp.path(), "target"); }

  ImportResult run(const std::string& content) {
    const fs::path p = tmp / "in.txt";
    test::writeFile(p, content);
    return vximport(p.string(), "target", areas, ui.services());
  }
  const xbase::Table& labels() { return areas.get("labels").table(); }
  std::string text(uint32_t rec, const char* field) { return labels().get(rec, field).str(); }

  test::ScratchDir tmp;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
};

TEST_F(Import, OnlyFieldsOfTheLabelFileAreFilled) {
  ImportResult r = run("Genus\tSpecies\tNotes\r\nQuercus\talba\tx\r\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 1u);
  EXPECT_EQ(r.columnsMatched, 2u);
  EXPECT_EQ(r.ignoredColumns, std::vector<std::string>{"Notes"});
  ASSERT_EQ(labels().recordCount(), 1u);
  EXPECT_EQ(text(1, "genus"), padded("Quercus", 22));
  EXPECT_EQ(text(1, "species"), padded("alba", 22));
  EXPECT_EQ(text(1, "note"), "");
  EXPECT_EQ(text(1, "country"), std::string(30, ' '));
  EXPECT_FALSE(labels().isDeleted(1));
  EXPECT_EQ(ui.statusTexts, std::vector<std::string>{ImportStatusText(1)});
  EXPECT_TRUE(ui.messages.empty());
  // The orders took the record in.
  EXPECT_TRUE(areas.get("labels").check().empty());
}

// The catalogue number comes in under its field's name and under Darwin Core's term, from a
// sheet made for or from an archive; the other terms that are no field are ignored.
TEST_F(Import, CatalogueNumberUnderItsFieldNameOrTheDarwinCoreTerm) {
  ImportResult r =
      run("genus\tcatalogNumber\trecordNumber\r\n"
          "Quercus\tBRIT-VDB-0001234567\t12\r\n"
          "Acer\t  \"MO 3021\"  \t13\r\n"
          "Carex\tK000123456789012345678901\t14\r\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.columnsMatched, 2u);
  EXPECT_EQ(r.ignoredColumns, std::vector<std::string>{"recordNumber"});
  ASSERT_EQ(labels().recordCount(), 3u);
  EXPECT_EQ(text(1, "catalogno"), "BRIT-VDB-0001234567 ");
  EXPECT_EQ(text(2, "catalogno"), padded("MO 3021", 20));
  EXPECT_EQ(text(3, "catalogno"), "K0001234567890123456");  // cut at the field's width
  ImportResult again = run("CATALOGNO\tGENUS\r\nUS 00012345\tBetula\r\n");
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_EQ(text(4, "catalogno"), padded("US 00012345", 20));
  EXPECT_TRUE(areas.get("labels").check().empty());
}

// A field named by two columns takes the later value that is not empty, as if each column
// were stored in turn.
TEST_F(Import, AFieldNamedTwiceTakesTheLaterValueThatIsNotEmpty) {
  ImportResult r =
      run("genus\tGenus\tNote\tNOTE\r\n"
          "Quercus\tPinus\tfirst\tsecond\r\n"
          "Quercus\t\tfirst\t\r\n"
          "\tPinus\t\tsecond\r\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 3u);
  EXPECT_EQ(r.columnsMatched, 4u);
  EXPECT_TRUE(r.ignoredColumns.empty());
  ASSERT_EQ(labels().recordCount(), 3u);
  EXPECT_EQ(text(1, "genus"), padded("Pinus", 22));
  EXPECT_EQ(text(1, "note"), "second");
  EXPECT_EQ(text(2, "genus"), padded("Quercus", 22));
  EXPECT_EQ(text(2, "note"), "first");
  EXPECT_EQ(text(3, "genus"), padded("Pinus", 22));
  EXPECT_EQ(text(3, "note"), "second");
}

TEST_F(Import, ValuesByFieldType) {
  const struct {
    const char* value;
    bool cultcode;
  } logicals[] = {{"Yes", true},  {"Y", true},  {"TRUE", true}, {"T", true},
                  {"yes", false}, {"y", false}, {"1", false},   {"F", false}};
  std::string file = "cultcode\tsheets\tgeouncert\tgenus\r\n";
  for (const auto& l : logicals) file += std::string(l.value) + "\t12abc\t\t\"Big \"\"Tree\"\"\"\r\n";
  ImportResult r = run(file);
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(labels().recordCount(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(logicals[i].value);
    EXPECT_EQ(labels().get(i + 1, "cultcode").logical(), logicals[i].cultcode);
    EXPECT_EQ(labels().get(i + 1, "sheets").num(), 12);
    // An empty value leaves the field blank.
    EXPECT_EQ(labels().record(i + 1).raw(labels().fieldIndex("geouncert")), "    ");
    EXPECT_EQ(text(i + 1, "genus"), padded("Big \"Tree\"", 22));
  }
}

TEST_F(Import, LineEndsEmptyLinesAndShortOrLongLines) {
  // CR LF, bare LF, bare CR, empty lines and a line of blanks and TABs read alike; extra
  // values are ignored, missing ones leave fields blank; the last line has no line end.
  ImportResult r =
      run("\r\n\ngenus\tspecies\r\n\r\nAcer\trubrum\textra\tmore\n \t \t\n"
          "Betula\r\rCarya\tovata");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 3u);
  EXPECT_EQ(r.skipped, 1u);
  ASSERT_EQ(labels().recordCount(), 3u);
  EXPECT_EQ(text(1, "genus"), padded("Acer", 22));
  EXPECT_EQ(text(1, "species"), padded("rubrum", 22));
  EXPECT_EQ(text(2, "genus"), padded("Betula", 22));
  EXPECT_EQ(text(2, "species"), std::string(22, ' '));
  EXPECT_EQ(text(3, "genus"), padded("Carya", 22));
  EXPECT_EQ(text(3, "species"), padded("ovata", 22));
  // Empty lines at the end, as a spreadsheet leaves them, are passed over like the others:
  // only the line of blanks and TABs counts as skipped.
  ImportResult t = run("genus\r\nDrosera\r\n \t\r\n\r\n\r\n");
  ASSERT_TRUE(t.ok) << t.message;
  EXPECT_EQ(t.appended, 1u);
  EXPECT_EQ(t.skipped, 1u);
}

TEST_F(Import, LongValuesAreCutToTheFieldButMemosKeepThem) {
  const std::string longText(5000, 'x');
  ImportResult r = run("genus\tlocality\r\n" + longText + "\t" + longText + "\r\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(text(1, "genus"), std::string(22, 'x'));
  EXPECT_EQ(text(1, "locality"), longText);
}

TEST_F(Import, AHeaderThatNamesNoFieldStillAppendsOneBlankRecordPerLine) {
  ImportResult r = run("Name\tPlace\r\nQuercus\tOhio\r\nAcer\tMaine\r\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.columnsMatched, 0u);
  EXPECT_EQ(r.appended, 2u);
  EXPECT_EQ(text(2, "genus"), std::string(22, ' '));
}

TEST_F(Import, FilesThatAreNotTextOrHoldValuesThatDoNotFitChangeNothing) {
  test::appendRecord(areas.get("labels"), {{"genus", Value("Existing")}});
  const struct {
    const char* what;
    std::string content;
    const char* says;
  } cases[] = {
      {"a NUL byte", std::string("genus\r\nAcer\r\nBet\0ula\r\n", 22), "line 3 holds a NUL byte"},
      {"UTF-16 text", std::string("\xFF\xFEg\0e\0n\0u\0s\0", 12), "UTF-16"},
      {"UTF-16 without its mark", std::string("g\0e\0n\0u\0s\0\r\0\n\0", 14), "NUL"},
      {"a number too wide", "genus\tsheets\r\nAcer\t2\r\nBetula\t150\r\n", "line 3: the number 150"},
      {"a character 1252 lacks",
       "\xEF\xBB\xBFgenus\r\nAcer\r\n\xC4\x80"
       "bies\r\n",
       "\xC4\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data::ScriptedServices ui;
    const fs::path p = tmp / "bad.txt";
    test::writeFile(p, c.content);
    ImportResult r = vximport(p.string(), "target", areas, ui.services());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.appended, 0u);
    EXPECT_EQ(labels().recordCount(), 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(c.says), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Nothing was appended"), std::string::npos);
    EXPECT_EQ(ui.messages[0].icon, data::Icon::Error);
    EXPECT_TRUE(ui.statusTexts.empty());
  }
}

TEST_F(Import, ControlCharactersBecomeBlanksAndUtf8IsConverted) {
  ImportResult r =
      run("genus\tspecies\r\nAc\x01"
          "er\tru\x0B"
          "brum\x1A");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.controlCharacters, 3u);
  EXPECT_EQ(text(1, "genus"), padded("Ac er", 22));
  EXPECT_EQ(text(1, "species"), padded("ru brum", 22));

  ImportResult u = run("\xEF\xBB\xBFgenus\thabitat\r\nAcer\tBosque h\xC3\xBAmedo \xE2\x82\xAC\r\n");
  ASSERT_TRUE(u.ok) << u.message;
  EXPECT_EQ(u.columnsMatched, 2u);  // the mark does not spoil the first name
  EXPECT_EQ(text(2, "genus"), padded("Acer", 22));
  EXPECT_EQ(text(2, "habitat"), "Bosque h\xFAmedo \x80");
}

TEST_F(Import, AMissingFileIsTold) {
  ImportResult r = vximport((tmp / "nowhere.txt").string(), "target", areas, ui.services());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Tab delimited file could not be found!");
  EXPECT_EQ(ui.messages[0].icon, data::Icon::Error);
  EXPECT_EQ(labels().recordCount(), 0u);
}

// All or nothing: a record refused half-way (a candidate key taken by a record of the same
// run) leaves the label file as it was, its index included.
TEST_F(Import, AFailureHalfWayAppendsNothing) {
  xbase::OrderDef unique;
  unique.name = "onegenus";
  unique.keyExpr = "UPPER(genus)";
  unique.candidate = true;
  areas.get("labels").buildOrder(unique);
  ImportResult r = run("genus\r\nAcer\r\nBetula\r\nacer\r\nCarya\r\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.appended, 0u);
  EXPECT_EQ(labels().recordCount(), 0u);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("line 4"), std::string::npos) << ui.messages[0].text;
  EXPECT_NE(ui.messages[0].text.find("Nothing was appended"), std::string::npos) << ui.messages[0].text;
  EXPECT_TRUE(areas.get("labels").check().empty());
  // The same file without the clash goes in whole afterwards.
  ImportResult again = run("genus\r\nAcer\r\nBetula\r\nCarya\r\n");
  EXPECT_TRUE(again.ok) << again.message;
  EXPECT_EQ(labels().recordCount(), 3u);
  EXPECT_TRUE(areas.get("labels").check().empty());
}

TEST_F(Import, LabelFileWithOtherFieldsIsMatchedByName) {
  auto other = xbase::WorkArea::create(tmp / "other.vxw", "other",
                                       {{"GENUS", 'C', 40, 0},
                                        {"sheets", 'C', 5, 0},
                                        {"extra", 'C', 10, 0},
                                        {"locality", 'M', 4, 0},
                                        {"cultcode", 'L', 1, 0}});
  other->table().append({{0, Value(std::string(30, 'g'))},
                         {1, Value("3")},
                         {2, Value("dropped")},
                         {3, Value("A memo")},
                         {4, Value(true)}});
  other->table().append({{0, Value("Gone")}});
  other->table().setDeleted(2, true);
  other.reset();
  ImportResult r = ImportLabelFile((tmp / "other.vxw").string(), areas, ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 2u);
  EXPECT_EQ(r.columnsMatched, 4u);
  EXPECT_EQ(r.ignoredColumns, std::vector<std::string>{"EXTRA"});
  EXPECT_EQ(text(1, "genus"), std::string(22, 'g'));
  EXPECT_EQ(labels().get(1, "sheets").num(), 3);
  EXPECT_EQ(text(1, "locality"), "A memo");
  EXPECT_TRUE(labels().get(1, "cultcode").logical());
  EXPECT_EQ(text(1, "species"), std::string(22, ' '));
  // Marked deleted there, marked deleted here: nothing the user has not purged is lost.
  EXPECT_FALSE(labels().isDeleted(1));
  EXPECT_TRUE(labels().isDeleted(2));

  // A file that is no table, and one whose memo cannot be read, change nothing.
  test::writeFile(tmp / "junk.vxw", "not a table at all");
  data::ScriptedServices ui2;
  EXPECT_FALSE(ImportLabelFile((tmp / "junk.vxw").string(), areas, ui2.services()).ok);
  ASSERT_EQ(ui2.messages.size(), 1u);
  EXPECT_NE(ui2.messages[0].text.find("junk.vxw"), std::string::npos) << ui2.messages[0].text;
  fs::remove(tmp / "other.fpt");
  data::ScriptedServices ui3;
  EXPECT_FALSE(ImportLabelFile((tmp / "other.vxw").string(), areas, ui3.services()).ok);
  EXPECT_EQ(ui3.messages.size(), 1u);
  EXPECT_EQ(labels().recordCount(), 2u);
}

// Every record of a label file is checked before the first is appended: a number too wide for
// its field in the last record, or a memo there that cannot be read, refuses the whole file and
// the label file keeps every byte.
TEST_F(Import, ALabelFileWithARecordThatCannotGoInChangesNothing) {
  test::appendRecord(areas.get("labels"), {{"genus", Value("Existing")}});
  const struct {
    const char* what;
    const char* sheets;
    bool badMemo;
    const char* says;
  } cases[] = {
      {"a number too wide", "150", false, "record 40: the number 150 does not fit the field SHEETS"},
      {"a memo that cannot be read", "3", true, "other.fpt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path other = tmp / "other.vxw";
    {
      auto wa = xbase::WorkArea::create(
          other, "other", {{"genus", 'C', 40, 0}, {"sheets", 'C', 5, 0}, {"locality", 'M', 4, 0}});
      for (int i = 1; i <= 40; ++i)
        wa->table().append({{0, Value("Genus " + std::to_string(i))},
                            {1, Value(i == 40 ? c.sheets : "2")},
                            {2, Value("Locality " + std::to_string(i))}});
    }
    if (c.badMemo) {
      // The last record's memo names a block far past the end of the memo file.
      std::string bytes = test::readFile(other);
      const auto t = xbase::Table::open(other, /*readOnly=*/true);
      const size_t at = t->info().headerLength + 39 * size_t{t->info().recordLength} +
                        static_cast<size_t>(t->fields()[2].offset);
      bytes.replace(at, 4, "\xF0\xFF\xFF\x0F");
      test::writeFile(other, bytes);
    }
    const std::string vxw = test::readFile(tmp / "target.vxw"), fpt = test::readFile(tmp / "target.fpt"),
                      cdx = test::readFile(tmp / "target.cdx");
    data::ScriptedServices refused;
    const ImportResult r = ImportLabelFile(other.string(), areas, refused.services());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.appended, 0u);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_NE(refused.messages[0].text.find("cannot be imported"), std::string::npos)
        << refused.messages[0].text;
    EXPECT_NE(refused.messages[0].text.find(c.says), std::string::npos) << refused.messages[0].text;
    EXPECT_EQ(labels().recordCount(), 1u);
    EXPECT_TRUE(test::readFile(tmp / "target.vxw") == vxw);
    EXPECT_TRUE(test::readFile(tmp / "target.fpt") == fpt);
    EXPECT_TRUE(test::readFile(tmp / "target.cdx") == cdx);
    fs::remove(other);
    fs::remove(tmp / "other.fpt");
    fs::remove(tmp / "other.cdx");
  }
}

// A number fits its field when it is written in the field's width with its decimals, a minus
// sign and the rounding counted: on either side of each edge, for both numeric label fields.
TEST_F(Import, NumbersAtTheEdgeOfTheirFieldsWidth) {
  const struct {
    const char* field;  // sheets N(2), geouncert N(4)
    const char* value;
    bool fits;
  } cases[] = {
      {"sheets", "8.9", true},        {"sheets", "9.4", true},        {"sheets", "99.4", true},
      {"sheets", "99.5", false},      {"sheets", "-8.6", true},       {"sheets", "-9.4", true},
      {"sheets", "-9.5", false},      {"sheets", "-10", false},       {"geouncert", "998.9", true},
      {"geouncert", "9999.4", true},  {"geouncert", "9999.5", false}, {"geouncert", "-999.4", true},
      {"geouncert", "-999.5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    data::ScriptedServices told;
    const fs::path p = tmp / "in.txt";
    test::writeFile(p, std::string("genus\t") + c.field + "\r\nAcer\t" + c.value + "\r\n");
    const uint32_t before = labels().recordCount();
    const ImportResult r = vximport(p.string(), "target", areas, told.services());
    EXPECT_EQ(r.ok, c.fits) << r.message;
    EXPECT_EQ(labels().recordCount(), before + (c.fits ? 1 : 0));
    if (!c.fits) {
      EXPECT_NE(r.message.find("does not fit the field"), std::string::npos) << r.message;
    }
  }
}

// Records of every kind of content the entry pages let through: 1252 letters, quotes, blanks,
// TABs and line breaks in memos, numbers, yes/no values.
class RoundTrip : public Import {};

TEST_F(RoundTrip, FullExportImportedIntoAnEmptyLabelFileGivesEveryValueBack) {
  xbase::WorkArea& source = test::newLabelFile(areas, tmp.path(), "source");
  const xbase::Table& st = source.table();
  std::mt19937 rng(20191024);
  const std::string letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-'()[]/&%#"
      "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xFC\xB0\xB1\xE7\x80\x93\x96";
  auto word = [&](size_t maxLen) {
    std::string s;
    const size_t n = rng() % (maxLen + 1);
    for (size_t i = 0; i < n; ++i) s += letters[rng() % letters.size()];
    return s;
  };
  const uint32_t kRecords = 60;
  for (uint32_t i = 0; i < kRecords; ++i) {
    std::vector<std::pair<int, Value>> values;
    for (size_t f = 0; f < st.fields().size(); ++f) {
      const xbase::FieldDef& d = st.fields()[f];
      const int fi = static_cast<int>(f);
      Value v;
      switch (d.type) {
        case 'C': v = Value(word(static_cast<size_t>(d.length))); break;
        case 'N': v = Value(static_cast<int>(rng() % (d.length == 2 ? 99 : 9999))); break;
        case 'L': v = Value(rng() % 2 == 0); break;
        case 'M': v = Value(word(40) + "\r\n" + word(40) + "\t" + word(300) + "\n  " + word(20)); break;
        default: break;
      }
      if (!v.isNull()) values.emplace_back(fi, std::move(v));
    }
    source.table().append(values);
  }
  // Values the format has to take care of: quotes at both ends, a TAB in a character field.
  source.table().set(1, "species", Value("\"quoted\""));
  source.table().set(2, "genus", Value("Acer\tx"));
  source.table().set(3, "habitat", Value("\"A quoted memo\" \"\""));
  source.table().setDeleted(4, true);

  const std::string txt = (tmp / "full.txt").string();
  ASSERT_TRUE(vxexport_txt(txt, {}, false, areas, ui.services()).ok);
  areas.close("labels");
  xbase::WorkArea& target = test::newLabelFile(areas, tmp.path(), "back");
  ImportResult r = vximport(txt, "back", areas, ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, kRecords);
  EXPECT_EQ(r.columnsMatched, 57u);
  EXPECT_EQ(r.ignoredColumns, std::vector<std::string>{"FAMILY"});

  xbase::WorkAreas sourceAreas;
  const xbase::Table& from = test::openLabels(sourceAreas, tmp.path(), "source").table();
  const xbase::Table& to = target.table();
  ASSERT_EQ(to.recordCount(), kRecords);
  // What the export writes of a text: StripFormats, TABs as blanks; the import trims.
  auto flattened = [](const std::string& s) {
    std::string t = StripFormats(s);
    for (char& c : t)
      if (c == '\t') c = ' ';
    const size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
  };
  for (uint32_t rec = 1; rec <= kRecords; ++rec) {
    for (size_t f = 0; f < from.fields().size(); ++f) {
      const xbase::FieldDef& d = from.fields()[f];
      const Value a = from.get(rec, static_cast<int>(f)), b = to.get(rec, static_cast<int>(f));
      SCOPED_TRACE("record " + std::to_string(rec) + " field " + d.name);
      if (d.type == 'C') EXPECT_EQ(b.str(), padded(flattened(a.str()), static_cast<size_t>(d.length)));
      else if (d.type == 'M') EXPECT_EQ(b.str(), flattened(a.str()));
      else EXPECT_EQ(b, a);
    }
    EXPECT_FALSE(to.isDeleted(rec));  // records read from text are never marked deleted
  }
  EXPECT_EQ(to.get(1, "species").str(), padded("\"quoted\"", 22));
  EXPECT_EQ(to.get(2, "genus").str(), padded("Acer x", 22));
  EXPECT_EQ(to.get(3, "habitat").str(), "\"A quoted memo\" \"\"");
}

}  // namespace
}  // namespace vx::interchange

namespace vx::interchange {
namespace {

// Every character Windows-1252 has (but the style markers, which the export removes) through
// a UTF-8 export and back, read once by its byte order mark and once, without the mark, by
// the encoding chosen.
TEST_F(RoundTrip, Utf8ExportAndImportKeepEveryWindows1252Character) {
  std::string all;
  for (int c = 0x21; c <= 0xFF; ++c) {  // a blank at either end would be trimmed
    if (c == '~' || c == '^' || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
      continue;
    all.push_back(static_cast<char>(c));
  }
  const std::string word = "Z\xE9\xF1\xFC\x9A\x8A\x80";  // ZéñüšŠ€ in a character field
  xbase::WorkArea& source = test::newLabelFile(areas, tmp.path(), "source");
  test::appendRecord(source, {{"note", Value(all)}, {"genus", Value(word)}, {"sheets", Value(3)}});

  const std::string txt = (tmp / "utf8.txt").string();
  ASSERT_TRUE(vxexport_txt(txt, {}, false, areas, ui.services(), TextEncoding::Utf8).ok);
  const std::string bytes = test::readFile(txt);
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("Z\xC3\xA9\xC3\xB1\xC3\xBC\xC5\xA1\xC5\xA0\xE2\x82\xAC"), std::string::npos);
  EXPECT_EQ(bytes.find("\xE9\xF1"), std::string::npos);  // no 1252 byte left
  areas.close("labels");

  test::writeFile(tmp / "nobom.txt", bytes.substr(3));
  struct Case {
    const char* file;
    TextEncoding chosen;
  };
  for (const Case& c : {Case{"utf8.txt", TextEncoding::Windows1252}, Case{"nobom.txt", TextEncoding::Utf8}}) {
    SCOPED_TRACE(c.file);
    xbase::WorkAreas back;
    const std::string name = std::string("back_") + (c.chosen == TextEncoding::Utf8 ? "u" : "w");
    xbase::WorkArea& target = test::newLabelFile(back, tmp.path(), name);
    ImportResult r = vximport((tmp / c.file).string(), name, back, ui.services(), c.chosen);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(target.recordCount(), 1u);
    EXPECT_EQ(target.table().get(1, "note").str(), all);
    EXPECT_EQ(target.table().get(1, "genus").str(), padded(word, 22));
    EXPECT_EQ(target.table().get(1, "sheets").num(), 3);
  }
  // Read as 1252 without its mark, the same file would be mojibake: the choice matters.
  xbase::WorkAreas wrong;
  xbase::WorkArea& target = test::newLabelFile(wrong, tmp.path(), "wrong");
  ASSERT_TRUE(vximport((tmp / "nobom.txt").string(), "wrong", wrong, ui.services()).ok);
  EXPECT_NE(target.table().get(1, "genus").str(), padded(word, 22));
}

}  // namespace
}  // namespace vx::interchange
