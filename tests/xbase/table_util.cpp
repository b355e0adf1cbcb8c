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
  fs::path base = (env && *env) ? fs::path(env) : fs::path(VX_FIXTURES);
  return base / fs::path(std::string(relative));
}

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() /
                 ("vx-xbase-" + std::to_string(rd()) + "-" + std::to_string(serial++));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path copyFixture(std::string_view relative, const fs::path& dir, std::string_view newName) {
  fs::path src = fixture(relative);
  fs::path dst = dir / (newName.empty() ? src.filename() : fs::path(std::string(newName)));
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
  fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return dst;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void patchFile(const fs::path& p, uint64_t offset, std::string_view bytes) {
  std::string s = readFile(p);
  if (offset + bytes.size() > s.size()) s.resize(offset + bytes.size(), '\0');
  s.replace(offset, bytes.size(), bytes);
  writeFile(p, s);
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return s;
}

}  // namespace vx::xbase::test
