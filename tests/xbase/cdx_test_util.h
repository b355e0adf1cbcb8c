// Helpers of the CDX tests: scratch directories, fixture copies and byte patches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "xbase/cdx.h"

namespace cdxtest {

namespace fs = std::filesystem;

// A VX_FIXTURES variable in the environment wins over the compiled-in path of the same name; one
// that is set but empty counts as unset.
inline fs::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
  return env && *env ? fs::path(env) : fs::path(VX_FIXTURES);
}

// A fresh directory for one test, removed when the object goes.
class ScratchDir {
 public:
  // Works only while a test is running, because current_test_info() is null otherwise. Names of
  // parameterised tests contain '/', which would split the directory name into levels, and the
  // random number keeps test processes running side by side apart.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (auto& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / ("vx_cdx_" + std::to_string(std::random_device{}()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the whole test program.
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// A file that cannot be opened gives an empty string, not an error, so a wrong fixture name shows
// up only later, as an empty file.
inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A writable copy of a fixture in `dir`.
inline fs::path copyFixture(const ScratchDir& dir, const std::string& rel, const std::string& as = "") {
  fs::path src = fixtures() / rel;
  fs::path dst = dir / (as.empty() ? src.filename().string() : as);
  writeBytes(dst, readBytes(src));
  return dst;
}

// Overwrites in place and never grows the string: at() throws std::out_of_range past the end, with
// the bytes before that point already changed.
inline void patch(std::string& bytes, size_t off, std::initializer_list<uint8_t> b) {
  for (uint8_t v : b) bytes.at(off++) = static_cast<char>(v);
}
// Low byte first: 0x1234 is stored as 34 12.
inline void patchU16(std::string& bytes, size_t off, uint16_t v) {
  patch(bytes, off, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}
inline void patchU32(std::string& bytes, size_t off, uint32_t v) {
  patch(bytes, off,
        {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
         static_cast<uint8_t>(v >> 24)});
}
// High byte first, the reverse of patchU32: 0x00000102 is stored as 00 00 01 02.
inline void patchBE32(std::string& bytes, size_t off, uint32_t v) {
  patch(bytes, off,
        {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
         static_cast<uint8_t>(v)});
}

// Every tag validated and read; the first XbaseError's text, or "" when all is well.
inline std::string problemsOf(const fs::path& file) {
  try {
    auto f = vx::xbase::CdxFile::open(file, true);
    for (size_t i = 0; i < f->tags().size(); ++i) {
      int t = static_cast<int>(i);
      // Tags that are not supported are passed over, so "" says nothing about them.
      if (!f->tags()[i].supported()) continue;
      f->validate(t);
      f->readAll(t);
      f->keyCount(t);
    }
    return "";
  } catch (const vx::xbase::XbaseError& e) {
    return e.what();
  }
}

}  // namespace cdxtest
