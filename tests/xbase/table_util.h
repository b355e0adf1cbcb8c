// Helpers of the table engine tests: fixture paths, scratch directories, byte patches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vx::xbase::test {

// A fixture file under tests/fixtures (VX_FIXTURES in the environment wins).
std::filesystem::path fixture(std::string_view relative);

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

 private:
  std::filesystem::path path_;
};

// Copies a fixture into `dir` (writable, whatever the fixture's permissions), optionally
// under another name; returns the copy's path.
std::filesystem::path copyFixture(std::string_view relative, const std::filesystem::path& dir,
                                  std::string_view newName = {});

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, std::string_view bytes);
// Overwrites bytes at `offset`.
void patchFile(const std::filesystem::path& p, uint64_t offset, std::string_view bytes);
std::string le32(uint32_t v);
std::string be32(uint32_t v);

}  // namespace vx::xbase::test
