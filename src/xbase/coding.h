// Fixed-width integers in the byte orders of the file formats: little-endian (the DBF header
// and its binary fields, CDX node headers, .mem files) and big-endian (FPT memo blocks, CDX
// interior entries and keys). Every reader and writer of those bytes uses these, over
// unsigned bytes or over the chars of a std::string.
#pragma once

#include <cstdint>
#include <string>

namespace vx::xbase {

inline uint16_t getLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t getLe64(const uint8_t* p) { return uint64_t{getLe32(p)} | (uint64_t{getLe32(p + 4)} << 32); }
inline uint32_t getBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void putBe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (7 - i)));
}

// The same over chars.
inline const uint8_t* bytesOf(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
inline uint8_t* bytesOf(char* p) { return reinterpret_cast<uint8_t*>(p); }
inline uint16_t getLe16(const char* p) { return getLe16(bytesOf(p)); }
inline uint32_t getLe32(const char* p) { return getLe32(bytesOf(p)); }
inline uint64_t getLe64(const char* p) { return getLe64(bytesOf(p)); }
inline uint32_t getBe32(const char* p) { return getBe32(bytesOf(p)); }
inline void putLe16(char* p, uint16_t v) { putLe16(bytesOf(p), v); }
inline void putLe32(char* p, uint32_t v) { putLe32(bytesOf(p), v); }
inline void putLe64(char* p, uint64_t v) { putLe64(bytesOf(p), v); }
inline void putBe32(char* p, uint32_t v) { putBe32(bytesOf(p), v); }
inline void putBe64(char* p, uint64_t v) { putBe64(bytesOf(p), v); }

// Appended to a growing buffer.
inline void appendLe16(std::string& out, uint16_t v) {
  char b[2];
  putLe16(b, v);
  out.append(b, 2);
}
inline void appendLe64(std::string& out, uint64_t v) {
  char b[8];
  putLe64(b, v);
  out.append(b, 8);
}

}  // namespace vx::xbase
