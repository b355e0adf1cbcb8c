// Writes a label file in the layout of an earlier version (the current fields without the five
// that later versions added), with N records that each name themselves in their collection
// number and habitat memo, for the crash trials of the migration:
//   vx_old_layout FILE.vxw N
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "data/label_layout.h"
#include "xbase/table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vx_old_layout FILE.vxw N\n";
    return 2;
  }
  std::vector<vx::xbase::FieldSpec> fields;
  for (const auto& f : vx::data::labelFields())
    if (f.name != "fammodif" && f.name != "geouncert" && f.name != "set" && f.name != "permit" &&
        f.name != "catalogno")
      fields.push_back(f);
  auto t = vx::xbase::Table::create(argv[1], fields);
  const int collno = t->requireField("collno"), habitat = t->requireField("habitat"),
            genus = t->requireField("genus");
  const long n = std::atol(argv[2]);
  for (long i = 1; i <= n; ++i) {
    const std::string tag = "old-" + std::to_string(i);
    t->append({{genus, vx::xbase::Value(std::string("Quercus"))},
               {collno, vx::xbase::Value(tag)},
               {habitat, vx::xbase::Value("Habitat of " + tag)}});
  }
  return 0;
}
