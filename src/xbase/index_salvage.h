// Reading what can still be read of a damaged .cdx: the tags' definitions.
//
// CdxFile::open refuses a file whose directory or tag headers cannot be trusted (a root
// pointer outside the file, say). The definitions themselves (names, expressions, flags) sit
// in the tag headers and usually survive such damage, and they are what a rebuild needs. This
// walks the tag directory as carefully as it can (every pointer checked, every walk bounded by
// the file's page count) and reads each tag header it reaches; anything it cannot read is left
// out. Nothing here is trusted for keys.
#pragma once

#include <filesystem>
#include <vector>

#include "xbase/cdx.h"

namespace vx::xbase {

// The definitions of the tags whose headers can be read, in stored sequence (by header
// offset). Key lengths and types are those of the file and should be recomputed. Empty when
// not even the directory can be read. Never throws.
std::vector<TagInfo> salvageTagDefs(const std::filesystem::path& cdx);

}  // namespace vx::xbase
