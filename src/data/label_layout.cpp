#include "data/label_layout.h"

namespace vx::data {

// The last field, catalogno, is the herbarium's catalogue number or accession barcode. Twenty
// characters hold an institution's prefix with a ten-digit number ("BRIT-VDB-0001234567") and
// still make a Code 128 symbol that fits across a label column.
const std::vector<xbase::FieldSpec>& labelFields() {
  static const std::vector<xbase::FieldSpec> fields = {
      {"famcode", 'C', 4},     {"gnmodif", 'C', 7},     {"genus", 'C', 22},    {"spmodif", 'C', 7},
      {"species", 'C', 22},    {"authority", 'C', 200}, {"rank1", 'C', 7},     {"infra1", 'C', 50},
      {"infra1auth", 'C', 80}, {"rank2", 'C', 7},       {"infra2", 'C', 22},   {"infra2auth", 'C', 80},
      {"det", 'C', 70},        {"detdate", 'C', 20},    {"common", 'C', 150},  {"country", 'C', 30},
      {"state", 'C', 45},      {"county", 'C', 45},     {"locname", 'C', 70},  {"utmzone", 'C', 2},
      {"utmns", 'C', 1},       {"utmeast", 'C', 20},    {"utmnorth", 'C', 20}, {"latcoord", 'C', 14},
      {"latns", 'C', 1},       {"longcoord", 'C', 15},  {"longew", 'C', 1},    {"datum", 'C', 10},
      {"geouncert", 'N', 4},   {"str", 'C', 30},        {"elevstr", 'C', 18},  {"locality", 'M', 4},
      {"origin", 'M', 4},      {"habitat", 'M', 4},     {"pltdesc", 'M', 4},   {"reprostat", 'C', 3},
      {"coll_first", 'C', 25}, {"coll_last", 'C', 150}, {"collno", 'C', 12},   {"collwith", 'C', 200},
      {"datecoll", 'C', 40},   {"sheets", 'N', 2},      {"note", 'M', 4},      {"project", 'M', 4},
      {"projectno", 'C', 25},  {"permit", 'M', 4},      {"cultcode", 'L', 1},  {"fieldalc", 'L', 1},
      {"photos", 'L', 1},      {"dna", 'L', 1},         {"spirit", 'L', 1},    {"wood", 'L', 1},
      {"living", 'L', 1},      {"proofed", 'C', 1},     {"set", 'C', 10},      {"fammodif", 'C', 7},
      {"catalogno", 'C', 20},
  };
  return fields;
}

std::vector<xbase::FieldSpec> labelCreationFields() {
  std::vector<xbase::FieldSpec> fields;
  for (xbase::FieldSpec f : labelFields()) {
    // The fields that the migrations append come from the first opening, in their order.
    if (f.name == "fammodif" || f.name == "catalogno") continue;
    if (f.name == "infra1") f.length = 22;
    if (f.name == "locname") f.length = 60;
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace vx::data
