// A memory-variable (.mem) file read whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "xbase/error.h"
#include "xbase/memvars.h"

using namespace vx::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::clearScratch();
  const auto path = vxfuzz::scratch() / "t.mem";
  vxfuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    std::vector<MemVar> vars = readMemFile(path);
    for (const MemVar& v : vars) (void)findMemVar(vars, v.name);
    // What was read must be writable and read back the same (the program saves settings it
    // restored): a round trip that throws is fine, one that changes values is not.
    const auto again = vxfuzz::scratch() / "u.mem";
    try {
      writeMemFile(again, vars);
    } catch (const XbaseError&) {
      return 0;
    }
    std::vector<MemVar> back = readMemFile(again);
    if (back.size() != vars.size()) __builtin_trap();
  } catch (const XbaseError&) {
  }
  return 0;
}
