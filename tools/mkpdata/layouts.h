// Layouts of the installed reference and print-layout tables, as they are shipped: already in
// the form the opening migrations produce, so that the first opening changes nothing.
#pragma once

#include <string>
#include <vector>

#include "xbase/field.h"

namespace vx::mkpdata {

struct TableLayout {
  std::string file;    // file name in the program-data directory, letter case as shipped
  std::string source;  // CSV under pdata/, whose header lists the fields in this order
  std::vector<xbase::FieldSpec> fields;
};

// In the order in which the program opens them.
const std::vector<TableLayout>& installedTables();

}  // namespace vx::mkpdata
