/*
 * Tests and writes the four mark bytes through a File opened afresh for each call; the test turns
 * any failure to open or read into false, while the setter lets such errors reach its caller.
 */
#include "xbase/index_mark.h"

#include <string>

#include "xbase/cdx_page.h"
#include "xbase/file_io.h"

namespace vx::xbase {

bool hasOpenMark(const std::filesystem::path& cdx) {
  try {
    File f(cdx, File::Mode::Read);
    if (f.size() < cdx::kPageSize) return false;
    char buf[4];
    if (f.readAt(kOpenMarkOffset, buf, 4) != 4) return false;
    return std::string(buf, 4) == std::string(kOpenMark, 4);
  } catch (const std::exception&) {
    return false;
  }
}

void setOpenMark(const std::filesystem::path& cdx, bool on) {
  File f(cdx, File::Mode::ReadWrite);
  if (f.size() < cdx::kPageSize) return;
  f.writeAt(kOpenMarkOffset, on ? std::string(kOpenMark, 4) : std::string(4, '\0'));
}

}  // namespace vx::xbase
