// Helpers of the table engine tests: fixture paths, scratch directories, byte patches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/test_support.h"

namespace vx::xbase::test {

// A fixture file under tests/fixtures (VX_FIXTURES in the environment wins).
std::filesystem::path fixture(std::string_view relative);

using ScratchDir = vxtest::TempDir;
using vxtest::patchFile;
using vxtest::readFile;
using vxtest::writeFile;

// Copies a fixture into `dir` (writable, whatever the fixture's permissions), optionally
// under another name; returns the copy's path.
std::filesystem::path copyFixture(std::string_view relative, const std::filesystem::path& dir,
                                  std::string_view newName = {});

std::string le32(uint32_t v);
std::string be32(uint32_t v);

}  // namespace vx::xbase::test
