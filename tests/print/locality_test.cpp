// The place paragraph and its variants, the coordinates block and the additional material.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "print/locality.h"
#include "print_fixture.h"

namespace vx::print {
namespace {

using testing::Composition;
using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// The bold marker shown as [B], as the cases are easier to read so.
std::string shown(std::string s) { return replaceAll(s, std::string(1, kBoldMarker), "[B]"); }

// One row of the place table. The pairs in fields are set on an otherwise blank label, title
// becomes layout record 2 when it is given, and want is compared as a whole string, so blanks
// around the markers count too. The name only shows up in failure messages.
struct PlaceCase {
  const char* name;
  Fields fields;
  const char* title;  // nullptr: record 1 (no title)
  std::string want;
};

// The keys are upper-case because the in-memory lookup trims trailing blanks and then compares
// exactly, so "Mexico" on a label is found only if the code under test upper-cases it first.
// Mexico has a state and a county pattern in which the star stands for the name; Canada is found
// but has blank patterns, which is a different path from a country such as Chile that is not in
// the table at all.
Composition withMexico() {
  Composition c;
  c.lookups.countries["MEXICO"] = {"Edo. *", "Mpio. *"};
  c.lookups.countries["CANADA"] = {"", ""};
  return c;
}

// Inside the United States the whole place is bold and upper-case and the county gets its word:
// "Franklin" gives FRANKLIN COUNTY, a Louisiana county gives PARISH, and Alaska adds nothing.
// Elsewhere only the country and the state are bold, and the county follows the closing marker.
TEST(FmtLocHabPD, DivisionsAndBody) {
  // Fields is an initializer_list, which refers to its pairs without owning them. The rows that
  // reuse ohio share its array, so it has to be a local that outlives the table.
  const Fields ohio = {{"country", "UNITED STATES"},  {"state", "Ohio"},
                       {"county", "Franklin"},        {"locality", "Along the river, 2 km N of town."},
                       {"elevstr", "250 m"},          {"habitat", "Floodplain forest."},
                       {"pltdesc", "Shrub 2 m tall."}};
  // A starred title drops the part it already shows: with "FLORA OF *" the Ohio record starts at
  // FRANKLIN COUNTY, while plain "FLORA" keeps USA: OHIO. When the county is blank as well,
  // nothing is left to embolden and the markers go too, so the bog row is just "Bog.". The
  // elevation rows show that a period is added only where it is missing: "250 m" gains one, "180
  // m." keeps its own.
  const PlaceCase cases[] = {
      {"United States, no title", ohio, nullptr,
       "[B]USA: OHIO: FRANKLIN COUNTY:[B] Along the river, 2 km N of town. Elev. 250 m. Floodplain forest. Shrub 2 m "
       "tall."},
      {"title names the state", ohio, "FLORA OF *",
       "[B]FRANKLIN COUNTY:[B] Along the river, 2 km N of town. Elev. 250 m. Floodplain forest. Shrub 2 m tall."},
      {"title without a star", ohio, "FLORA",
       "[B]USA: OHIO: FRANKLIN COUNTY:[B] Along the river, 2 km N of town. Elev. 250 m. Floodplain forest. Shrub 2 m "
       "tall."},
      {"Louisiana parish",
       {{"country", "UNITED STATES"}, {"state", "Louisiana"}, {"county", "Orleans"}},
       "*",
       "[B]ORLEANS PARISH:[B]"},
      {"Alaska borough",
       {{"country", "UNITED STATES"}, {"state", "Alaska"}, {"county", "Kenai"}},
       "*",
       "[B]KENAI: [B]"},
      {"Alaska, no title",
       {{"country", "UNITED STATES"}, {"state", "alaska"}, {"county", "Kenai"}},
       nullptr,
       "[B]USA: ALASKA: KENAI:[B]"},
      {"blank county under a title",
       {{"country", "UNITED STATES"}, {"state", "Ohio"}, {"locality", "Bog."}},
       "*",
       "Bog."},
      {"country name by prefix",
       {{"country", "United States of America"}, {"state", "Ohio"}, {"county", "Knox"}},
       nullptr,
       "[B]USA: OHIO: KNOX COUNTY:[B]"},
      {"country patterns",
       {{"country", "Mexico"},
        {"state", "Oaxaca"},
        {"county", "Ixtlan"},
        {"locality", "Roadside."},
        {"habitat", "Pine-oak forest."}},
       nullptr,
       "[B]MEXICO: Edo. Oaxaca:[B] Mpio. Ixtlan: Roadside. Pine-oak forest."},
      {"country not in the table",
       {{"country", "Chile"}, {"state", "Region V"}, {"county", "Valparaiso"}, {"locality", "Coast."}},
       nullptr,
       "[B]CHILE: Region V:[B] Valparaiso: Coast."},
      {"country found, state blank",
       {{"country", "Mexico"}, {"county", "Ixtlan"}, {"locality", "Roadside."}},
       nullptr,
       "[B]MEXICO: [B] Ixtlan: Roadside."},
      {"country with blank patterns",
       {{"country", "Canada"}, {"state", "Ontario"}, {"county", "Kent"}},
       nullptr,
       "[B]CANADA: Ontario:[B] Kent:"},
      {"country under a title",
       {{"country", "Mexico"}, {"state", "Oaxaca"}, {"county", "Ixtlan"}},
       "PLANTS OF *",
       "[B]Edo. Oaxaca:[B] Mpio. Ixtlan:"},
      {"locality name not repeated",
       {{"country", "Canada"}, {"locname", "Rondeau Park"}, {"locality", "Rondeau Park, sand spit."}},
       nullptr,
       "[B]CANADA: [B] Rondeau Park, sand spit."},
      {"locality name before the locality",
       {{"country", "Canada"}, {"locname", "Rondeau Park"}, {"locality", "Sand spit."}},
       nullptr,
       "[B]CANADA: [B] Rondeau Park: Sand spit."},
      {"locality name alone",
       {{"country", "Canada"}, {"locname", "Rondeau Park"}, {"habitat", "Dunes."}},
       nullptr,
       "[B]CANADA: [B] Rondeau Park. Dunes."},
      {"elevation with its period",
       {{"locality", "Hill."}, {"elevstr", "180 m."}},
       nullptr,
       "Hill. Elev. 180 m."},
      {"origin inside the paragraph",
       {{"locality", "Sand spit."}, {"origin", "Seed from garden."}, {"habitat", "Dunes."}},
       nullptr,
       "Sand spit. Seed from garden. Dunes."},
      {"line break inside the locality joins the words",
       {{"locality", "Along the\r\nriver."}},
       nullptr,
       "Along theriver."},
      {"blank record", {}, nullptr, ""},
  };
  // Each row starts from a new composition, so a field or title set by one row cannot leak into
  // the next.
  for (const auto& c : cases) {
    Composition comp = withMexico();
    // With "X" the origin is printed inside the paragraph, between the elevation and the habitat.
    // The fixture's default is "C", under which the origin row would lose "Seed from garden.".
    comp.config.set("ancestpos", "X");
    for (const auto& [k, v] : c.fields) comp.label.set(k, v);
    // The record number must differ from 1, since record 1 of a title table means that no title is
    // printed. Rows with a null title keep that record.
    if (c.title) comp.title = FieldMap().setRecno(2).set("title", c.title);
    EXPECT_EQ(shown(FmtLocHabPD(comp.context())), c.want) << c.name;
  }
}

// Under both "C" and "B" the origin stays out of this paragraph, so the two runs must give the
// same text although the label has an origin.
TEST(FmtLocHabPD, OriginPositionAndCultivatedTitle) {
  Composition c;
  c.label.set("country", "UNITED STATES").set("state", "Ohio").set("county", "Knox");
  c.label.set("locality", "Sand spit.").set("origin", "Seed from garden.").set("habitat", "Dunes.");
  for (const char* pos : {"C", "B"}) {
    c.config.set("ancestpos", pos);
    EXPECT_EQ(shown(FmtLocHabPD(c.context())), "[B]USA: OHIO: KNOX COUNTY:[B] Sand spit. Dunes.") << pos;
  }
  // A cultivated plant prints the alternative title: its star, not the ordinary one, decides.
  c.title = FieldMap().setRecno(3).set("title", "PLANTS OF *").set("alttitle", "CULTIVATED PLANTS");
  // Both titles stay in place and only the flag changes. With it on, "CULTIVATED PLANTS" has no
  // star and USA: OHIO must be printed; with it off, "PLANTS OF *" decides again and the place
  // shrinks to KNOX COUNTY.
  c.label.set("cultcode", true);
  EXPECT_EQ(shown(FmtLocHabPD(c.context())), "[B]USA: OHIO: KNOX COUNTY:[B] Sand spit. Dunes.");
  c.label.set("cultcode", false);
  EXPECT_EQ(shown(FmtLocHabPD(c.context())), "[B]KNOX COUNTY:[B] Sand spit. Dunes.");
  // Any marker, or none.
  EXPECT_EQ(FmtLocHabPD(c.context(), "~"), "~KNOX COUNTY:~ Sand spit. Dunes.");
}

// The country (the state in the United States) is left out of the place only when the title
// that this label prints shows it: the configured title with its "*", and only while the record
// does not bring a title of its own (|TI|), which is printed in the configured title's place.
TEST(FmtLocHabPD, CountryLeftOutOnlyWhenThePrintedTitleShowsIt) {
  // The alttitle of a row reaches the title record only when title is not null, so a null title
  // means record 1 whatever the alternative says.
  struct Case {
    const char* name;
    const char* country;
    const char* note;
    const char* title;  // nullptr: record 1 (no title)
    const char* alttitle;
    bool cultivated;
    const char* want;
  };
  // The county is blank in every row, which leaves only the country and the state to watch. Under
  // a starred title the Mexican record loses MEXICO but keeps "Edo. Oaxaca:", whereas the United
  // States record loses both USA and its state and is left with "Roadside.". A |TI| tag followed
  // by nothing but blanks does not count as a title of the record's own.
  const Case cases[] = {
      {"configured title with a star", "Mexico", "", "PLANTS OF *", "", false,
       "[B]Edo. Oaxaca:[B] Roadside."},
      {"own title replaces a starred title", "Mexico", "Collected on the trip. |TI| Flora of the Sierra",
       "PLANTS OF *", "", false, "[B]MEXICO: Edo. Oaxaca:[B] Roadside."},
      {"own title, United States", "UNITED STATES", "|TI| Flora of the Sierra", "PLANTS OF *", "", false,
       "[B]USA: OAXACA: [B] Roadside."},
      {"star in the title, United States", "UNITED STATES", "", "PLANTS OF *", "", false, "Roadside."},
      {"own title under a title without a star", "Mexico", "|TI| Flora", "FLORA", "", false,
       "[B]MEXICO: Edo. Oaxaca:[B] Roadside."},
      {"own title with no title configured", "Mexico", "|TI| Flora", nullptr, "", false,
       "[B]MEXICO: Edo. Oaxaca:[B] Roadside."},
      {"an empty own-title tag prints the configured title", "Mexico", "|TI|  ", "PLANTS OF *", "", false,
       "[B]Edo. Oaxaca:[B] Roadside."},
      {"other tags keep the configured title", "Mexico", "|DN| Keyed out. |LH| Own heading", "PLANTS OF *",
       "", false, "[B]Edo. Oaxaca:[B] Roadside."},
      {"own title on a cultivated plant", "Mexico", "|TI| Garden flora", "FLORA", "GARDEN PLANTS, *", true,
       "[B]MEXICO: Edo. Oaxaca:[B] Roadside."},
      {"starred alternative title", "Mexico", "", "FLORA", "GARDEN PLANTS, *", true,
       "[B]Edo. Oaxaca:[B] Roadside."},
  };
  for (const auto& c : cases) {
    Composition comp = withMexico();
    comp.config.set("ancestpos", "X");
    comp.label.set("country", c.country)
        .set("state", "Oaxaca")
        .set("locality", "Roadside.")
        .set("note", c.note);
    comp.label.set("cultcode", c.cultivated);
    if (c.title) comp.title = FieldMap().setRecno(2).set("title", c.title).set("alttitle", c.alttitle);
    EXPECT_EQ(shown(FmtLocHabPD(comp.context())), c.want) << c.name;
    // No elevation, origin, habitat or description is set here, so both functions must return the
    // same text. A difference would mean that they decide about the title in different ways.
    EXPECT_EQ(shown(FmtLoc(comp.context())), c.want) << c.name << " (FmtLoc)";
  }
}

// The first three variants share the place, locality and elevation. FmtLoc stops there,
// FmtPDHabLoc goes on with the habitat and the description but leaves out the origin even under
// "X", and FmtHabOriginPD takes the label alone, so neither the title nor the origin position can
// affect it.
TEST(PlaceVariants, DifferOnlyInTheBody) {
  Composition c = withMexico();
  c.config.set("ancestpos", "X");
  c.label.set("country", "Mexico")
      .set("state", "Oaxaca")
      .set("locality", "Roadside.")
      .set("elevstr", "2000 m");
  // The line break inside the habitat is removed without putting a blank in its place, so
  // "Pine-oak" and "forest." come out joined in each variant that prints the habitat.
  c.label.set("origin", "Wild.").set("habitat", "Pine-oak\r\nforest.").set("pltdesc", "Shrub.");
  EXPECT_EQ(shown(FmtLocHabPD(c.context())),
            "[B]MEXICO: Edo. Oaxaca:[B] Roadside. Elev. 2000 m. Wild. Pine-oakforest. Shrub.");
  EXPECT_EQ(shown(FmtLoc(c.context())), "[B]MEXICO: Edo. Oaxaca:[B] Roadside. Elev. 2000 m.");
  EXPECT_EQ(shown(FmtPDHabLoc(c.context())),
            "[B]MEXICO: Edo. Oaxaca:[B] Roadside. Elev. 2000 m. Pine-oakforest. Shrub.");
  EXPECT_EQ(FmtHabOriginPD(c.label), "Pine-oakforest. Wild.\r\nShrub.");
  // A description of blanks counts as empty: the line break that would come before it must
  // disappear as well.
  c.label.set("pltdesc", "  ");
  EXPECT_EQ(FmtHabOriginPD(c.label), "Pine-oakforest. Wild.");
}

// Each of the three lines stands or falls by its own fields, and line breaks appear only between
// lines that are present. The one datum field is repeated on both the UTM and the latitude line.
TEST(FmtLocCoord, UtmLatLongAndSurveyLines) {
  Composition c;
  c.label.set("utmzone", "17")
      .set("utmns", "T")
      .set("utmeast", "370")
      .set("utmnorth", "444")
      .set("datum", "WGS84");
  c.label.set("latcoord", "40.12").set("latns", "N").set("longcoord", "83.05").set("longew", "W");
  // The survey text is stored without a final period and gets one in the output.
  c.label.set("str", "T9S R20E Sec. 5");
  EXPECT_EQ(
      FmtLocCoord(c.label),
      "UTM: Zone 17T, 370  444  Datum: WGS84\r\nLat. 40.12 N  Long. 83.05 W   Datum: WGS84\r\nT9S R20E Sec. 5.");

  c.label.set("longcoord", "");  // latitude without longitude: no such line
  EXPECT_EQ(FmtLocCoord(c.label), "UTM: Zone 17T, 370  444  Datum: WGS84\r\nT9S R20E Sec. 5.");
  // A missing northing drops the whole UTM line, but a blank datum drops only its "Datum:" part
  // and a blank latns only the letter after 40.12.
  c.label.set("utmnorth", "").set("datum", "").set("longcoord", "83.05").set("latns", "").set("str", "");
  EXPECT_EQ(FmtLocCoord(c.label), "Lat. 40.12  Long. 83.05 W");
  c.label.set("latcoord", "");
  EXPECT_EQ(FmtLocCoord(c.label), "");
}

// The flags on the label choose the items and the configuration supplies the words printed for
// them, so both sides have to be set up. The items come out in a fixed order, photos, DNA, spirit,
// wood, living, whatever the order of the set calls.
TEST(FmtAddMaterial, FieldPreservationAndTheMaterialList) {
  Composition c;
  c.config.set("addmater", "Additional material:")
      .set("addseparat", ",")
      .set("photos", "photos")
      .set("dna", "DNA");
  c.config.set("spirit", "spirit")
      .set("wood", "wood")
      .set("living", "living")
      .set("fieldalc", "Preserved in alcohol.");
  FieldMap& r = c.label;
  // With no flag set the result is empty: the "Additional material:" heading is not printed
  // without a list.
  EXPECT_EQ(FmtAddMaterial(r, c.config), "");
  r.set("photos", true).set("dna", true);
  EXPECT_EQ(FmtAddMaterial(r, c.config), "Additional material: photos, DNA.");
  // Field preservation is a sentence of its own before the heading, not an item in the list, and
  // it can also stand alone, as the last check shows.
  r.set("fieldalc", true);
  EXPECT_EQ(FmtAddMaterial(r, c.config), "Preserved in alcohol. Additional material: photos, DNA.");
  r.set("photos", false).set("spirit", true).set("wood", true).set("living", true).set("fieldalc", false);
  EXPECT_EQ(FmtAddMaterial(r, c.config), "Additional material: DNA, spirit, wood, living.");
  r.set("spirit", false).set("wood", false).set("living", false).set("photos", true);
  // The DNA flag is still on while its word is now blank, and the separator after "photos" is
  // written all the same.
  c.config.set("dna", "");
  EXPECT_EQ(FmtAddMaterial(r, c.config), "Additional material: photos,.");
  r.set("photos", false).set("dna", false).set("fieldalc", true);
  // Trimming keeps this check to the sentence itself, whatever blanks surround it when no list
  // follows.
  EXPECT_EQ(trim(FmtAddMaterial(r, c.config)), "Preserved in alcohol.");
}

}  // namespace
}  // namespace vx::print
