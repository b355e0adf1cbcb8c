// What every fuzz target needs: a private scratch directory (in memory when /dev/shm exists,
// since every execution writes its input to files), whole-file writes, and the marker that
// splits one input into several files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace vxfuzz {

// Splits a two-part input (a table and its memo file, a table selector and an index, an
// expression and a record). The marker is long and odd enough never to turn up by chance in
// a real file, and the mutator still finds it in the seeds.
inline constexpr std::string_view kSplit = "\n==VXFUZZ==\n";

inline std::pair<std::string_view, std::string_view> split(std::string_view in, bool* found = nullptr) {
  size_t at = in.find(kSplit);
  if (found) *found = at != std::string_view::npos;
  if (at == std::string_view::npos) return {in, {}};
  return {in.substr(0, at), in.substr(at + kSplit.size())};
}

// The folder left by a fuzz process that is gone (one killed by a crash, a timeout or an
// out-of-memory finding never runs its exit-time clean-up): removed by the next process.
inline void removeDeadScratch(const std::filesystem::path& base) {
  std::error_code ec;
  const std::string prefix = "vxfuzz-";
  for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string pid = name.substr(prefix.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::filesystem::exists("/proc/" + pid, ec)) continue;
    std::filesystem::remove_all(e.path(), ec);
  }
}

// One directory per process, emptied before each input so that nothing of an earlier input
// (a rebuilt index, a leftover memo file) leaks into the next one, and removed at exit. The
// path is never destroyed: the exit-time clean-up runs after the destructors of statics made
// before it was registered, and a static path would be gone by then.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path* dir = [] {
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    removeDeadScratch(base);
    auto* p = new std::filesystem::path(base / ("vxfuzz-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*p);
    std::atexit([] {
      std::error_code ec2;
      std::filesystem::remove_all(scratch(), ec2);
    });
    return p;
  }();
  return *dir;
}

inline void clearScratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture directory: VX_FIXTURES from the environment, else the one the build saw.
inline std::filesystem::path fixtures() {
  const char* env = std::getenv("VX_FIXTURES");
  if (env && *env) return env;
#ifdef VX_FIXTURES
  return VX_FIXTURES;
#else
  return "tests/fixtures";
#endif
}

}  // namespace vxfuzz
