// Helpers of the index and work-area tests: temporary directories, writable copies of the
// fixtures, raw byte patches, and Perl's XBase::Index (Debian's libdbd-xbase-perl) as an
// independent reader of .cdx files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace vx::testutil {

namespace fs = std::filesystem;

using TempDir = vxtest::TempDir;

fs::path fixtures();
// Copies the fixture files whose names begin with `stem` (any extension, any case) from the
// fixture directory `subdir` into `dir`, writable. Returns the copied paths.
std::vector<fs::path> copyFixture(const std::string& subdir, const std::string& stem, const fs::path& dir);

inline std::string readBytes(const fs::path& p) { return vxtest::readFile(p); }
inline void writeBytes(const fs::path& p, const std::string& bytes) { vxtest::writeFile(p, bytes); }
inline void patchBytes(const fs::path& p, uint64_t offset, const std::string& bytes) {
  vxtest::patchFile(p, offset, bytes);
}
uint32_t readU32(const fs::path& p, uint64_t offset);           // little-endian
void patchU32(const fs::path& p, uint64_t offset, uint32_t v);  // little-endian
void patchBE32(const fs::path& p, uint64_t offset, uint32_t v);

// Perl's reader. nullopt when /usr/bin/perl or XBase::Index is not there (the tests that
// need it then fail: perlIndexAvailable() tells them why).
bool perlIndexAvailable();
// Tag names as XBase::Index lists them (directory order: by name).
std::optional<std::vector<std::string>> perlTagNames(const fs::path& cdx);
// (key, recno) pairs of a tag in the order the reader walks it. `type` is 'C' or 'N'. Character
// keys come back without trailing blanks (the reader strips them).
struct PerlTag {
  std::string keyExpr, forExpr;
  std::vector<std::pair<std::string, uint32_t>> entries;
};
std::optional<PerlTag> perlReadTag(const fs::path& cdx, const std::string& tag, char type);

// The vxtool program of this build, run as a separate process: its exit status (-1 when it
// could not be started or did not exit) and what it wrote to standard output.
struct ToolRun {
  int status = -1;
  std::string out;
};
ToolRun runVxtool(const std::vector<std::string>& args);

}  // namespace vx::testutil
