#include "cli/index_info.h"

namespace vx::cli {

std::optional<std::vector<xbase::TagInfo>> structuralTags(const xbase::Table&,
                                                          std::vector<std::string>&) {
  return std::nullopt;   // no index support yet
}

}  // namespace vx::cli
