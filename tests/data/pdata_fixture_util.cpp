/*
 * Writes small tables for the data tests: writeTable turns rows of text into one table file, and
 * writePdataTables calls it for each program-data file that the caller has not skipped. The rows
 * are small but chosen, and tests depend on their order, codes and letter case, so a change here
 * can shift expected positions and messages elsewhere.
 */
#include "pdata_fixture_util.h"

#include <algorithm>

#include "xbase/table.h"

namespace vxtest {

namespace fs = std::filesystem;
using vx::xbase::FieldSpec;
using vx::xbase::Table;
using vx::xbase::Value;

// Cells are matched to fields by position. A row may stop early, and its remaining fields then get
// no value: the row {""} of a footings table sets the footer alone.
void writeTable(const fs::path& file, const std::vector<FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& rows) {
  auto t = Table::create(file, fields);
  for (const auto& row : rows) {
    std::vector<std::pair<int, Value>> values;
    for (size_t i = 0; i < row.size() && i < fields.size(); ++i) {
      char type = fields[i].type;
      const int f = static_cast<int>(i);
      // std::stod throws on empty text, so a numeric cell must hold a number or be left off the
      // end of the row. For a logical field just "T" counts as true; other types, memo included,
      // take the text as it is.
      if (type == 'N') values.emplace_back(f, std::stod(row[i]));
      else if (type == 'L') values.emplace_back(f, row[i] == "T");
      else values.emplace_back(f, row[i]);
    }
    t->append(values);
  }
}

void writePdataTables(const fs::path& pdata, const std::vector<std::string>& skip) {
  // Names are compared exactly, letter case included: skipping the project footings takes
  // "VXFootingsPr.dbf", not "vxfootingspr.dbf".
  auto want = [&](const std::string& f) { return std::find(skip.begin(), skip.end(), f) == skip.end(); };
  fs::create_directories(pdata);
  // Code 220 stands before 100 on purpose of position: record 1 is Quercus, while the first record
  // by family code is Abies, so a test can tell the two apart.
  if (want("vxtaxa.dbf"))
    writeTable(pdata / "vxtaxa.dbf",
               {{"famcode", 'C', 4},
                {"genus", 'C', 22},
                {"species", 'C', 22},
                {"infra1", 'C', 50},
                {"infra2", 'C', 22},
                {"note", 'M', 4}},
               {{"220", "Quercus", "alba", "", ""}, {"100", "Abies", "alba", "", ""}});
  if (want("vxgenera.dbf"))
    writeTable(pdata / "vxgenera.dbf", {{"genus", 'C', 22}, {"famapg", 'C', 4}},
               {{"Quercus", "220"}, {"Abies", "100"}});
  // The rows end at famcol, which leaves apgorder without a value.
  if (want("vxfamily.dbf"))
    writeTable(pdata / "vxfamily.dbf",
               {{"famcode", 'C', 4},
                {"family", 'C', 30},
                {"altfamcode", 'C', 4},
                {"famstd", 'C', 4},
                {"famcol", 'C', 4},
                {"apgorder", 'C', 25}},
               {{"001", "Magnoliaceae", "", "001", ""},
                {"P12", "Polypodiaceae", "", "P12", ""},
                {"220", "Fagaceae", "", "220", ""}});
  // The asterisk marks the place of the name, so "Edo. *" with Oaxaca gives "Edo. Oaxaca".
  if (want("vxcountry.dbf"))
    writeTable(pdata / "vxcountry.dbf",
               {{"country", 'C', 30},
                {"statediv", 'C', 30},
                {"statefmt", 'C', 25},
                {"countydiv", 'C', 30},
                {"countyfmt", 'C', 25}},
               {{"Mexico", "Estado", "Edo. *", "Municipio", "Mpio. *"},
                {"United States", "State", "*", "County", "* Co."}});
  if (want("vxregions.dbf"))
    writeTable(pdata / "vxregions.dbf",
               {{"iso2let", 'C', 2}, {"country", 'C', 30}, {"statename", 'C', 45}, {"countyname", 'C', 45}},
               {{"US", "United States", "Texas", "Brewster"}});
  // The one row sets the first three of 23 fields; the numeric and logical ones stay unset.
  if (want("vxprtconfig.dbf"))
    writeTable(
        pdata / "vxprtconfig.dbf",
        {{"report", 'C', 40},     {"repo_type", 'C', 1},  {"collprefix", 'C', 10}, {"taxfontsty", 'C', 1},
         {"epifontsty", 'C', 1},  {"sciwrap", 'C', 1},    {"prtcommon", 'L', 1},   {"ffontsize", 'N', 2},
         {"cnumprefix", 'C', 10}, {"cnumnone", 'C', 10},  {"nfontsize", 'N', 2},   {"nspbefore", 'N', 3},
         {"collrstyle", 'C', 1},  {"ancestpos", 'C', 1},  {"geouncpfx", 'C', 20},  {"projalign", 'C', 1},
         {"projfsize", 'N', 2},   {"projstyle", 'C', 1},  {"projpos", 'C', 1},     {"projspbef", 'N', 3},
         {"projspaft", 'N', 3},   {"projseplaw", 'N', 2}, {"projseplbw", 'N', 2}},
        {{"richtext_file", "T", "Coll.:"}});
  if (want("vxheadings.dbf"))
    writeTable(pdata / "vxheadings.dbf", {{"header", 'C', 100}, {"fontsize", 'N', 2}, {"shading", 'N', 4}},
               {{"", "10", "0"}, {"HERBARIUM", "12", "0"}});
  if (want("vxtitles.dbf"))
    writeTable(pdata / "vxtitles.dbf", {{"title", 'C', 100}, {"alttitle", 'C', 100}},
               {{"", ""}, {"PLANTS OF *", "CULTIVATED PLANTS OF *"}});
  if (want("VXFootingsPr.dbf"))
    writeTable(pdata / "VXFootingsPr.dbf",
               {{"footer", 'C', 100}, {"seplinewn", 'N', 2}, {"seplinesp", 'N', 2}}, {{""}});
  if (want("VXFootingsIn.dbf")) writeTable(pdata / "VXFootingsIn.dbf", {{"footer", 'C', 100}}, {{""}});
}

}  // namespace vxtest
