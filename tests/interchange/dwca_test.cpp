// The Darwin Core mapping of one record, the occurrenceID, the country boxes, and an archive
// written from a label file (read back independently by tests/scripts/vxtool_dwca.sh).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/label_layout.h"
#include "data/scripted_services.h"
#include "interchange/country_boxes.h"
#include "interchange/dwca.h"
#include "interchange_util.h"
#include "print/field_map.h"

namespace vx::interchange {
namespace {

using print::FieldMap;
using xbase::Value;

// Holds the complete current field list, so a test sets just the fields it is about and the others
// stay blank.
FieldMap blankLabel() { return FieldMap(data::labelFields(), 7); }

// Pairs the values with the column names by position, which is the one link between the two lists.
// The family name is a separate argument because the record itself holds a family code.
std::map<std::string, std::string> mapped(const print::RecordFields& r, const std::string& family = "",
                                          const CountryBoxes& boxes = {}) {
  const std::vector<std::string> v = DwcValues(r, family, boxes);
  const auto& cols = DwcColumns();
  EXPECT_EQ(v.size(), cols.size());
  std::map<std::string, std::string> out;
  // A size mismatch is reported above without ending the test, so the loop is bounded by both
  // lists and cannot read past the shorter one.
  for (size_t i = 0; i < cols.size() && i < v.size(); ++i) out[cols[i]] = v[i];
  return out;
}

CountryBoxes usBoxes() {
  CountryBoxes b;
  // The numbers are south, north, west and east. The west edge, 172.49, is greater than the east
  // edge, -66.99, because the box crosses the 180 degree meridian; the last flag says so.
  // Gibraltar below has a code but no box.
  b.add("United States", {"US", true, 18.963916, 71.407666, 172.494824, -66.987012, true});
  b.add("Andorra", {"AD", true, 42.434473, 42.642725, 1.414844, 1.740234, false});
  b.add("Gibraltar", {"GI", false});
  return b;
}

TEST(DwcMapping, AFullRecord) {
  FieldMap r = blankLabel();
  r.set("famcode", "FAGA")
      .set("gnmodif", "")
      .set("spmodif", "cf.")
      .set("genus", "Quercus")
      .set("species", "alba");
  // The name ends at the variety, so its author, Sarg., is expected as the authorship, while L.
  // appears inside the scientific name alone.
  r.set("authority", "L.").set("rank1", "var.").set("infra1", "latiloba").set("infra1auth", "Sarg.");
  r.set("det", "C. D. Jones").set("detdate", "12 V 2001").set("common", "white oak");
  r.set("country", "united states").set("state", "Ohio").set("county", "Franklin");
  // The locality name is put before the text with a colon. The tildes are formatting marks and are
  // dropped, and the line break becomes one blank.
  r.set("locname", "Olentangy River").set("locality", "2 km N of ~Worthington~.\r\nFloodplain.");
  // The verbatim terms keep the label's notation, with the single degree byte B0 turned into its
  // UTF-8 form C2 B0. The decimals come out as 40 + 7/60 + 12/3600 = 40.12 and -(83 + 3/60) =
  // -83.05.
  r.set("latcoord",
        "40\xB0"
        "07'12\"")
      .set("latns", "N")
      .set("longcoord",
           "83\xB0"
           "03'")
      .set("longew", "W");
  // 800 ft is 243.84 m and is written with one decimal as 243.8; 1000 ft gives 304.8.
  r.set("datum", "WGS84").set("geouncert", 30).set("elevstr", "800-1000 ft");
  // The text from the |DN| mark onwards does not reach occurrenceRemarks, which is expected to be
  // "Common." alone.
  r.set("habitat", "Floodplain\tforest").set("note", "Common. |DN|Det. note").set("coll_first", "A. B.");
  r.set("coll_last", "Smith")
      .set("collwith", "E. F. Brown")
      .set("collno", "1234")
      .set("datecoll", "May 12, 2000");
  r.set("photos", true).set("dna", true).set("cultcode", true);
  r.set("catalogno", "BRIT-VDB-0001234567");
  const auto m = mapped(r, "Fagaceae", usBoxes());
  const std::map<std::string, std::string> expected = {
      {"occurrenceID", ""},  // the export makes it
      {"basisOfRecord", "PreservedSpecimen"},
      {"scientificName", "Quercus cf. alba L. var. latiloba Sarg."},
      {"scientificNameAuthorship", "Sarg."},
      {"family", "Fagaceae"},
      {"genus", "Quercus"},
      {"specificEpithet", "alba"},
      {"infraspecificEpithet", "latiloba"},
      {"taxonRank", "variety"},
      {"identificationQualifier", "cf."},
      {"identifiedBy", "C. D. Jones"},
      {"dateIdentified", "2001-05-12"},
      {"vernacularName", "white oak"},
      {"country", "united states"},
      {"countryCode", "US"},
      {"stateProvince", "Ohio"},
      {"county", "Franklin"},
      {"locality", "Olentangy River: 2 km N of Worthington. Floodplain."},
      {"verbatimLatitude",
       "40\xC2\xB0"
       "07'12\" N"},
      {"verbatimLongitude",
       "83\xC2\xB0"
       "03' W"},
      {"decimalLatitude", "40.12"},
      {"decimalLongitude", "-83.05"},
      {"geodeticDatum", "WGS84"},
      {"coordinateUncertaintyInMeters", "30"},
      {"verbatimElevation", "800-1000 ft"},
      {"minimumElevationInMeters", "243.8"},
      {"maximumElevationInMeters", "304.8"},
      {"habitat", "Floodplain forest"},
      {"occurrenceRemarks", "Common."},
      {"recordedBy", "A. B. Smith | E. F. Brown"},
      {"recordNumber", "1234"},
      {"eventDate", "2000-05-12"},
      {"verbatimEventDate", "May 12, 2000"},
      {"preparations", "photographs | DNA sample"},
      {"establishmentMeans", "cultivated"},
      {"catalogNumber", "BRIT-VDB-0001234567"},
  };
  // The whole map is compared, so a term that is added, renamed or lost in the mapping fails here,
  // even one whose value is blank.
  EXPECT_EQ(m, expected);
}

TEST(DwcMapping, RanksCoordinatesAndDatesThatAreLeftOut) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> fields;
    // Lists just the terms the row is about; the others are not compared.
    std::map<std::string, std::string> expect;
  };
  // Decimal coordinates come in pairs: one half missing, or no hemisphere letters, leaves them
  // blank, and without them the datum is blank as well. The verbatim terms keep what the label
  // says even where nothing could be parsed from it.
  const Case cases[] = {
      {"a genus alone", {{"genus", "Carex"}}, {{"taxonRank", "genus"}, {"scientificName", "Carex"}}},
      {"the second rank is the lower",
       {{"genus", "Acer"},
        {"species", "rubrum"},
        {"rank1", "subsp."},
        {"infra1", "a"},
        {"rank2", "f."},
        {"infra2", "b"},
        {"infra2auth", "Auth2"}},
       {{"taxonRank", "form"}, {"infraspecificEpithet", "b"}, {"scientificNameAuthorship", "Auth2"}}},
      {"ssp. is a subspecies",
       {{"genus", "A"}, {"species", "b"}, {"rank1", "ssp."}, {"infra1", "c"}},
       {{"taxonRank", "subspecies"}}},
      {"a latitude without its longitude",
       {{"latcoord", "40.1"}, {"latns", "N"}},
       {{"decimalLatitude", ""}, {"verbatimLatitude", "40.1 N"}}},
      {"no hemisphere: no decimals, no datum",
       {{"latcoord", "40.1"}, {"longcoord", "83.2"}, {"datum", "NAD27"}},
       {{"decimalLatitude", ""}, {"decimalLongitude", ""}, {"geodeticDatum", ""}}},
      {"a date that does not parse stays verbatim",
       {{"datecoll", "spring 1998"}},
       {{"eventDate", ""}, {"verbatimEventDate", "spring 1998"}}},
      {"an elevation without a unit",
       {{"elevstr", "300"}},
       {{"minimumElevationInMeters", ""}, {"verbatimElevation", "300"}}},
      {"the locality that begins with its name",
       {{"locname", "Big Hill"}, {"locality", "Big Hill, north slope"}},
       {{"locality", "Big Hill, north slope"}}},
      {"a locality name alone", {{"locname", "Big Hill"}}, {{"locality", "Big Hill"}}},
      {"collector without fellows", {{"coll_last", "Smith"}}, {{"recordedBy", "Smith"}}},
      {"not cultivated", {{"genus", "A"}}, {{"establishmentMeans", ""}, {"preparations", ""}}},
      {"a country the boxes lack", {{"country", "Atlantis"}}, {{"countryCode", ""}}},
      {"no catalogue number", {{"genus", "A"}}, {{"catalogNumber", ""}}},
      {"a catalogue number trimmed, in UTF-8",
       {{"catalogno", "  MO 3021\xE9  "}},
       {{"catalogNumber", "MO 3021\xC3\xA9"}, {"recordNumber", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each row, so that no field set by an earlier one carries over.
    FieldMap r = blankLabel();
    for (const auto& [f, v] : c.fields) r.set(f, v);
    const auto m = mapped(r, "", usBoxes());
    // at() throws for a term that is not a column, so a misspelt name in the table cannot pass as
    // a blank value.
    for (const auto& [term, v] : c.expect) EXPECT_EQ(m.at(term), v) << term;
  }
}

// The catalogue number came after the other columns: it stands last, so that every column of
// an archive written before it keeps its index, and a label file written before it (no such
// field) gives an empty value.
TEST(DwcMapping, CatalogueNumberIsTheLastColumnAndBlankForOlderFiles) {
  const auto& cols = DwcColumns();
  ASSERT_EQ(cols.size(), 36u);
  EXPECT_EQ(cols.back(), "catalogNumber");
  EXPECT_EQ(cols[0], "occurrenceID");
  // Columns in the middle are pinned too, because an insertion before them would shift the indexes
  // that meta.xml gives to readers.
  EXPECT_EQ(cols[30], "recordNumber");
  EXPECT_EQ(cols[34], "establishmentMeans");
  // Leaving out the last field gives the field list of a file without catalogno. The check below
  // makes sure that this was the field removed: once another field is appended to the label list,
  // it fails and this line needs changing.
  std::vector<xbase::FieldSpec> older(data::labelFields().begin(), data::labelFields().end() - 1);
  ASSERT_EQ(older.back().name, "fammodif");
  FieldMap r(older, 1);
  r.set("genus", "Carex");
  const auto m = mapped(r);
  EXPECT_EQ(m.at("catalogNumber"), "");
  EXPECT_EQ(m.at("genus"), "Carex");
  const std::string meta = MetaXml();
  // Indexes count from 0, so the last of 36 columns is 35.
  EXPECT_NE(meta.find("<field index=\"35\" term=\"http://rs.tdwg.org/dwc/terms/catalogNumber\"/>"),
            std::string::npos)
      << meta;
}

TEST(DwcMapping, OccurrenceKeyIsCollectorAndNumberPercentEncoded) {
  FieldMap r = blankLabel();
  r.set("coll_last", "M\xFCller Ruiz").set("collno", "A-12/b");
  // The name is converted to UTF-8 before it is encoded: the byte FC becomes C3 BC, hence %C3%BC.
  // The blank and the slash are encoded, the hyphen stays, and the colon that joins collector and
  // number is written plainly.
  EXPECT_EQ(OccurrenceKey(r), "M%C3%BCller%20Ruiz:A-12%2Fb");
  r.set("collno", "");
  // Without a collection number there is no key at all, rather than one made of the collector
  // alone.
  EXPECT_EQ(OccurrenceKey(r), "");
}

TEST(CountryBoxes, InsideOutsideAndAcrossTheAntimeridian) {
  const CountryBoxes boxes = usBoxes();
  // The lookup ignores case and trailing blanks, as country names come from a padded field typed
  // by hand.
  const CountryBox& us = *boxes.find("UNITED STATES  ");
  const CountryBox& ad = *boxes.find("andorra");
  struct Case {
    const CountryBox* box;
    double lat, lon;
    bool inside;
  };
  // The margin is measured in kilometres, not degrees. At 42.5 north a degree of longitude is
  // about 82 km, so 1.8 lies 0.06 degrees or 5 km past the east edge of 1.740234. A degree of
  // latitude is about 111 km, so 42.72 is 0.077 degrees or 8.6 km past the north edge. These rows
  // hold only while the margin is between 8.6 and 11.9 km.
  const Case cases[] = {
      {&us, 40.12, -83.05, true},                          // Ohio
      {&us, 52.0, 178.0, true},                            // the Aleutians, west of 180
      {&us, 52.0, -179.5, true},                           // and east of it
      {&us, 40.12, 83.05, false},                          // a lost minus sign: China
      {&us, 10.0, -83.0, false},                           // Costa Rica
      {&ad, 42.5, 1.5, true},     {&ad, 42.5, 1.8, true},  // 5 km east of the box: within the margin
      {&ad, 42.5, 2.0, false},                             // 21 km
      {&ad, 42.72, 1.5, true},                             // 8.6 km north of the box
      {&ad, 42.75, 1.5, false},                            // 11.9 km
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    EXPECT_EQ(c.box->contains(c.lat, c.lon, kCountryBoxMarginKm), c.inside);
  }
  EXPECT_TRUE(boxes.find("Gibraltar")->contains(0, 0, 10));  // no box: nothing to test
  // A blank country finds no entry, so callers must test the pointer before they use it.
  EXPECT_EQ(boxes.find(""), nullptr);
}

TEST(CountryBoxes, TheInstalledTableHasEveryCountryOfTheCountriesTable) {
  test::ScratchDir tmp;
  test::copyInstalledTables(tmp.path());
  const CountryBoxes boxes = CountryBoxes::load(tmp.path());
  // Ends the test when the table did not load, since the lookups below dereference their results;
  // problem() then tells why.
  ASSERT_FALSE(boxes.empty()) << boxes.problem();
  ASSERT_NE(boxes.find("United States"), nullptr);
  EXPECT_EQ(boxes.find("United States")->iso2, "US");
  EXPECT_TRUE(boxes.find("Fiji")->wraps);
  EXPECT_TRUE(boxes.find("Fiji")->contains(-17.8, 178.4, 10));   // Viti Levu
  EXPECT_TRUE(boxes.find("Fiji")->contains(-16.5, -179.9, 10));  // Vanua Levu's east, past 180
  EXPECT_FALSE(boxes.find("Brazil")->contains(40.0, -3.7, 10));  // Madrid
  EXPECT_FALSE(boxes.find("Gibraltar")->hasBox);
  // A missing folder does not throw: it gives an empty table, with the reason in problem().
  EXPECT_TRUE(CountryBoxes::load(tmp / "nowhere").empty());
  EXPECT_NE(CountryBoxes::load(tmp / "nowhere").problem(), "");
}

TEST(DwcArchive, WrittenFromTheLabelFileReplacingTheOldFileOnlyWhenComplete) {
#ifndef VX_HAVE_LIBZIP
  // The skip returns from the test, so without libzip the rest is compiled but not run.
  GTEST_SKIP() << "built without libzip (the Windows cross-build)";
#endif
  test::ScratchDir tmp;
  xbase::WorkAreas areas;
  data::ScriptedServices ui;
  xbase::WorkArea& labels = test::newLabelFile(areas, tmp.path(), "herb");
  // The records are chosen for their occurrence keys: the first two both give Smith:1, and the
  // third has no number and so no key.
  test::appendRecord(labels,
                     {{"genus", Value("Quercus")}, {"coll_last", Value("Smith")}, {"collno", Value("1")}});
  test::appendRecord(labels,
                     {{"genus", Value("Acer")}, {"coll_last", Value("Smith")}, {"collno", Value("1")}});
  test::appendRecord(labels, {{"genus", Value("Carex")}, {"coll_last", Value("Smith")}});
  const std::string zip = (tmp / "out.zip").string();
  DwcaOptions o;
  // A fixed date keeps the expected metadata independent of the day the test runs.
  o.pubDate = "2026-01-02";
  o.title = "Flora & <fauna>";
  const DwcaResult r = ExportDwca(zip, {}, o, areas, ui.services());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.written, 3u);
  EXPECT_EQ(r.unstableIds, 2u);  // the second Smith 1, and the record without a number
  const std::string bytes = test::readFile(zip);
  // Zip files begin with the letters PK, which is enough here to show that an archive was written.
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  // Counts the entries in the folder whose name contains the temporary mark. It must be zero after
  // a successful export and after a failed one.
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
      n += e.path().filename().string().find(".vxtmp") != std::string::npos;
    return n;
  };
  EXPECT_EQ(temporaries(), 0);

  // A target that cannot be written leaves what was there and says so.
  std::filesystem::create_directories(tmp / "dir.zip");
  // A directory stands at the target's path, so the finished file cannot take its place. The
  // checks below expect the error in the result and in a message, the directory still there and no
  // temporary file left.
  const DwcaResult bad = ExportDwca((tmp / "dir.zip").string(), {}, o, areas, ui.services());
  EXPECT_FALSE(bad.ok);
  // Ends the test if there was no message, because back() needs a list that is not empty.
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().title, kExportZipErrorTitle);
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "dir.zip"));
  EXPECT_EQ(temporaries(), 0);

  // Called directly, as the archive's own metadata is compressed. The title and the organization
  // name between them hold all four characters that are expected in escaped form: the ampersand,
  // both angle brackets and the double quote.
  const std::string eml = EmlXml(o.title, "Herbarium \"X\"", o.pubDate, "urn:x");
  EXPECT_NE(eml.find("<title>Flora &amp; &lt;fauna&gt;</title>"), std::string::npos);
  EXPECT_NE(eml.find("<organizationName>Herbarium &quot;X&quot;</organizationName>"), std::string::npos);
  EXPECT_NE(eml.find("<pubDate>2026-01-02</pubDate>"), std::string::npos);
}

}  // namespace
}  // namespace vx::interchange
