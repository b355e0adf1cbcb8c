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

// One directory per process, emptied before each input so that nothing of an earlier input
// (a rebuilt index, a leftover memo file) leaks into the next one.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::filesystem::path p = base / ("vxfuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    std::atexit([] {
      std::error_code ec2;
      std::filesystem::remove_all(scratch(), ec2);
    });
    return p;
  }();
  return dir;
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
