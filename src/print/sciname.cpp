/*
 * Builds a scientific name from a label record's fields, as text with style markers that is not
 * yet RTF. LabelSciName picks one of two builders from the print configuration; each makes the
 * genus, species and authority part, gets two infraspecific parts from a helper, joins them and
 * tidies the spaces last. StringConCat drops a blank field together with its markers and
 * separator, so the pieces carry their own separators and may double them until that last step.
 */
#include "print/sciname.h"

#include "print/rtf.h"

namespace vx::print {

namespace {

const std::string NB(kNoBreak);

std::string epithetMarker(std::string_view style) {
  std::string s = rtrim(style);
  if (s == "I") return "~";
  if (s == "N") return "";
  return "^";
}

// A qualifier and epithet pair names a cultivar when the qualifier says "cv." or the epithet
// comes in apostrophes.
bool isCultivar(std::string_view qualifier, std::string_view epithet) {
  return rtrim(qualifier).find("cv.") != std::string::npos || (!epithet.empty() && epithet.front() == '\'');
}

// An epithet that opens with an apostrophe loses all its apostrophes before the new pair goes on,
// so 'Alba' does not get a second pair.
std::string quotedCultivar(std::string_view epithet) {
  const bool quoted = !epithet.empty() && epithet.front() == '\'';
  std::string out(1, '\'');
  out += quoted ? trim(replaceAll(epithet, "'", "")) : trim(epithet);
  out += '\'';
  return out;
}

// A qualifier of just "cv." becomes empty here, and StringConCat then drops it with its separator.
std::string withoutCv(std::string_view qualifier) { return replaceAll(qualifier, "cv.", ""); }

struct NameParts {
  std::string name, p1, p2;
};

// Wrap style "1": ordinary spaces throughout.
std::string infraPart1(const RecordFields& r, const char* rank, const char* epithet, const char* auth,
                       const std::string& E) {
  std::string q = r.text(rank), e = r.text(epithet);
  std::string p;
  if (isCultivar(q, e)) p = StringConCat(withoutCv(q), "", " ") + StringConCat(quotedCultivar(e), "", " ");
  else p = StringConCat(q, "", " ") + StringConCat(e, E, E + " ");
  // Rank "var.", epithet "alba" and author "L." with marker "^" give "var. ^alba^ L. ", closing
  // space included.
  return p + StringConCat(r.text(auth), "", " ");
}

// Wrap style "2": words bound by non-breaking spaces.
std::string infraPart2(const RecordFields& r, const char* rank, const char* epithet, const char* auth,
                       const std::string& E) {
  std::string q = r.text(rank), e = r.text(epithet);
  std::string p;
  if (isCultivar(q, e))
    p = StringConCat(SpacetoNoBreak(withoutCv(q)), "", NB) +
        StringConCat(SpacetoNoBreak(quotedCultivar(e)), "", NB);
  else p = StringConCat(SpacetoNoBreak(q), NB, "") + StringConCat(SpacetoNoBreak(e), NB + E, E + NB);
  // The same fields give "\~var.\~^alba^\~L. " here: trim takes only spaces, so the leading
  // non-breaking space stays until FmtSciName2 drops it beside an ordinary one.
  return trim(p) + StringConCat(SpacetoNoBreak(r.text(auth)), "", " ");
}

// A rank below genus with no species (a section, say) stays on the genus line.
bool belowGenusOnly(const RecordFields& r) {
  return isBlank(r.text("species")) && isBlank(r.text("authority")) && isBlank(r.text("infra1auth")) &&
         !isBlank(r.text("infra1"));
}

}  // namespace

std::string FmtSciName(const RecordFields& r, std::string_view style) {
  const std::string E = epithetMarker(style);
  std::string name = StringConCat(r.text("gnmodif"), "", " ") + StringConCat(r.text("genus"), E, E + " ");
  std::string q = r.text("spmodif"), sp = r.text("species");
  if (isCultivar(q, sp))
    name += StringConCat(withoutCv(q), "", " ") + StringConCat(quotedCultivar(sp), "", " ");
  else name += StringConCat(q, "", " ") + StringConCat(sp, E, E + " ");
  name = trim(name + StringConCat(r.text("authority"), "", " "));
  std::string p1 = infraPart1(r, "rank1", "infra1", "infra1auth", E);
  std::string p2 = infraPart1(r, "rank2", "infra2", "infra2auth", E);

  std::string out;
  if (belowGenusOnly(r)) {
    out = name + " " + p1 + (p2.empty() ? "" : " " + p2);
  } else {
    out = trim(name);
    if (!p1.empty()) out += "\r\n" + p1;
    // A second part without a first starts the new line itself; otherwise it follows the first on
    // the same line.
    if (!p2.empty()) out += (p1.empty() ? "\r\n" : " ") + p2;
  }
  // The first part ends in a space and another joins the second to it; the two become one here.
  return replaceAll(out, "  ", " ");
}

std::string FmtSciName2(const RecordFields& r, std::string_view style) {
  const std::string E = epithetMarker(style);
  std::string name = StringConCat(r.text("gnmodif"), "", NB) + StringConCat(r.text("genus"), E, E + NB);
  std::string q = r.text("spmodif"), sp = r.text("species");
  if (isCultivar(q, sp))
    name += StringConCat(withoutCv(q), "", NB) + StringConCat(SpacetoNoBreak(quotedCultivar(sp)), "", NB);
  else name += StringConCat(q, "", NB) + StringConCat(SpacetoNoBreak(sp), E, E + " ");
  name = trim(name + StringConCat(SpacetoNoBreak(r.text("authority")), "", " "));
  std::string p1 = infraPart2(r, "rank1", "infra1", "infra1auth", E);
  std::string p2 = infraPart2(r, "rank2", "infra2", "infra2auth", E);

  std::string out;
  if (belowGenusOnly(r)) {
    out = name + " " + p1 + (p2.empty() ? "" : " " + p2);
  } else {
    out = name;
    if (!p1.empty()) out += " " + p1;
    if (!p2.empty()) out += (p1.empty() ? "\r\n" : " ") + p2;
  }
  // Where a non-breaking space meets an ordinary one, the line may break there: keep one space.
  out = replaceAll(out, NB + " ", " ");
  // Both replacements are needed when a space has a non-breaking one on each side: "^Carex^\~
  // \~sect." becomes "^Carex^ \~sect." above and "^Carex^ sect." here.
  out = replaceAll(out, " " + NB, " ");
  return replaceAll(out, "  ", " ");
}

std::string LabelSciName(const RecordFields& labels, const RecordFields& prtconfig) {
  std::string epithet = rtrim(prtconfig.text("epifontsty"));
  // epithetMarker also underlines for an unknown style, so a new default has to be set in both
  // places.
  if (epithet != "U" && epithet != "I" && epithet != "N") epithet = "U";
  if (rtrim(prtconfig.text("sciwrap")) == "2") return FmtSciName2(labels, epithet);
  return FmtSciName(labels, epithet);
}

}  // namespace vx::print
