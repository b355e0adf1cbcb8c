/*
 * Composes the place paragraph, the coordinate lines and the sentence on additional material as
 * plain text with style markers. The three place functions are thin calls of place(), which takes
 * the state and county parts from divisions(), adds the elevation and whichever record fields the
 * chosen Body asks for, and joins the pieces. Whether the country leads depends on the title
 * record as well as the label, so this code must agree with LabelRTF on when a title prints.
 */
#include "print/locality.h"

#include "xbase/cp1252.h"

namespace vx::print {

namespace {

using xbase::cp1252::upper;

std::string deleteCRLF(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The state/county part and the second (county) part of the place paragraph, the latter never
// bold.
void divisions(const LabelContext& ctx, std::string& D, std::string& D2) {
  const RecordFields& r = ctx.labels;
  const std::string state = r.text("state"), county = r.text("county"), country = r.text("country");
  D.clear();
  D2.clear();
  if (isUnitedStates(r)) {
    if (!isBlank(county)) {
      // Orleans in Louisiana gives "ORLEANS PARISH:", Travis in Texas "TRAVIS COUNTY:"; in Alaska
      // the name stands without such a word.
      const std::string st = upper(trim(state));
      D = upper(trim(county)) + (st == "LOUISIANA" ? " PARISH:" : st == "ALASKA" ? ": " : " COUNTY:");
    }
  } else {
    std::optional<CountryFormats> fmt;
    if (ctx.country) fmt = ctx.country(upper(country));
    // Formats apply only when a state is given; a county alone takes the plain form below. With a
    // statefmt of "Prov. *", Ontario becomes "Prov. Ontario:".
    if (fmt && !isBlank(state)) {
      D = (isBlank(fmt->statefmt) ? trim(state) : replaceAll(trim(fmt->statefmt), "*", trim(state))) + ":";
      if (!isBlank(county))
        D2 = (isBlank(fmt->countyfmt) ? trim(county) : replaceAll(trim(fmt->countyfmt), "*", trim(county))) +
             ":";
    } else {
      if (!isBlank(state)) D = trim(state) + ":";
      if (!isBlank(county)) D2 = trim(county) + ":";
    }
  }

  // The country leads unless the title printed on this very label already names it (or the
  // state). A record that brings its own title (|TI|) prints that one instead of the configured
  // title, so the configured title's "*" shows nothing there and the country must stay in the
  // place paragraph, or the label would carry no country at all.
  const RecordFields& t = ctx.titles;
  const bool cultivated = r.logical("cultcode");
  const bool ownTitle = !ExtractFld("|TI|", trim(r.text("note"))).empty();
  const bool titleNamesPlace =
      !ownTitle && t.recno() != 1 &&
      (cultivated ? t.text("alttitle") : t.text("title")).find('*') != std::string::npos;
  // Travis in Texas gives "USA: TEXAS: TRAVIS COUNTY:", and Ontario in Canada without formats
  // "CANADA: Ontario:".
  if (!titleNamesPlace) {
    if (isUnitedStates(r))
      D = "USA: " + (isBlank(state) ? std::string() : upper(trim(state)) + ": ") + trim(D);
    else D = (isBlank(country) ? std::string() : upper(trim(country)) + ": ") + trim(D);
  }
}

std::string elevation(const RecordFields& r) {
  const std::string e = r.text("elevstr");
  if (isBlank(e)) return {};
  // Avoids a double stop when the field already ends in one: "1200 ft." gives "Elev. 1200 ft."
  return replaceAll("Elev. " + trim(e) + ".", "..", ".");
}

enum class Body { LocHabPD, Loc, PDHabLoc };

std::string place(const LabelContext& ctx, std::string_view marker, Body kind) {
  const RecordFields& r = ctx.labels;
  std::string D, D2;
  divisions(ctx, D, D2);
  if (!D.empty()) D = std::string(marker) + D + std::string(marker);

  const std::string L = elevation(r);
  const std::string locality = r.text("locality");
  std::string B = trim(locality) + " " + StringConCat(L, "", " ");
  if (kind == Body::LocHabPD) {
    const std::string ancestpos = rtrim(ctx.prtconfig.text("ancestpos"));
    // Printed here only when ancestpos is neither B nor C, the values for which LabelRTF gives the
    // origin a paragraph of its own.
    const std::string O = (ancestpos != "C" && ancestpos != "B") ? trim(r.text("origin")) : std::string();
    if (!O.empty()) B += O + " ";
    const std::string habitat = r.text("habitat");
    if (!isBlank(habitat)) B += trim(habitat) + " ";
    B += trim(r.text("pltdesc"));
  } else if (kind == Body::PDHabLoc) {
    B += trim(r.text("habitat")) + " " + trim(r.text("pltdesc"));
  }
  B = deleteCRLF(B);

  const std::string locname = r.text("locname");
  // A locname "Big Bend" goes before "3 km N of camp" as "Big Bend: 3 km N of camp", but is left
  // out before "Big Bend, north rim". The comparison heeds letter case.
  if (!isBlank(locname)) {
    if (isBlank(locality)) B = trim(locname) + ". " + B;
    else if (!trim(locality).starts_with(trim(locname))) B = trim(locname) + ": " + B;
  }

  std::string out = trim(StringConCat(D, "", " ") + StringConCat(D2, " ", " ") + StringConCat(B, " ", " "));
  return trim(replaceAll(out, "  ", " "));
}

}  // namespace

// "United States of America" passes, "USA" does not. The answer selects the county wording, the
// leading "USA:" and the place shown in the title.
bool isUnitedStates(const RecordFields& labels) {
  return upper(trim(labels.text("country"))).starts_with("UNITED STATES");
}

std::string FmtLocHabPD(const LabelContext& ctx, std::string_view marker) {
  return place(ctx, marker, Body::LocHabPD);
}

std::string FmtLoc(const LabelContext& ctx, std::string_view marker) { return place(ctx, marker, Body::Loc); }

std::string FmtPDHabLoc(const LabelContext& ctx, std::string_view marker) {
  return place(ctx, marker, Body::PDHabLoc);
}

std::string FmtHabOriginPD(const RecordFields& r, std::string_view) {
  std::string H = trim(deleteCRLF(trim(r.text("habitat")) + " " + trim(r.text("origin"))));
  const std::string pltdesc = r.text("pltdesc");
  if (!isBlank(pltdesc)) H += "\r\n" + trim(deleteCRLF(trim(pltdesc)));
  return trim(replaceAll(H, "  ", " "));
}

std::string FmtLocCoord(const RecordFields& r) {
  const std::string datum = r.text("datum");
  std::string lines;
  auto addLine = [&lines](const std::string& line) {
    if (!lines.empty()) lines += "\r\n";
    lines += line;
  };
  const std::string zone = r.text("utmzone"), east = r.text("utmeast"), north = r.text("utmnorth");
  // Zone, easting and northing must all be present. The datum is repeated on the latitude line, as
  // either line may stand alone.
  if (!isBlank(zone) && !isBlank(east) && !isBlank(north))
    addLine("UTM: Zone " + trim(zone) + trim(r.text("utmns")) + ", " + trim(east) + "  " + trim(north) +
            "  " + StringConCat(datum, "Datum: ", ""));
  const std::string lat = r.text("latcoord"), lon = r.text("longcoord");
  if (!isBlank(lat) && !isBlank(lon)) {
    const std::string ns = r.text("latns"), ew = r.text("longew");
    addLine("Lat. " + trim(lat) + (isBlank(ns) ? "" : " " + trim(ns)) + "  " + "Long. " + trim(lon) +
            (isBlank(ew) ? "" : " " + trim(ew)) + "  " + (isBlank(datum) ? "" : " Datum: " + trim(datum)));
  }
  const std::string survey = r.text("str");
  if (!isBlank(survey)) addLine(trim(survey) + ".");
  return trim(lines);
}

std::string FmtAddMaterial(const RecordFields& r, const RecordFields& cfg) {
  std::string F = r.logical("fieldalc") ? trim(cfg.text("fieldalc")) + " " : std::string();
  // Each name is both a logical field of the record and the configuration field with its wording;
  // the array's order is the print order.
  static const char* const kinds[] = {"photos", "dna", "spirit", "wood", "living"};
  bool any = false;
  for (const char* k : kinds) any = any || r.logical(k);
  if (!any) return F;
  std::string A;
  for (const char* k : kinds) {
    if (!r.logical(k)) continue;
    A = (A.empty() ? std::string() : A + trim(cfg.text("addseparat")) + " ") + trim(cfg.text(k));
  }
  A = trim(A);
  // With the texts "photos" and "wood", "," as addseparat and "Also:" as addmater this gives
  // "Also: photos, wood."; when no ticked kind has a text, nothing is added.
  if (!A.empty()) A = trim(cfg.text("addmater")) + " " + A + ".";
  return F + A;
}

}  // namespace vx::print
