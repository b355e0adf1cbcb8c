// Finding files without regard to letter case. Label files come from Windows, where
// "calls.dbf" and "calls.FPT" belong together; on a case-sensitive file system we still
// have to pair them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vx::xbase {

// The file `name` in `dir`, matched exactly when such a file exists, else the first entry
// (in name order) whose name equals `name` with ASCII letters compared without case.
// Directories are not matched. No match, or an unreadable directory: nullopt.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name);

// ASCII-only case-insensitive equality (file names, field names).
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace vx::xbase
