// A memory-variable (.mem) file read whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "xbase/error.h"
#include "xbase/memvars.h"

using namespace vx::xbase;

namespace {

[[noreturn]] void fault(const std::string& what) {
  fprintf(stderr, "fuzz_mem: %s\n", what.c_str());
  __builtin_trap();
}

// Equal values, a NaN being equal to a NaN (a .mem file can hold any double).
bool sameValue(const Value& a, const Value& b) {
  if (a.isNum() && b.isNum()) return a.num() == b.num() || (a.num() != a.num() && b.num() != b.num());
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxfuzz::clearScratch();
  const auto path = vxfuzz::scratch() / "t.mem";
  vxfuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    std::vector<MemVar> vars = readMemFile(path);
    for (const MemVar& v : vars) (void)findMemVar(vars, v.name);
    // What was read must be writable and read back the same (the program saves settings it
    // restored): a round trip that throws is fine, one that loses or changes values is not.
    const auto again = vxfuzz::scratch() / "u.mem";
    try {
      writeMemFile(again, vars);
    } catch (const XbaseError&) {
      return 0;
    }
    std::vector<MemVar> back = readMemFile(again);
    if (back.size() != vars.size()) fault("the round trip changed the number of variables");
    for (size_t i = 0; i < vars.size(); ++i) {
      const MemVar& a = vars[i];
      const MemVar& b = back[i];
      if (findMemVar(back, a.name) == nullptr) fault("variable " + a.name + " lost in the round trip");
      if (a.isArray != b.isArray || a.elements.size() != b.elements.size())
        fault("variable " + a.name + " changed shape in the round trip");
      if (!a.isArray && !sameValue(a.value, b.value))
        fault("variable " + a.name + " changed value in the round trip");
      for (size_t k = 0; k < a.elements.size(); ++k)
        if (!sameValue(a.elements[k], b.elements[k]))
          fault("element " + std::to_string(k + 1) + " of " + a.name + " changed");
    }
  } catch (const XbaseError&) {
  }
  return 0;
}
