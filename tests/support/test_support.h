// What every test suite needs: scratch directories that remove themselves, the fixture
// directory, and whole-file reads, writes and byte patches.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vxtest {

// A directory as a run-context value: with the platform's separator at its end.
inline std::string dirText(const std::filesystem::path& p) {
  return p.string() + static_cast<char>(std::filesystem::path::preferred_separator);
}

// Whether `dir` holds an entry spelt exactly `name` (Windows finds "HERB.VXW" as "herb.vxw").
inline bool hasEntrySpelt(const std::filesystem::path& dir, const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string() == name) return true;
  return false;
}

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. Names are random, so parallel test processes never share one.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path p = std::filesystem::temp_directory_path() /
                                ("vx-test-" + std::to_string(rd()) + "-" + std::to_string(serial++));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) {
        path_ = p;
        return;
      }
    }
    throw std::runtime_error("cannot make a scratch directory");
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }
  // The directory as a run-context value: with its separator at the end.
  std::string dir() const { return dirText(path_); }

 private:
  std::filesystem::path path_;
};

// The fixture directory (tests/fixtures; VX_FIXTURES in the environment wins).
inline std::filesystem::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
#ifdef VX_FIXTURES
  return std::filesystem::path(env && *env ? env : VX_FIXTURES);
#else
  return std::filesystem::path(env ? env : "");
#endif
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Which file a name names now (inode, or volume and file index on Windows): a file renamed
// over another is another file even with the same bytes. 0 when the name names nothing.
inline uint64_t fileIdentity(const std::filesystem::path& p) {
#ifdef _WIN32
  HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return 0;
  return (uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow) ^
         (uint64_t(info.dwVolumeSerialNumber) << 40);
#else
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_ino);
#endif
}

// Overwrites bytes at `offset` (growing the file with NULs when it is shorter).
inline void patchFile(const std::filesystem::path& p, uint64_t offset, std::string_view bytes) {
  std::string s = readFile(p);
  if (offset + bytes.size() > s.size()) s.resize(offset + bytes.size(), '\0');
  s.replace(offset, bytes.size(), bytes);
  writeFile(p, s);
}

// A GoogleTest name for one case of a parameterised test, made of what the case says (its
// description or its fixture's path), so that a failure names the case instead of dumping the
// parameter's bytes: every run of other characters becomes one '_'.
inline std::string caseName(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (word) out += c;
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "case" : out;
}

}  // namespace vxtest
