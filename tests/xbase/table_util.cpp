/*
 * Resolves fixture paths, makes copies that tests may change, and packs 32-bit numbers into bytes;
 * copyFixture finds its source through fixture, so both follow the same base directory.
 */
#include "table_util.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#ifndef VX_FIXTURES
#define VX_FIXTURES "tests/fixtures"
#endif

namespace fs = std::filesystem;

namespace vx::xbase::test {

fs::path fixture(std::string_view relative) {
  const char* env = std::getenv("VX_FIXTURES");
  // An empty variable counts as unset.
  fs::path base = (env && *env) ? fs::path(env) : fs::path(VX_FIXTURES);
  return base / fs::path(std::string(relative));
}

fs::path copyFixture(std::string_view relative, const fs::path& dir, std::string_view newName) {
  fs::path src = fixture(relative);
  fs::path dst = dir / (newName.empty() ? src.filename() : fs::path(std::string(newName)));
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
  // copy_file carries the source's permissions over, so the copy of a read-only fixture could not
  // be opened for writing without this.
  fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return dst;
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  // 0x12345678 gives 78 56 34 12.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string be32(uint32_t v) {
  std::string s(4, '\0');
  // 0x12345678 gives 12 34 56 78.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return s;
}

}  // namespace vx::xbase::test
