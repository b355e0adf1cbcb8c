// What vx_crash_writer writes, so that the test that kills it knows what to expect: every
// value is a function of the record's id and its version number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/field.h"

namespace vx::crashplan {

inline std::vector<xbase::FieldSpec> fields() {
  return {{"ID", 'N', 8, 0},   {"VER", 'N', 6, 0},  {"NAME", 'C', 40, 0},
          {"NOTE", 'M', 4, 0}, {"MORE", 'M', 4, 0}, {"FLAG", 'L', 1, 0}};
}

inline uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 2654435761u ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return h;
}

inline std::string name(uint32_t id, uint32_t ver) {
  return "rec " + std::to_string(id) + " v" + std::to_string(ver);
}

// Texts of varying length (0 to ~700 bytes), so that rewrites sometimes fit in the old
// blocks and sometimes do not.
inline std::string text(char tag, uint32_t id, uint32_t ver) {
  uint32_t len = mix(id * 2 + (tag == 'M'), ver) % 700;
  if (len < 20) return {};
  std::string unit = std::string(1, tag) + std::to_string(id) + "." + std::to_string(ver) + ";";
  std::string s;
  while (s.size() < len) s += unit;
  s.resize(len);
  return s;
}

}  // namespace vx::crashplan
