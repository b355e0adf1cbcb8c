// The installed tables, the sample label file and the "richtext_file" report definition, as
// the build writes them from pdata/ (tools/mkpdata), read back with our engine; and the
// generator's own pieces (CSV reader, transliteration, value checks) on small inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "mkpdata/build.h"
#include "mkpdata/csv.h"
#include "mkpdata/layouts.h"
#include "mkpdata/translit.h"
#include "print/print_run.h"
#include "print/report_data.h"
#include "print/report_layout.h"
#include "print/report_model.h"
#include "support/test_support.h"
#include "xbase/cp1252.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using vx::xbase::Table;

namespace {

// kStage is where the build puts its output, and kPdataSrc holds the CSV sources it is compared
// with.
const fs::path kStage = fs::path(VX_BINARY_DIR) / "stage";
const fs::path kPdataSrc = fs::path(VX_SOURCE_DIR) / "pdata";

// Drops blanks at both ends. The early return covers empty and all-blank text, for which substr
// would be given npos and throw. For "  15 " b is 2 and the last non-blank is 3, so two characters
// are taken.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A missing file is recorded as a failure and gives null, so callers must assert on the pointer
// before using it. ADD_FAILURE is used because gtest's fatal assertions return without a value and
// do not compile in a function that returns one.
std::unique_ptr<Table> openStaged(const std::string& dir, const std::string& file) {
  const fs::path p = kStage / dir / file;
  if (!fs::exists(p)) {
    ADD_FAILURE() << p << " is missing: build the vx_pdata target (the default build does)";
    return nullptr;
  }
  return Table::open(p, true);
}

// Hides the padding at both ends, so a test that cares about exact blanks reads the field
// directly.
std::string text(const Table& t, uint32_t rec, const char* field) { return trim(t.get(rec, field).str()); }

double num(const Table& t, uint32_t rec, const char* field) { return t.get(rec, field).num(); }

// Decimals are not part of the comparison, just name, type and width.
struct FieldExpect {
  const char* name;
  char type;
  int length;
};

// Every field whose type and width the table definitions fix, above all those that the
// opening migrates: a shipped table must already be in that form.
struct TableExpect {
  const char* file;
  std::vector<FieldExpect> fields;
};

// Built once, on the first call. Fields are looked up by name later, so neither their order here
// nor further fields in a table matter.
const std::vector<TableExpect>& fixedFields() {
  static const std::vector<TableExpect> t = {
      {"vxtaxa.dbf",
       {{"famcode", 'C', 4},
        {"genus", 'C', 22},
        {"species", 'C', 22},
        {"infra1", 'C', 50},
        {"infra2", 'C', 22},
        {"note", 'M', 4}}},
      {"vxgenera.dbf", {{"genus", 'C', 22}, {"famapg", 'C', 4}}},
      {"vxfamily.dbf", {{"famcode", 'C', 4}, {"famstd", 'C', 4}, {"apgorder", 'C', 25}}},
      {"vxcountry.dbf", {{"country", 'C', 30}, {"statefmt", 'C', 25}, {"countyfmt", 'C', 25}}},
      {"vxregions.dbf",
       {{"iso2let", 'C', 2}, {"country", 'C', 30}, {"statename", 'C', 45}, {"countyname", 'C', 45}}},
      {"vxprtconfig.dbf",
       {{"repo_type", 'C', 1},  {"ffontsize", 'N', 2}, {"taxfontsty", 'C', 1},  {"epifontsty", 'C', 1},
        {"sciwrap", 'C', 1},    {"prtcommon", 'L', 1}, {"cnumprefix", 'C', 10}, {"cnumnone", 'C', 10},
        {"nfontsize", 'N', 2},  {"nspbefore", 'N', 3}, {"collrstyle", 'C', 1},  {"ancestpos", 'C', 1},
        {"geouncpfx", 'C', 20}, {"projalign", 'C', 1}, {"projfsize", 'N', 2},   {"projstyle", 'C', 1},
        {"projpos", 'C', 1},    {"projspbef", 'N', 3}, {"projspaft", 'N', 3},   {"projseplaw", 'N', 2},
        {"projseplbw", 'N', 2}}},
      {"vxheadings.dbf", {{"fontsize", 'N', 2}, {"spaceafter", 'N', 3}, {"shading", 'N', 4}}},
      {"vxtitles.dbf", {{"spacebefor", 'N', 3}, {"spaceafter", 'N', 3}}},
      {"VXFootingsPr.dbf", {{"seplinewn", 'N', 2}, {"seplinesp", 'N', 2}, {"spaceafter", 'N', 3}}},
      {"VXFootingsIn.dbf", {{"seplinewn", 'N', 2}, {"seplinesp", 'N', 2}}},
  };
  return t;
}

}  // namespace

// --- What the build staged. ---

TEST(InstalledTables, EveryTableHoldsEveryRowOfItsSourceInTheFixedLayout) {
  for (const auto& layout : vx::mkpdata::installedTables()) {
    SCOPED_TRACE(layout.file);
    auto t = openStaged("pdata", layout.file);
    ASSERT_TRUE(t);
    const auto csv = vx::mkpdata::readCsvFile((kPdataSrc / layout.source).string());
    // Equal counts catch a source row that was dropped or written twice.
    EXPECT_EQ(t->recordCount(), csv.rows.size());
    // The code page mark in a DBF header; 0x03 stands for Windows 1252, the encoding that the text
    // checks below assume.
    EXPECT_EQ(t->info().codePage, 0x03);
    ASSERT_EQ(t->fields().size(), layout.fields.size());
  }
  for (const auto& expect : fixedFields()) {
    SCOPED_TRACE(expect.file);
    auto t = openStaged("pdata", expect.file);
    ASSERT_TRUE(t);
    for (const auto& f : expect.fields) {
      const int i = t->fieldIndex(f.name);
      // A negative index means that the field is absent, so this must end the test before the
      // index is used.
      ASSERT_GE(i, 0) << f.name;
      EXPECT_EQ(t->fields()[i].type, f.type) << f.name;
      EXPECT_EQ(t->fields()[i].length, f.length) << f.name;
    }
  }
  // The program builds the orders itself and makes the template table from the label file.
  for (const auto& e : fs::directory_iterator(kStage / "pdata")) {
    std::string ext = e.path().extension().string();
    // The extension is lowered first, since on a case-sensitive file system .CDX would otherwise
    // slip past the comparison.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    EXPECT_NE(ext, ".cdx") << e.path();
  }
  EXPECT_FALSE(fs::exists(kStage / "pdata" / "templabels.dbf"));
  EXPECT_TRUE(fs::exists(kStage / "pdata" / "PROVENANCE.md"));
  EXPECT_TRUE(fs::exists(kStage / "pdata" / "THIRD_PARTY_NOTICES.md"));
}

TEST(InstalledTables, FamilyCodesAreUniqueAndEveryGenusAndTaxonPointsToOne) {
  auto fam = openStaged("pdata", "vxfamily.dbf");
  auto gen = openStaged("pdata", "vxgenera.dbf");
  auto taxa = openStaged("pdata", "vxtaxa.dbf");
  ASSERT_TRUE(fam && gen && taxa);
  std::set<std::string> codes;
  for (uint32_t r = 1; r <= fam->recordCount(); ++r) {
    const std::string code = text(*fam, r, "famcode");
    ASSERT_FALSE(code.empty()) << "record " << r;
    // insert reports false in second for a code already seen. Upper-casing first makes codes that
    // differ only in letter case count as duplicates.
    EXPECT_TRUE(codes.insert(vx::xbase::cp1252::upper(code)).second) << code;
    // The code is the standard number followed by its second sort part.
    EXPECT_EQ(code, text(*fam, r, "famstd") + text(*fam, r, "famcol")) << "record " << r;
  }
  EXPECT_GT(codes.size(), 700u);
  // A sample of the forms a code can take: plain digits, digits followed by an asterisk or a
  // letter, and a leading letter.
  for (const char* c : {"153", "403", "403*", "103*", "240Q", "P53", "G07"}) EXPECT_TRUE(codes.count(c)) << c;

  // A fatal assertion, because a bad family table would otherwise report a failure for each of
  // more than 20000 genera. The codes in the set are upper-cased and the ones looked up here are
  // not, so the tables must hold them in upper case.
  for (uint32_t r = 1; r <= gen->recordCount(); ++r)
    ASSERT_TRUE(codes.count(text(*gen, r, "famapg")))
        << text(*gen, r, "genus") << " " << text(*gen, r, "famapg");
  for (uint32_t r = 1; r <= taxa->recordCount(); ++r)
    ASSERT_TRUE(codes.count(text(*taxa, r, "famcode"))) << text(*taxa, r, "genus");
  // Lower bounds, so the lists can grow without an edit here, while a build that loses much of a
  // list still fails.
  EXPECT_GT(gen->recordCount(), 20000u);
  EXPECT_GT(taxa->recordCount(), 5000u);
}

TEST(InstalledTables, TaxaHoldBothListsEachNameOnceWithCommonNamesInTheNote) {
  auto taxa = openStaged("pdata", "vxtaxa.dbf");
  ASSERT_TRUE(taxa);
  std::set<std::string> names;
  std::map<std::string, uint32_t> at;
  for (uint32_t r = 1; r <= taxa->recordCount(); ++r) {
    // The bars keep the four parts apart. A plain species has empty rank and epithet, so it reads
    // "QUERCUS|ALBA||".
    const std::string name =
        vx::xbase::cp1252::upper(text(*taxa, r, "genus") + "|" + text(*taxa, r, "species") + "|" +
                                 text(*taxa, r, "rank1") + "|" + text(*taxa, r, "infra1"));
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    // Remembers the record number, so the cases below can find their row by name in a table whose
    // order they do not assume.
    at[name] = r;
  }
  EXPECT_GT(taxa->recordCount(), 37000u);
  // A USDA name with its common name in the note's tag; a name both lists hold, once, with the
  // Taiwan row's author and the USDA common name.
  struct Case {
    const char* name;
    const char* spmodif;
    const char* authority;
    const char* note;
  };
  // The escapes are 1252 bytes, as the table stores them: D7 is the multiplication sign of a
  // hybrid and E9 the accented e.
  for (const Case& c :
       {Case{"QUERCUS|ALBA||", "", "L.", "|CN|white oak"},
        Case{"ABELIA|GRANDIFLORA||", "\xD7", "(Rovelli ex Andr\xE9) Rehder", "|CN|glossy abelia"},
        Case{"ABELMOSCHUS|ESCULENTUS||", "", "(L.) Moench", "|CN|okra"}}) {
    // Checked first, because indexing the map with an absent name would insert it with record 0.
    ASSERT_TRUE(at.count(c.name)) << c.name;
    const uint32_t r = at[c.name];
    EXPECT_EQ(text(*taxa, r, "spmodif"), c.spmodif) << c.name;
    EXPECT_EQ(text(*taxa, r, "authority"), c.authority) << c.name;
    // Read without trimming: the memo must hold the tag and the common name and nothing more.
    EXPECT_EQ(taxa->get(r, "note").str(), c.note) << c.name;
  }
}

TEST(InstalledTables, MostSampleSpeciesAreInTheTaxaList) {
  auto taxa = openStaged("pdata", "vxtaxa.dbf");
  auto sample = openStaged("data", "sample.vxw");
  ASSERT_TRUE(taxa && sample);
  // The first set takes each row's genus and species, infraspecific rows included; the second
  // takes just the rows without a rank. A species known only through a variety is therefore in the
  // first set alone.
  std::set<std::string> species, speciesRows;
  for (uint32_t r = 1; r <= taxa->recordCount(); ++r) {
    const std::string gs =
        vx::xbase::cp1252::upper(text(*taxa, r, "genus") + " " + text(*taxa, r, "species"));
    species.insert(gs);
    if (text(*taxa, r, "rank1").empty()) speciesRows.insert(gs);
  }
  int withSpecies = 0, found = 0, foundAsSpecies = 0;
  for (uint32_t r = 1; r <= sample->recordCount(); ++r) {
    // Records identified to genus only are left out of the total as well as of the hits.
    if (text(*sample, r, "species").empty()) continue;
    ++withSpecies;
    const std::string gs =
        vx::xbase::cp1252::upper(text(*sample, r, "genus") + " " + text(*sample, r, "species"));
    found += species.count(gs) ? 1 : 0;
    foundAsSpecies += speciesRows.count(gs) ? 1 : 0;
  }
  // Exact figures, unlike the lower bounds elsewhere: adding a sample record or a matching taxon
  // changes them, and they must then be updated here.
  EXPECT_EQ(withSpecies, 36);
  // 27 have a row of their own; Abelia chinensis is listed only as its variety, which the
  // entry pages' mark (a name beginning with the genus and species) counts as found.
  EXPECT_EQ(foundAsSpecies, 27);
  EXPECT_EQ(found, 28);
}

TEST(InstalledTables, CountriesCarryTheirDivisionFormatsAndAreUniqueIgnoringCase) {
  auto t = openStaged("pdata", "vxcountry.dbf");
  ASSERT_TRUE(t);
  std::map<std::string, uint32_t> byName;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    const std::string key = vx::xbase::cp1252::upper(text(*t, r, "country"));
    // emplace keeps the first record of a name and reports a later one as a duplicate. This has to
    // hold because the opening builds a unique order on the upper-cased country.
    EXPECT_TRUE(byName.emplace(key, r).second) << key << " twice (the country order is unique)";
  }
  ASSERT_TRUE(byName.count("MEXICO"));
  // The record number is taken once its presence has been asserted, since operator[] would
  // otherwise add the name with 0.
  const uint32_t mx = byName["MEXICO"];
  EXPECT_EQ(text(*t, mx, "statefmt"), "Edo. *");
  EXPECT_EQ(text(*t, mx, "countyfmt"), "Mpio. *");
  // The division name is in English, although the print formats beside it are Spanish
  // abbreviations.
  EXPECT_EQ(text(*t, mx, "statediv"), "State");
  // The entry page turns US, USA and the like into exactly this name.
  ASSERT_TRUE(byName.count("UNITED STATES"));
  EXPECT_EQ(text(*t, byName["UNITED STATES"], "countydiv"), "County");
  EXPECT_GT(t->recordCount(), 240u);
}

TEST(InstalledTables, RegionsAreWindows1252WithNamesTransliteratedNotMangled) {
  auto t = openStaged("pdata", "vxregions.dbf");
  ASSERT_TRUE(t);
  std::set<std::string> combos;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    const std::string country = text(*t, r, "country");
    const std::string state = text(*t, r, "statename");
    const std::string county = text(*t, r, "countyname");
    // Pointers let the one set of checks run over the three strings without copying them.
    for (const std::string* s : {&country, &state, &county}) {
      // No replacement marks, and only bytes that 1252 defines.
      ASSERT_EQ(s->find('?'), std::string::npos) << *s;
      // unsigned char matters: where plain char is signed, a byte such as F3 would be negative and
      // fail the test against 0x20.
      for (unsigned char c : *s)
        ASSERT_TRUE(c >= 0x20 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) << *s;
    }
    // An empty county leaves the closing bar in place, so a row for a state alone is looked up as
    // "Poland|Dolnoslaskie|".
    combos.insert(country + "|" + state + "|" + county);
  }
  // Dolnośląskie and Łódzkie (Poland; ó is a 1252 letter), Bălți (Moldova), Ağcabədi
  // (Azerbaijan).
  for (const char* c : {"Poland|Dolnoslaskie|",
                        "Poland|L\xF3"
                        "dzkie|",
                        "Moldova|Balti|", "Azerbaijan|Agcabedi|"})
    EXPECT_TRUE(combos.count(c)) << c;
  // Names that 1252 holds stay as they are.
  EXPECT_TRUE(combos.count(vx::xbase::cp1252::fromUtf8("Mexico|Oaxaca|Ixtlán de Juárez").value()));
  EXPECT_TRUE(combos.count("United States|Ohio|Franklin"));
  EXPECT_TRUE(combos.count("United States|Louisiana|St. Martin"));
}

TEST(InstalledTables, PrintConfigurationOneIsTheWorkedExampleThroughTheRtfFile) {
  auto t = openStaged("pdata", "vxprtconfig.dbf");
  ASSERT_TRUE(t);
  ASSERT_GE(t->recordCount(), 2u);
  // Expected values are compared after trimming, so the empty one for collprefix stands for a
  // blank field.
  const std::vector<std::pair<const char*, const char*>> texts = {{"report", "richtext_file"},
                                                                  {"repo_type", "T"},
                                                                  {"fampos", "A"},
                                                                  {"famalign", "L"},
                                                                  {"epifontsty", "I"},
                                                                  {"sciwrap", "1"},
                                                                  {"detprefix", "det."},
                                                                  {"ancestpos", "C"},
                                                                  {"collprefix", ""},
                                                                  {"withprefix", "with"},
                                                                  {"cnumprefix", "#"},
                                                                  {"cnumnone", "[s.n.]"},
                                                                  {"collrstyle", "N"},
                                                                  {"comprefix", "Common name:"},
                                                                  {"photos", "photographs"},
                                                                  {"addmater", "Additional material:"},
                                                                  {"addseparat", ","},
                                                                  {"projpos", "C"},
                                                                  {"taxfontsty", "I"}};
  // The field name goes into the failure text, because one line checks the whole list.
  for (const auto& [field, value] : texts) EXPECT_EQ(text(*t, 1, field), value) << field;
  EXPECT_EQ(num(*t, 1, "ffontsize"), 10);
  EXPECT_EQ(num(*t, 1, "nfontsize"), 10);
  EXPECT_EQ(num(*t, 1, "projfsize"), 10);
  EXPECT_TRUE(t->get(1, "prtcommon").logical());
  // Every configuration prints through a report definition that is installed.
  for (uint32_t r = 1; r <= t->recordCount(); ++r)
    EXPECT_TRUE(fs::exists(kStage / "print" / (text(*t, r, "report") + ".frx"))) << r;
}

TEST(InstalledTables, RecordOneOfHeadingsTitlesAndFootingsIsTheEmptyNoneRecord) {
  // The same rule is checked on four tables that differ only in the name of their text field.
  for (const auto& [file, field] :
       std::vector<std::pair<const char*, const char*>>{{"vxheadings.dbf", "header"},
                                                        {"vxtitles.dbf", "title"},
                                                        {"VXFootingsPr.dbf", "footer"},
                                                        {"VXFootingsIn.dbf", "footer"}}) {
    SCOPED_TRACE(file);
    auto t = openStaged("pdata", file);
    ASSERT_TRUE(t);
    ASSERT_GE(t->recordCount(), 3u);
    EXPECT_EQ(text(*t, 1, field), "");
    // Record 2 must have text, since the shipped print settings make it the current one in these
    // four tables.
    EXPECT_NE(text(*t, 2, field), "");
  }
  auto titles = openStaged("pdata", "vxtitles.dbf");
  ASSERT_TRUE(titles);
  EXPECT_EQ(text(*titles, 1, "alttitle"), "");
  // The title is searched for by its text, so its place after record 1 is free. The flag catches
  // the case where the loop never meets it and its checks never run.
  bool found = false;
  for (uint32_t r = 2; r <= titles->recordCount(); ++r)
    if (text(*titles, r, "title") == "PLANTS OF *") {
      found = true;
      EXPECT_EQ(text(*titles, r, "alttitle"), "CULTIVATED PLANTS OF *");
      EXPECT_EQ(num(*titles, r, "fontsize"), 12);
      EXPECT_EQ(text(*titles, r, "align"), "C");
    }
  EXPECT_TRUE(found);
  // A heading that spans two lines keeps its line break as CR LF.
  auto headings = openStaged("pdata", "vxheadings.dbf");
  ASSERT_TRUE(headings);
  // Set by any heading that contains CR LF; which record it is does not matter.
  bool twoLines = false;
  for (uint32_t r = 1; r <= headings->recordCount(); ++r)
    twoLines |= text(*headings, r, "header").find("\r\n") != std::string::npos;
  EXPECT_TRUE(twoLines);
}

TEST(SampleLabelFile, OpensInTheCurrentLayoutWithPlausibleRecords) {
  auto t = openStaged("data", "sample.vxw");
  ASSERT_TRUE(t);
  const auto& layout = vx::data::labelFields();
  ASSERT_EQ(t->fields().size(), 57u);
  for (size_t i = 0; i < layout.size(); ++i) {
    // Position counts here: field i of the file must be field i of the layout. Stored names are
    // lowered first, because their letter case is not what is being compared.
    EXPECT_EQ(vx::xbase::cp1252::lower(t->fields()[i].name), layout[i].name);
    EXPECT_EQ(t->fields()[i].type, layout[i].type) << layout[i].name;
    // The width of a memo field is that of its block reference and says nothing about the text, so
    // it is left out.
    if (layout[i].type != 'M') {
      EXPECT_EQ(t->fields()[i].length, layout[i].length) << layout[i].name;
    }
  }
  EXPECT_FALSE(fs::exists(kStage / "data" / "sample.cdx"));
  EXPECT_GE(t->recordCount(), 30u);

  auto fam = openStaged("pdata", "vxfamily.dbf");
  auto regions = openStaged("pdata", "vxregions.dbf");
  ASSERT_TRUE(fam && regions);
  std::set<std::string> codes, combos;
  // Filled without upper-casing, and the sample's codes are looked up the same way, so they must
  // match in letter case too.
  for (uint32_t r = 1; r <= fam->recordCount(); ++r) codes.insert(text(*fam, r, "famcode"));
  using vx::xbase::cp1252::upper;
  // Country, state and county are joined into one key, so a county counts only under its own
  // state.
  for (uint32_t r = 1; r <= regions->recordCount(); ++r)
    combos.insert(upper(text(*regions, r, "country") + "|" + text(*regions, r, "statename") + "|" +
                        text(*regions, r, "countyname")));

  // The counters make sure that the sample shows enough variety: United States and foreign labels,
  // cultivated plants, infraspecific names, degree signs in coordinates and tagged notes.
  int us = 0, other = 0, cultivated = 0, infra = 0, degree = 0, dn = 0, an = 0;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    EXPECT_TRUE(codes.count(text(*t, r, "famcode"))) << text(*t, r, "famcode");
    const std::string country = text(*t, r, "country");
    (country == "United States" ? us : other)++;
    // The county check of the entry page finds every sample place.
    if (!text(*t, r, "state").empty() && !text(*t, r, "county").empty()) {
      // Both sides are upper-cased, so the spelling may differ in letter case only. Records
      // without a state or a county are not looked up.
      EXPECT_TRUE(combos.count(upper(country + "|" + text(*t, r, "state") + "|" + text(*t, r, "county"))));
    }
    // Each of these additions turns a bool into 0 or 1.
    cultivated += t->get(r, "cultcode").logical();
    infra += !text(*t, r, "infra1").empty();
    // B0 is the degree sign in Windows 1252, the encoding of the stored text.
    degree += text(*t, r, "latcoord").find('\xB0') != std::string::npos;
    const std::string note = t->get(r, "note").str();
    dn += note.find("|DN|") != std::string::npos;
    an += note.find("|AN|") != std::string::npos;
  }
  EXPECT_GE(us, 10);
  EXPECT_GE(other, 10);
  EXPECT_GE(cultivated, 2);
  EXPECT_GE(infra, 3);
  EXPECT_GE(degree, 5);
  EXPECT_GE(dn, 2);
  EXPECT_GE(an, 1);
}

TEST(RichTextReport, IsAFoxProReportWithAHeaderAndADetailBand) {
  auto t = openStaged("print", "richtext_file.frx");
  ASSERT_TRUE(t);
  // 0x30 is the version byte of a Visual FoxPro table.
  EXPECT_EQ(t->info().version, 0x30);
  EXPECT_EQ(t->fields().size(), 75u);
  EXPECT_EQ(t->info().recordLength, 229);
  ASSERT_GE(t->recordCount(), 3u);
  EXPECT_EQ(num(*t, 1, "objtype"), 1);
  EXPECT_EQ(text(*t, 1, "platform"), "WINDOWS");
  bool detail = false;
  for (uint32_t r = 1; r <= t->recordCount(); ++r)
    detail |= num(*t, r, "objtype") == 9 && num(*t, r, "objcode") == 4;
  EXPECT_TRUE(detail);
  // Its memo file is the .frt beside it; being the rich-text placeholder, nothing in it may
  // name the work table's label field (that would make it an "RTF" report).
  const fs::path frt = kStage / "print" / "richtext_file.frt";
  ASSERT_TRUE(fs::exists(frt));
  EXPECT_FALSE(fs::exists(kStage / "print" / "richtext_file.fpt"));
  // Both files are searched, because a short text can sit in a field of the table and a long one
  // in its memo.
  for (const fs::path& p : {frt, kStage / "print" / "richtext_file.frx"}) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Lowered before the search, since FoxPro names ignore letter case and the field could be
    // written in any.
    EXPECT_EQ(vx::xbase::cp1252::lower(bytes).find("vxwinprint.label"), std::string::npos);
  }
}

// The label reports and the list: of the type their use needs, on their paper, and with
// every expression compiling against the label file and the installed families table.
TEST(InstalledReports, TypesPaperColumnsAndExpressions) {
  namespace rp = vx::print::report;
  // What each report must turn out to be. paper is the size number stored in the report, 9 for
  // labels_a4 and 1 for labels_letter.
  struct Case {
    const char* name;
    vx::print::ReportType type;
    int paper;
    int columns;
  };
  const Case cases[] = {{"richtext_file", vx::print::ReportType::RichTextFile, 1, 1},
                        {"labels_a4", vx::print::ReportType::RTF, 9, 2},
                        {"labels_letter", vx::print::ReportType::RTF, 1, 2},
                        {"labellist", vx::print::ReportType::VXW, 1, 1}};
  const fs::path dir = fs::temp_directory_path() / "vx_installed_reports";
  // The path is the same on each run, so leftovers of a run that stopped halfway are cleared
  // before the tables are created.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Both tables stay without records: the fields alone let the expressions compile.
  auto labels = Table::create(dir / "labels.vxw", vx::data::labelCreationFields());
  auto work = Table::create(dir / "vxwinprint.dbf", {{"family", 'C', 50},
                                                     {"genus", 'C', 22},
                                                     {"species", 'C', 22},
                                                     {"label", 'G', 4},
                                                     {"rtftext", 'M', 4}});
  auto families = openStaged("pdata", "vxfamily.dbf");
  ASSERT_TRUE(families);
  for (const Case& c : cases) {
    const fs::path frx = kStage / "print" / (std::string(c.name) + ".frx");
    EXPECT_EQ(vx::print::reportTypeOf(c.name, frx.string()), c.type) << c.name;
    const rp::ReportDefinition def = rp::readReportDefinition(frx);
    EXPECT_EQ(def.paper.size, c.paper) << c.name;
    EXPECT_EQ(def.columns, c.columns) << c.name;
    // The columns and their objects fit the printable area of a quarter-inch margin.
    const double area = def.paper.width() - 2 * 2500;
    // There is one gap fewer than there are columns, so two columns need the left margin, two
    // widths and one spacing.
    EXPECT_LE(def.leftMargin + c.columns * def.columnWidth + (c.columns - 1) * def.columnSpacing, area)
        << c.name;
    // An "RTF" report prints the work table, the others the label file.
    const std::unique_ptr<rp::ReportData> rows = c.type == vx::print::ReportType::RTF
                                                     ? rp::tableData(*work, "vxwinprint")
                                                     : rp::tableData(*labels, "labels", families->fields());
    // Text heights do not affect what is checked here, so a measure that answers 0 spares the test
    // any real fonts.
    struct NoMeasure : rp::Measure {
      double textHeight(const std::string&, const rp::Font&, double) const override { return 0; }
      double documentHeight(const std::string&, double) const override { return 0; }
    } measure;
    // An expression that fails to compile shows up as a notice of the layout, so an empty list is
    // the proof that all of them compiled.
    const rp::Layout l = rp::layOut(def, *rows, measure);
    std::string notices;
    for (const std::string& n : l.notices) notices += n + "\n";
    EXPECT_TRUE(l.notices.empty()) << c.name << ": " << notices;
  }
  // The tables are closed before their directory is removed, because Windows refuses to delete
  // open files.
  labels.reset();
  work.reset();
  fs::remove_all(dir);
}

// --- The generator's pieces. ---

TEST(PdataCsv, ReadsQuotedFieldsAndLineEnds) {
  // One input mixes the cases: a byte order mark, CR LF and LF line ends, a comma, doubled quotes
  // and a line break inside quotes, empty fields and a blank last line.
  const auto t = vx::mkpdata::parseCsv(
      "\xEF\xBB\xBF"
      "a,b,c\r\n"
      "1,\"x, y\",\"say \"\"hi\"\"\"\n"
      ",\"two\nlines\",\n"
      "last,,row\n\n",
      "t.csv");
  // The first name must be a plain "a", without the byte order mark.
  ASSERT_EQ(t.header, (std::vector<std::string>{"a", "b", "c"}));
  // The blank line at the end does not count as a row.
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
  EXPECT_EQ(t.rows[1].fields, (std::vector<std::string>{"", "two\nlines", ""}));
  EXPECT_EQ(t.rows[2].fields, (std::vector<std::string>{"last", "", "row"}));
  EXPECT_EQ(t.rows[2].line, 5);  // the quoted line break counts
}

TEST(PdataCsv, RefusesMalformedInputNamingTheLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a,b\n1,2\n3\n", "t.csv:3:"},            // too few fields
      {"a,b\n1,2,3\n", "t.csv:2:"},             // too many
      {"a,b\n1,x\"y\n", "t.csv:2:"},            // quote in an unquoted field
      {"a,b\n1,\"x\"y\n", "t.csv:2:"},          // text after the closing quote
      {"a,b\n1,\"never closed\n", "t.csv:2:"},  // unterminated
      {"a,b\r1,2\n", "t.csv:1:"},               // bare CR
  };
  for (const auto& [input, where] : cases) {
    try {
      vx::mkpdata::parseCsv(input, "t.csv");
      // Reached only when the parser raised nothing, which is the failure this test looks for.
      ADD_FAILURE() << "accepted: " << input;
    } catch (const vx::mkpdata::CsvError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
    }
  }
}

TEST(PdataTransliteration, KeepsWhat1252HoldsAndSpellsTheRestWithNearestLetters) {
  using vx::mkpdata::toCp1252;
  // Only letters outside 1252 are respelled: in "Bình Định" the first accented i stays as EC,
  // while the D with stroke and the dotted i become plain. Literals such as "L\xF3" "dz" are split
  // because a hex escape would otherwise swallow the d.
  const std::vector<std::pair<const char*, const char*>> spelled = {{"Łódź",
                                                                     "L\xF3"
                                                                     "dz"},
                                                                    {"Győr", "Gyor"},
                                                                    {"Ișalnița", "Isalnita"},
                                                                    {"Ağrı", "Agri"},
                                                                    {"Bình Định", "B\xECnh Dinh"},
                                                                    {"Kǝngǝrli", "Kengerli"},
                                                                    {"Abū Z̧aby", "Abu Zaby"},
                                                                    {"Şāʻdah",
                                                                     "Sa\x91"
                                                                     "dah"},
                                                                    {"Ħamrun", "Hamrun"}};
  for (const auto& [in, out] : spelled) {
    const auto r = toCp1252(in);
    EXPECT_EQ(r.bytes, out) << in;
    // One respelled letter is enough to set the flag for the whole text.
    EXPECT_TRUE(r.transliterated) << in;
  }
  const auto kept = toCp1252("Ixtlán × Œuvre °");
  EXPECT_EQ(kept.bytes, "Ixtl\xE1n \xD7 \x8Cuvre \xB0");
  EXPECT_FALSE(kept.transliterated);

  // No spelling known, or not UTF-8 at all: the build stops instead of writing "?".
  for (const char* bad : {"Москва", "東京", "a\xC3"})
    EXPECT_THROW(toCp1252(bad), vx::mkpdata::TextError) << bad;
  try {
    toCp1252("Москва");
  } catch (const vx::mkpdata::TextError& e) {
    // U+041C is the first letter of the input, so the error names the character that someone has
    // to add a spelling for.
    EXPECT_NE(std::string(e.what()).find("U+041C"), std::string::npos) << e.what();
  }
  // Every spelling in the table is itself 1252 text.
  for (char32_t cp = 0x80; cp < 0x3000; ++cp)
    if (const char* r = vx::mkpdata::transliteration(cp)) {
      // Code points without an entry give null and are passed over. An entry outside 1252 would
      // put text into a table that its code page cannot hold.
      EXPECT_TRUE(vx::xbase::cp1252::fromUtf8(r)) << static_cast<unsigned>(cp);
    }
}

namespace {

using vxtest::TempDir;

// One field of each kind the writer handles, narrow enough that the limits are easy to cross: six
// characters and three digits.
const vx::mkpdata::TableLayout kSmall = {
    "small.dbf", "small.csv", {{"name", 'C', 6}, {"size", 'N', 3}, {"on", 'L', 1}, {"text", 'M', 4}}};

}  // namespace

TEST(PdataWriter, StoresValuesAndCountsTransliteratedNames) {
  TempDir dir;
  // The second row leaves size and text empty and the third leaves name and logical empty; blank
  // cells are accepted for each type.
  const auto csv =
      vx::mkpdata::parseCsv("name,size,on,text\nŁódź,12,T,\"one\ntwo\"\nAbc,,F,\n,-5,,x\n", "small.csv");
  const auto w = vx::mkpdata::writeTable(kSmall, csv, "small.csv", dir.path());
  EXPECT_EQ(w.records, 3u);
  // Only the first name contains letters that 1252 lacks.
  EXPECT_EQ(w.transliterated, 1);
  auto t = Table::open(dir.path() / "small.dbf", true);
  // Four bytes and two blanks fill the six characters of the field; the comparison is untrimmed to
  // show the padding.
  EXPECT_EQ(t->get(1, "name").str(),
            "L\xF3"
            "dz  ");
  EXPECT_EQ(t->get(1, "size").num(), 12);
  EXPECT_TRUE(t->get(1, "on").logical());
  // The source has a bare LF inside the quotes, and the memo text gets CR LF in its place.
  EXPECT_EQ(t->get(1, "text").str(), "one\r\ntwo");
  EXPECT_FALSE(t->get(2, "on").logical());
  EXPECT_EQ(t->get(3, "size").num(), -5);
}

TEST(PdataWriter, RefusesValuesThatWouldBeCutOrMangled) {
  // Each input breaks one rule for kSmall: "Toolong" has seven characters for six places, 1234 has
  // four digits for three, and 1.5 has a decimal where the field has none. The last has the right
  // names in the wrong order, so the header must match the sequence of fields too.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"name,size,on,text\nToolong,1,T,\n", "field name: longer than C(6)"},
      {"name,size,on,text\nok,1234,T,\n", "field size: does not fit N(3)"},
      {"name,size,on,text\nok,1.5,T,\n", "field size: more decimals"},
      {"name,size,on,text\nok,12a,T,\n", "field size: not a number"},
      {"name,size,on,text\nok,1,maybe,\n", "field on: not a logical"},
      {"name,size,on,text\n\"a\nb\",1,T,\n", "field name: line break"},
      {"name,size,text,on\nok,1,,T\n", "the header must be the fields"},
  };
  for (const auto& [input, problem] : cases) {
    // A new directory for each case, so that nothing written in one can affect the next.
    TempDir dir;
    try {
      vx::mkpdata::writeTable(kSmall, vx::mkpdata::parseCsv(input, "small.csv"), "small.csv", dir.path());
      ADD_FAILURE() << "accepted: " << input;
    } catch (const vx::mkpdata::SourceError& e) {
      EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
      // The message must also begin with the source name, which leads to the CSV at fault.
      EXPECT_EQ(std::string(e.what()).rfind("small.csv:", 0), 0u) << e.what();
    }
  }
}
