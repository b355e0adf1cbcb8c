// The structural index as `vxtool info` shows it. Kept in its own file so that index support
// plugs in here without touching the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/table.h"

namespace vx::cli {

// The tags of the table's structural index (same base name, ".cdx") in their stored sequence:
// an empty list when the table has none; nullopt while this build cannot read indexes, and
// `vxtool info` then leaves "tags" out. `notes` receives sentences worth telling the user
// (an index that had to be rebuilt, say).
std::optional<std::vector<xbase::TagInfo>> structuralTags(const xbase::Table& table,
                                                          std::vector<std::string>& notes);

// Record numbers in the walk order of the tag `name` (backwards for a descending tag), as the
// index file holds them. XbaseError when there is no index, no such tag, or it is damaged.
std::vector<uint32_t> orderWalk(const xbase::Table& table, std::string_view name);

}  // namespace vx::cli
