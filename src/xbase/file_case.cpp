#include "xbase/file_case.h"

#include <system_error>

#include "xbase/file_io.h"

namespace vx::xbase {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& dir, std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = dir.empty() ? fs::path(".") : dir;
  fs::path exact = dir / pathFromUtf8(name);
#ifndef _WIN32
  if (fs::is_regular_file(exact, ec)) return exact;
#else
  // Any spelling opens the file here; the directory's own is the one that messages name and
  // that a rename over the file keeps.
  if (!fs::is_regular_file(exact, ec)) return std::nullopt;
#endif

  std::optional<fs::path> best;
  fs::directory_iterator it(base, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::string fn = pathToUtf8(p.filename());
    if (!equalsNoCase(fn, name)) continue;
    std::error_code ec2;
    if (!fs::is_regular_file(p, ec2)) continue;
    if (fn == name) return exact;
    if (!best || fn < pathToUtf8(best->filename())) best = dir / p.filename();
  }
  return best;
}

}  // namespace vx::xbase
