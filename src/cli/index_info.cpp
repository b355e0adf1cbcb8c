/*
 * Reads a table's structural index for display, opening it read-only. The two functions treat
 * trouble differently: structuralTags() turns a missing or unreadable index into a note and an
 * empty list, while orderWalk() throws, since without the tag there is no order to return.
 */
#include "cli/index_info.h"

#include <algorithm>

#include "xbase/file_io.h"
#include "xbase/index_mark.h"
#include "xbase/workarea.h"

namespace vx::cli {

std::optional<std::vector<xbase::TagInfo>> structuralTags(const xbase::Table& table,
                                                          std::vector<std::string>& notes) {
  auto path = xbase::findStructuralIndex(table.path());
  if (!path) {
    if (table.info().tableFlags & 0x01)
      notes.push_back("the table is marked as having a structural index, but there is no " +
                      xbase::pathToUtf8(xbase::indexPathFor(table.path()).filename()));
    return std::vector<xbase::TagInfo>{};
  }
  // The mark only adds a note; the tags are still read below.
  if (xbase::hasOpenMark(*path))
    notes.push_back(xbase::pathToUtf8(path->filename()) +
                    " was not closed by the program that last changed it; `vxtool check` "
                    "tells whether it still matches the table");
  // An exception from opening the index ends here, so the caller can still show the rest of the
  // table.
  try {
    return xbase::CdxFile::open(*path, /*readOnly=*/true)->tags();
  } catch (const std::exception& e) {
    notes.push_back(std::string(e.what()) + "; opening the table in the program rebuilds it");
    return std::vector<xbase::TagInfo>{};
  }
}

std::vector<uint32_t> orderWalk(const xbase::Table& table, std::string_view name) {
  auto path = xbase::findStructuralIndex(table.path());
  if (!path)
    throw xbase::XbaseError(xbase::pathToUtf8(table.path().filename()), "the table has no structural index");
  auto cdx = xbase::CdxFile::open(*path, /*readOnly=*/true);
  int tag = cdx->tagIndex(name);
  if (tag < 0)
    throw xbase::XbaseError(xbase::pathToUtf8(path->filename()), "there is no tag " + std::string(name));
  std::vector<uint32_t> out;
  for (const xbase::IndexEntry& e : cdx->readAll(tag)) out.push_back(e.recno);
  // Entries are read in one direction for every tag, so a descending one is turned round: records
  // 4, 1, 7 come out as 7, 1, 4.
  if (cdx->tags()[static_cast<size_t>(tag)].descending) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace vx::cli
