// The little the run context and the choice of the label file ask of the file system, behind an
// interface, so that tests can lay out a Windows installation (c:\vxwin2\, a documents folder
// with "vxwin_data") on any machine, and never depend on the real home directory.
//
// Paths here are narrow path strings, as the run context holds them: UTF-8 bytes on every
// system (xbase::pathFromUtf8 makes them paths). They are not label-file text (Windows-1252);
// use PathText() to put a path into a message.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vx::data {

// How paths are spelt. The directory rules are written once against this, so the Windows
// examples run verbatim in tests on Linux, and the POSIX form runs beside them.
struct PathStyle {
  char separator = '/';
  // Windows: "\" and "/" both separate, drive letters, HOMEPATH, "My Documents", letter case
  // of names does not matter and the program path is lower-cased.
  bool windows = false;

  static PathStyle posix() { return {'/', false}; }
  static PathStyle windowsStyle() { return {'\\', true}; }
  static PathStyle native() {
#ifdef _WIN32
    return windowsStyle();
#else
    return posix();
#endif
  }

  bool isSeparator(char c) const { return c == separator || (windows && c == '/'); }
  // `dir` with the separator added when it is not empty and does not end with one.
  std::string withSeparator(std::string dir) const;
  // The position of the last separator, or npos.
  std::size_t lastSeparator(const std::string& path) const;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool isDirectory(const std::string& path) const = 0;
  virtual bool isFile(const std::string& path) const = 0;
  // The name, as the directory spells it, of the file in `dir` called `name` without regard to
  // (ASCII) letter case; an exact match wins. Users copy label files from Windows, where
  // "MyLabels.VXW" and "mylabels.vxw" are the same file.
  virtual std::optional<std::string> findFile(const std::string& dir, const std::string& name) const = 0;
};

// The machine's own file system (std::filesystem). Relative paths are taken from the current
// directory.
const FileSystem& RealFileSystem();

// An invented file system for tests: directories and files named by full path in the given
// style. Adding a path adds its parent directories too.
class MemoryFileSystem : public FileSystem {
 public:
  explicit MemoryFileSystem(PathStyle style = PathStyle::native()) : style_(style) {}
  MemoryFileSystem& addDirectory(const std::string& path);
  MemoryFileSystem& addFile(const std::string& path);
  void remove(const std::string& path);

  bool isDirectory(const std::string& path) const override;
  bool isFile(const std::string& path) const override;
  std::optional<std::string> findFile(const std::string& dir, const std::string& name) const override;

 private:
  std::string key(const std::string& path) const;  // comparison form of a path
  void addParents(const std::string& path);
  PathStyle style_;
  std::map<std::string, std::string> dirs_;  // key -> path as added
  std::map<std::string, std::string> files_;
};

// ASCII-only lower case: safe on UTF-8 names, where lower-casing bytes above 127 would break
// characters.
std::string AsciiLower(std::string s);

// A native path as Windows-1252 text, for messages and screens that carry core text.
std::string PathText(const std::string& nativePath);

}  // namespace vx::data
