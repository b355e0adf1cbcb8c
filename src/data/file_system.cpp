/*
 * Provides two forms of one file system interface: one asks the machine, the other answers from
 * maps filled by its caller. The in-memory form stores each path as given under a comparison key,
 * and additions, removals and lookups go through key(), so that different spellings of a path
 * meet. PathStyle supplies the separator and letter-case rules, independent of the system the code
 * runs on.
 */
#include "data/file_system.h"

#include <filesystem>
#include <system_error>

#include "xbase/cp1252.h"
#include "xbase/file_case.h"
#include "xbase/file_io.h"

namespace vx::data {

namespace fs = std::filesystem;

std::string PathStyle::withSeparator(std::string dir) const {
  // An empty directory stays empty, so that a name joined to it remains relative instead of
  // landing at the root.
  if (!dir.empty() && !isSeparator(dir.back())) dir += separator;
  return dir;
}

std::size_t PathStyle::lastSeparator(const std::string& path) const {
  // The test comes before the decrement, so the unsigned index visits size - 1 down to 0 and an
  // empty path ends at once.
  for (std::size_t i = path.size(); i-- > 0;)
    if (isSeparator(path[i])) return i;
  return std::string::npos;
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string PathText(const std::string& nativePath) {
  // A name that 1252 cannot hold is shown as its bytes rather than not at all.
  return xbase::cp1252::fromUtf8(nativePath).value_or(nativePath);
}

namespace {

class Real : public FileSystem {
 public:
  bool isDirectory(const std::string& path) const override {
    if (path.empty()) return false;
    std::error_code ec;
    // With an error code passed in, a missing or unreadable path gives false instead of an
    // exception.
    return fs::is_directory(xbase::pathFromUtf8(path), ec);
  }
  bool isFile(const std::string& path) const override {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(xbase::pathFromUtf8(path), ec);
  }
  std::optional<std::string> findFile(const std::string& dir, const std::string& name) const override {
    // The table engine pairs a table with its memo and index files by the same rule.
    std::optional<fs::path> found = xbase::findFileNoCase(xbase::pathFromUtf8(dir), name);
    if (!found) return std::nullopt;
    return xbase::pathToUtf8(found->filename());
  }
};

}  // namespace

const FileSystem& RealFileSystem() {
  // Created on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Real real;
  return real;
}

// In Windows style "C:/VXWIN/" becomes "c:\vxwin", while "C:\" keeps its separator as "c:\". In
// POSIX style only trailing separators go and letter case still counts.
std::string MemoryFileSystem::key(const std::string& path) const {
  std::string k = path;
  if (style_.windows) {
    for (char& c : k)
      if (c == '/') c = '\\';
    k = AsciiLower(k);
  }
  // "c:\vxwin\" and "c:\vxwin" name the same directory; a root stays itself.
  while (k.size() > 1 && style_.isSeparator(k.back()) && !(style_.windows && k.size() == 3 && k[1] == ':'))
    k.pop_back();
  return k;
}

// Walks upwards from the key: "c:\vxwin\data\a.vxw" adds "c:\vxwin\data" and "c:\vxwin", then
// stops at "c:". Roots are not added, so a test that needs one must add it itself.
void MemoryFileSystem::addParents(const std::string& path) {
  std::string k = key(path);
  std::size_t sep = style_.lastSeparator(k);
  while (sep != std::string::npos && sep > 0) {
    std::string parent = k.substr(0, sep);
    if (style_.windows && parent.size() == 2 && parent[1] == ':') break;
    // emplace leaves an existing entry alone, so a spelling given to addDirectory() is not
    // replaced by the folded one from the key.
    dirs_.emplace(key(parent), parent);
    sep = style_.lastSeparator(parent);
  }
}

MemoryFileSystem& MemoryFileSystem::addDirectory(const std::string& path) {
  dirs_[key(path)] = path;
  addParents(path);
  return *this;
}

MemoryFileSystem& MemoryFileSystem::addFile(const std::string& path) {
  files_[key(path)] = path;
  addParents(path);
  return *this;
}

// Removes this one entry only; parents and anything beneath it remain.
void MemoryFileSystem::remove(const std::string& path) {
  dirs_.erase(key(path));
  files_.erase(key(path));
}

bool MemoryFileSystem::isDirectory(const std::string& path) const {
  return !path.empty() && dirs_.count(key(path)) > 0;
}

bool MemoryFileSystem::isFile(const std::string& path) const {
  return !path.empty() && files_.count(key(path)) > 0;
}

std::optional<std::string> MemoryFileSystem::findFile(const std::string& dir, const std::string& name) const {
  const std::string exact = style_.withSeparator(dir) + name;
  // In Windows style the key already ignores ASCII case; the scan below mainly serves POSIX style,
  // where an exact spelling has to win over other cases.
  if (auto it = files_.find(key(exact)); it != files_.end())
    return it->second.substr(style_.lastSeparator(it->second) + 1);
  const std::string dirKey = key(dir);
  const std::string want = AsciiLower(name);
  for (const auto& [k, original] : files_) {
    std::size_t sep = style_.lastSeparator(k);
    // The separator is kept so that a root survives: "/a.vxw" gives "/", which matches the key of
    // "/". For deeper directories key() strips it again.
    std::string parent = sep == std::string::npos ? std::string() : key(k.substr(0, sep + 1));
    if (parent != dirKey) continue;
    // Without a separator the position is npos, and npos + 1 wraps to 0, so the whole name is
    // taken.
    std::string base = original.substr(style_.lastSeparator(original) + 1);
    if (AsciiLower(base) == want) return base;
  }
  return std::nullopt;
}

}  // namespace vx::data
