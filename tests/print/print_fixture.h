// Records for composing labels in tests: a label record with the label file's layout (so
// character fields come padded, as a table holds them) and layout records with their defaults.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "data/label_layout.h"
#include "print/context.h"
#include "print/field_map.h"

namespace vx::print::testing {

inline FieldMap blankLabel(uint32_t recno = 1) { return FieldMap(data::labelFields(), recno); }

// A configuration as an older table gets it when its fields are added: the defaults.
inline FieldMap defaultConfig() {
  FieldMap c;
  c.set("report", "richtext_file").set("repo_type", "T");
  c.set("ffontsize", 10).set("taxfontsty", "B").set("epifontsty", "U").set("sciwrap", "1");
  c.set("prtcommon", true).set("cnumprefix", "#").set("cnumnone", "[s.n.]").set("nfontsize", 10);
  c.set("nspbefore", 0).set("collrstyle", "N").set("ancestpos", "C").set("geouncpfx", "Uncertainty: ");
  c.set("projalign", "L").set("projfsize", 10).set("projstyle", "N").set("projpos", "C");
  c.set("projspbef", 0).set("projspaft", 0).set("projseplaw", 0).set("projseplbw", 0);
  return c;
}

// Record 1 of a heading, title or footing table: "none".
inline FieldMap noneRecord() { return FieldMap().setRecno(1); }

// The reference tables a label looks things up in, held in memory.
struct Lookups {
  std::map<std::string, std::string> families;      // upper-cased famcode -> family
  std::map<std::string, CountryFormats> countries;  // upper-cased country -> formats

  static std::string key(std::string_view s) {
    std::string k(s);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
  }
  FamilyLookup family() const {
    return [this](std::string_view code) -> std::optional<std::string> {
      auto it = families.find(key(code));
      if (it == families.end()) return std::nullopt;
      return it->second;
    };
  }
  CountryLookup country() const {
    return [this](std::string_view name) -> std::optional<CountryFormats> {
      auto it = countries.find(key(name));
      if (it == countries.end()) return std::nullopt;
      return it->second;
    };
  }
};

// One label's whole context, every part replaceable by a test.
struct Composition {
  FieldMap label = blankLabel();
  FieldMap config = defaultConfig();
  FieldMap heading = noneRecord();
  FieldMap title = noneRecord();
  FieldMap footingPr = noneRecord();
  FieldMap footingIn = noneRecord();
  Lookups lookups;

  LabelContext context() const {
    return LabelContext{label,     config,    heading,          title,
                        footingPr, footingIn, lookups.family(), lookups.country()};
  }
};

// The worked example of label composition: the record and the layout records whose label is
// the twelve paragraphs the label tests expect.
inline Composition workedExample() {
  Composition c;
  FieldMap& r = c.label;
  r.set("genus", "Quercus").set("species", "alba").set("authority", "Aa").set("famcode", "FAGA");
  r.set("country", "UNITED STATES").set("state", "Ohio").set("county", "Franklin");
  r.set("locality", "Along the river, 2 km N of town.").set("elevstr", "250 m");
  r.set("habitat", "Floodplain forest.").set("pltdesc", "Tree 20 m.");
  r.set("note", "Common in the area. |DN| Keyed with the regional flora.");
  r.set("det", "C. D. Jones").set("detdate", "2019");
  r.set("coll_first", "A. B.").set("coll_last", "Smith").set("collno", "1234").set("collwith", "E. F. Brown");
  r.set("datecoll", "12 May 2019").set("common", "white oak");
  r.set("latcoord", "40.12")
      .set("latns", "N")
      .set("longcoord", "83.05")
      .set("longew", "W")
      .set("datum", "WGS84");
  r.set("photos", true);
  c.lookups.families["FAGA"] = "Fagaceae";

  FieldMap& k = c.config;
  k.set("fampos", "A").set("famalign", "L").set("ffontsize", 10).set("epifontsty", "U").set("sciwrap", "1");
  k.set("detprefix", "det.").set("ancestpos", "C").set("collprefix", "").set("withprefix", "with");
  k.set("cnumprefix", "#").set("collrstyle", "N").set("nfontsize", 10).set("comprefix", "Common name:");
  k.set("prtcommon", true).set("photos", "photographs").set("addmater", "Additional material:");
  k.set("addseparat", ",").set("projpos", "C");

  c.heading = FieldMap().setRecno(2);
  c.heading.set("header", "HERBARIUM OF THE EXAMPLE COLLEGE").set("fontsize", 10).set("fontstyle", "B");
  c.heading.set("align", "C");
  c.title = FieldMap().setRecno(2);
  c.title.set("title", "PLANTS OF *").set("fontsize", 12).set("fontstyle", "B").set("align", "C");
  c.title.set("spaceafter", 60);
  return c;
}

}  // namespace vx::print::testing
