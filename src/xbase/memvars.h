// The named-variable store: FoxPro memory-variable files (".mem", SAVE TO / RESTORE FROM),
// which also hold the ".vxwtemplate" files. Reads what FoxPro 2.6 and Visual FoxPro wrote;
// writes the short-name form both of them read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "xbase/value.h"

namespace vx::xbase {

struct MemVar {
  std::string name;            // as stored (upper case in files FoxPro wrote)
  bool isArray = false;
  Value value;                 // scalars
  std::vector<Value> elements; // arrays, row-major
  int rows = 0, cols = 0;      // arrays: cols 0 for a one-dimensional array
};

std::vector<MemVar> readMemFile(const std::filesystem::path& file);   // throws XbaseError
void writeMemFile(const std::filesystem::path& file, const std::vector<MemVar>& vars);

}  // namespace vx::xbase
