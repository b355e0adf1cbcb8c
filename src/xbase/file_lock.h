// Exclusive use between programs: an operating-system lock on a table file.
//
// Every table this program changes is locked for writing while it is open; a table opened only
// to be read is locked for reading, so that any number of readers share it and no writer gets
// it meanwhile. The memo and index files are not locked: nobody opens them without their table.
// The desktop program and vxtool take the same lock through Table::open, so each refuses the
// other ("HERB.VXW is in use by another program.") instead of writing the same file at once.
//
// POSIX: flock() on a descriptor of our own, opened read-only (it takes a write lock all the
// same, and it works on read-only media). flock locks belong to the open file description, so
// closing the table's other descriptors never drops them (POSIX record locks would vanish at
// the first close() of any descriptor of the file in this process).
// Windows: LockFileEx on one byte far past the end of any table (region locks there are
// mandatory, and a lock over the data would block our own reads and writes through the other
// handle); the handle shares read, write and delete, so the table can still be replaced.
//
// A lock belongs to a file, not to its name. A rewrite that renames a new file over the table
// (restructure, purge, a new table) therefore locks the new file before the rename, and
// acquire() checks after locking that the name still names the file it locked: a program that
// opened the old file just before the rename finds the old file locked or, once the writer let
// it go, no longer the table, and tries again on the new one.
#pragma once

#include <filesystem>
#include <string>

#include "xbase/error.h"

namespace vx::xbase {

// The refusal of a table another program holds: "<file> is in use by another program."
class InUseError : public XbaseError {
 public:
  explicit InUseError(const std::string& file)
      : XbaseError("", file + " is in use by another program."), name_(file) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class FileLock {
 public:
  enum class Kind { Shared, Exclusive };

  FileLock() = default;
  FileLock(FileLock&& o) noexcept;
  FileLock& operator=(FileLock&& o) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Locks the file at `path` without waiting. Throws InUseError when another open file holds a
  // conflicting lock (in this process too: two openings of one table are two users of it), and
  // XbaseError when the file cannot be opened. A file system that keeps no locks (some network
  // shares) leaves the file unlocked rather than unusable; held() is then false.
  static FileLock acquire(const std::filesystem::path& path, Kind kind);

  bool held() const;
  Kind kind() const { return kind_; }
  void release();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  Kind kind_ = Kind::Shared;
};

}  // namespace vx::xbase
