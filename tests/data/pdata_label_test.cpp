// The installed layout records print what they promise: the records that the shipped print
// settings (VXPrint.mem) make current, configuration 1 with heading 2, title 2 and both
// footings 2, compose the Quercus alba label of the composition example paragraph for paragraph
// (with italic names, and the footings below), with the family and country looked up in the
// installed tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "print/context.h"
#include "print/field_map.h"
#include "print/label.h"
#include "print/print_selection.h"
#include "print/record_fields.h"
#include "xbase/cp1252.h"
#include "xbase/memvars.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using vx::xbase::Table;

namespace {

// Filled by the vx_pdata target, not by these tests, so each test first checks that its files
// exist.
const fs::path kPdata = fs::path(VX_BINARY_DIR) / "stage" / "pdata";

// Strips trailing blanks only; leading ones still count in a comparison.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A look-up by the label's upper-cased key, as a seek in the table's first order finds it.
std::optional<uint32_t> find(const Table& t, const char* field, std::string_view key) {
  // Records count from 1, and the first match wins. The field is upper-cased but the key is not,
  // so the key must arrive in upper case: "FAGACEAE" finds "Fagaceae", while "Fagaceae" would find
  // nothing. Trailing blanks are dropped on both sides, so a padded key matches too.
  for (uint32_t r = 1; r <= t.recordCount(); ++r)
    if (trimmed(vx::xbase::cp1252::upper(t.get(r, field).str())) == trimmed(std::string(key))) return r;
  return std::nullopt;
}

}  // namespace

// The record the shipped VXPrint.mem makes current in the table of `alias`.
static uint32_t shippedRecord(const char* alias) {
  // layoutVariables ties each alias to the name of a memory variable, and the value stored under
  // that name is the record number. The result is 0, which is no record number, when the alias is
  // unknown or the file lacks the variable; the file is read again on each call.
  const auto vars = vx::xbase::readMemFile(kPdata / "VXPrint.mem");
  for (const auto& lv : vx::print::layoutVariables())
    if (std::string(lv.alias) == alias)
      if (const auto* v = vx::xbase::findMemVar(vars, lv.variable))
        return static_cast<uint32_t>(v->value.num());
  return 0;
}

TEST(InstalledLayout, ShippedPrintSettingsChooseAHeadingATitleAndBothFootings) {
  // Fatal, so that an unbuilt stage ends the test here with a hint and not in the reading of the
  // file.
  ASSERT_TRUE(fs::exists(kPdata / "VXPrint.mem")) << "build the vx_pdata target";
  const auto vars = vx::xbase::readMemFile(kPdata / "VXPrint.mem");
  // Equal sizes mean that the file holds no surplus variables beside those the layout uses.
  ASSERT_EQ(vars.size(), vx::print::layoutVariables().size());
  EXPECT_EQ(shippedRecord("prtconfig"), 1u);
  // Record 1 of these four means "none": the sample's first print would carry none of them.
  for (const char* alias : {"headings", "titles", "footingspr", "footingsin"})
    EXPECT_EQ(shippedRecord(alias), 2u) << alias;
}

TEST(InstalledLayout, ShippedPrintSettingsPrintTheCompositionExampleWithItalicNamesAndFootings) {
  for (const char* f : {"vxprtconfig.dbf", "vxheadings.dbf", "vxtitles.dbf", "VXFootingsPr.dbf",
                        "VXFootingsIn.dbf", "vxfamily.dbf", "vxcountry.dbf"})
    ASSERT_TRUE(fs::exists(kPdata / f)) << f << ": build the vx_pdata target";
  auto prtconfig = Table::open(kPdata / "vxprtconfig.dbf", true);
  auto headings = Table::open(kPdata / "vxheadings.dbf", true);
  auto titles = Table::open(kPdata / "vxtitles.dbf", true);
  auto footingspr = Table::open(kPdata / "VXFootingsPr.dbf", true);
  auto footingsin = Table::open(kPdata / "VXFootingsIn.dbf", true);
  auto families = Table::open(kPdata / "vxfamily.dbf", true);
  auto countries = Table::open(kPdata / "vxcountry.dbf", true);

  // One current record per layout table, at the numbers the previous test pins down: 1 for the
  // configuration and 2 for the other four. The views below are made from these named records,
  // which stay alive to the end of the test.
  const vx::xbase::Record config = prtconfig->record(shippedRecord("prtconfig")),
                          heading = headings->record(shippedRecord("headings")),
                          title = titles->record(shippedRecord("titles")),
                          footingPr = footingspr->record(shippedRecord("footingspr")),
                          footingIn = footingsin->record(shippedRecord("footingsin"));
  const vx::print::RecordView configView(config), headingView(heading), titleView(title), prView(footingPr),
      inView(footingIn);

  // The family code is looked up by name and then put on the label, so the test does not depend on
  // which code the installed table gives to Fagaceae. The assertion guards the dereference.
  const auto code = find(*families, "family", "FAGACEAE");
  ASSERT_TRUE(code);
  vx::print::FieldMap label(vx::data::labelFields());
  label.set("genus", "Quercus").set("species", "alba").set("authority", "Aa");
  label.set("famcode", trimmed(families->get(*code, "famcode").str()));
  // The state fills the asterisk of the title, giving PLANTS OF OHIO, and the county gives
  // FRANKLIN COUNTY before the locality.
  label.set("country", "UNITED STATES").set("state", "Ohio").set("county", "Franklin");
  label.set("locality", "Along the river, 2 km N of town.").set("elevstr", "250 m");
  label.set("habitat", "Floodplain forest.").set("pltdesc", "Tree 20 m.");
  // |DN| splits the note: "Common in the area." gets a paragraph of its own further down, and the
  // text after the mark is printed with the determination, ahead of "det. C. D. Jones, 2019".
  label.set("note", "Common in the area. |DN| Keyed with the regional flora.");
  label.set("det", "C. D. Jones").set("detdate", "2019");
  label.set("coll_first", "A. B.").set("coll_last", "Smith").set("collno", "1234");
  label.set("collwith", "E. F. Brown").set("datecoll", "12 May 2019").set("common", "white oak");
  label.set("latcoord", "40.12").set("latns", "N").set("longcoord", "83.05").set("longew", "W");
  label.set("datum", "WGS84").set("photos", true);

  // The two empty braces are the family and country look-ups, which are assigned next and must be
  // in place before LabelRTF runs.
  vx::print::LabelContext ctx{label, configView, headingView, titleView, prView, inView, {}, {}};
  // Goes from code to name, the reverse of the look-up above; an unknown code gives nullopt and
  // not an empty name.
  ctx.family = [&](std::string_view key) -> std::optional<std::string> {
    if (auto r = find(*families, "famcode", key)) return families->get(*r, "family").str();
    return std::nullopt;
  };
  // find leaves the key as it is, so the "Mexico" label further down gets its formats only if
  // LabelRTF passes the name in upper case.
  ctx.country = [&](std::string_view key) -> std::optional<vx::print::CountryFormats> {
    if (auto r = find(*countries, "country", key))
      return vx::print::CountryFormats{countries->get(*r, "statefmt").str(),
                                       countries->get(*r, "countyfmt").str()};
    return std::nullopt;
  };

  // One string for each paragraph, in printing order. The comparison covers the control words as
  // well, so a changed font size, indent or space shows up as a failure.
  const std::vector<std::string> want = {
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\qc \\b HERBARIUM OF THE EXAMPLE COLLEGE\\b0 \\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs24\\qc\\sa60 \\b PLANTS OF OHIO\\b0 \\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20\\ql Fagaceae\\par }",
      "{\\pard\\keep\\keepn\\fi-288\\li288\\ri3480\\sa0\\fs20\\b \\i Quercus\\i0  \\i alba\\i0  Aa\\b0\\par }",
      "{\\pard\\keep\\keepn\\li288\\ri3480\\sa80\\fs20 Keyed with the regional flora.\\line det. C. D. "
      "Jones, 2019\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 \\b FRANKLIN COUNTY:\\b0  Along the river, 2 km N of "
      "town. Elev. 250 m. Floodplain forest. Tree 20 m.\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\sa60 Lat. 40.12 N  Long. 83.05 W   Datum: WGS84\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\tqr\\tx5045 A. B. Smith # 1234\\tab 12 May 2019\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li288\\ri3480\\ with E. F. Brown\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs20 Common in the area.\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Common name: white oak\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\ Additional material: photographs.\\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\fs18\\qc\\sb60 \\i Flora of the Example County project\\i0 \\par }",
      "{\\pard\\keep\\keepn\\fi0\\li0\\ri3480\\brdrt\\brdrs\\brdrw10\\brsp40\\fs18\\qc\\sb60 \\b Herbarium of the "
      "Example College\\b0 \\par }",
  };
  std::string expected;
  // Each paragraph ends in CR LF, the last one included.
  for (const auto& line : want) expected += line + "\r\n";
  EXPECT_EQ(vx::print::LabelRTF(ctx), expected);

  // A Mexican record takes the installed state and county formats; a cultivated one the
  // title's alternative.
  vx::print::FieldMap mx(vx::data::labelFields());
  // With cultcode set the title comes from alttitle, "CULTIVATED PLANTS OF *". Its asterisk takes
  // the country here, where the Ohio label took the state.
  mx.set("country", "Mexico").set("state", "Oaxaca").set("county", "Ixtlan").set("locality", "Roadside.");
  mx.set("cultcode", true);
  // Takes over the layout views and both look-ups from ctx; just the label differs.
  const vx::print::LabelContext withMx{mx,     configView, headingView, titleView,
                                       prView, inView,     ctx.family,  ctx.country};
  const std::string rtf = vx::print::LabelRTF(withMx);
  EXPECT_NE(rtf.find("\\b CULTIVATED PLANTS OF MEXICO\\b0 "), std::string::npos) << rtf;
  // "Edo. *" and "Mpio. *" from the country record become "Edo. Oaxaca" and "Mpio. Ixtlan". Only
  // these fragments are checked, as the full composition is compared above.
  EXPECT_NE(rtf.find("\\b Edo. Oaxaca:\\b0  Mpio. Ixtlan: Roadside."), std::string::npos) << rtf;
}
