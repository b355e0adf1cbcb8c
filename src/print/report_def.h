// Report definitions: the ".frx" files of the print directory.
//
// A definition is a FoxPro report table (a DBF with its ".frt" memo file), one record per
// report object. The print run needs two things of it: that a definition of the configured
// name exists, and whether one of its objects shows the work table's `label` field (then the
// labels are composed into that field for it). Previewing and printing a definition is the
// report engine's business, not this file's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx::print {

// The definition `name` + ".frx" in `printDir` (the name found in any letter case, as users
// copy these files from Windows); nothing when there is none. A name that is empty or holds a
// path separator names no definition of the print directory.
std::optional<std::filesystem::path> findReportDefinition(const std::filesystem::path& printDir,
                                                          std::string_view name);

// Whether an object of the definition refers to "vxwinprint.label" (letter case ignored) in
// its expression or its name: a field object holds it in its expression, a bound picture or
// OLE object (how a general field is shown) in its name. Objects marked deleted do not count. Throws XbaseError when the
// definition cannot be read.
bool showsWorkTableLabel(const std::filesystem::path& frx);

}  // namespace vx::print
