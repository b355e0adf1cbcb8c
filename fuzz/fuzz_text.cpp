// Text and number conversions that outside bytes pass through: Windows-1252 <-> UTF-8 (what
// a screen or a JSON reader gets from a table, and what a user types), 1252 letter case, and
// the fixed-point numbers of N and F fields. Besides "no crash", checks the round trips and
// lengths the headers promise.
// Input: one byte choosing the check, then the bytes it works on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "xbase/cp1252.h"
#include "xbase/expr.h"
#include "xbase/number_format.h"

using namespace vx::xbase;

namespace {

[[noreturn]] void fault(const char* what) {
  fprintf(stderr, "fuzz_text: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {  // 1252 text read from a table, shown and typed back
      std::string u = cp1252::toUtf8(in);
      auto back = cp1252::fromUtf8(u);
      if (back && *back != in) fault("1252 -> UTF-8 -> 1252 changed the text");
      std::string up = cp1252::upper(in), lo = cp1252::lower(in);
      if (up.size() != in.size() || lo.size() != in.size()) fault("case mapping changed the length");
      std::string buf(in);
      cp1252::upperInPlace(buf.data(), buf.size());
      if (buf != up) fault("upperInPlace differs from upper");
      cp1252::lowerInPlace(buf.data(), buf.size());
      if (buf != cp1252::lower(up)) fault("lowerInPlace differs from lower");
      break;
    }
    case 1: {  // UTF-8 a user typed
      std::string bad;
      auto t = cp1252::fromUtf8(in, &bad);
      if (t && cp1252::toUtf8(*t) != in) fault("UTF-8 -> 1252 -> UTF-8 changed the text");
      break;
    }
    case 2: {  // a number formatted into a field
      if (in.size() < sizeof(double) + 2) return 0;
      double v;
      std::memcpy(&v, in.data(), sizeof v);
      int width = static_cast<unsigned char>(in[8]) % 40;  // N fields are at most 20 wide
      int decimals = static_cast<unsigned char>(in[9]) % 20;
      std::string s = formatFixed(v, width, decimals);
      if (width > 0 && s.size() != static_cast<size_t>(width)) fault("formatFixed gave another width");
      (void)parseNumber(s);
      (void)foxStr(v, static_cast<signed char>(in[8]), static_cast<signed char>(in[9]));
      break;
    }
    case 3:  // a field's text read as a number
      (void)parseNumber(in);
      (void)foxVal(in);
      break;
  }
  return 0;
}
