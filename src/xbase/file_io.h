// A small positional file wrapper for the table engine.
//
// Every read and write names its offset, and each write is handed to the operating system
// before the call returns (no unwritten bytes survive a call). That is the "write-through" the
// table's crash rules rest on: a process killed after writeAt() returned leaves those bytes in
// the file. There is no fsync: a power failure is not covered, a killed process is.
//
// Reads go through a small window of the file's bytes kept from the last read: a table walk
// reads a record, then its memos a few hundred bytes apart, then the next record, and one
// read of the operating system serves many of them. The window grows while reads move
// forward through the file and shrinks back for scattered reads. Writes through this File
// update the window, so it never shows older bytes than the file holds; like the size, it
// relies on the file being opened for this program's exclusive use (no other handle writes
// the file while this one is open).
//
// Errors throw XbaseError naming the file (its file name, not the whole path).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace vx::xbase {

// --- Paths and the program's strings. ---

// The program holds paths in std::string as UTF-8 on every system (the run context, the
// command line, messages). std::filesystem::path made from a narrow string, and its string(),
// go through the ANSI code page on Windows, which cannot hold most names ("Płock"); these two
// are the only crossings between the two, and on Windows they go through the wide form.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

class File {
 public:
  enum class Mode { Read, ReadWrite, Create };  // Create makes a new file or empties one

  File() = default;
  File(const std::filesystem::path& path, Mode mode);
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;
  ~File();

  bool isOpen() const { return buf_ && buf_->is_open(); }
  bool writable() const { return mode_ != Mode::Read; }
  const std::filesystem::path& path() const { return path_; }
  std::string name() const { return pathToUtf8(path_.filename()); }
  uint64_t size() const { return size_; }

  // Reads up to n bytes at pos; returns how many were read (fewer only at the end of file).
  size_t readAt(uint64_t pos, char* out, size_t n) const;
  // Reads exactly n bytes or throws XbaseError with `what` as the problem.
  std::string readExact(uint64_t pos, size_t n, std::string_view what) const;
  void writeAt(uint64_t pos, std::string_view bytes);
  // Writes at or past `from` that continue one another are held in memory (a few hundred
  // kilobytes at a time) and handed to the operating system together: at the next write
  // elsewhere, a read past the window, truncate(), close() or writeThrough(). Only for bytes
  // that nothing relies on before a later write (a batch of appends published by one write of
  // a header); every other write goes through as before, after the held bytes.
  void holdWritesFrom(uint64_t from);
  // Hands the held bytes to the operating system and writes through again. XbaseError when
  // they cannot be written.
  void writeThrough();
  // Cuts the file to `size` bytes (size() smaller than that: nothing happens).
  void truncate(uint64_t size);
  void close();

 private:
  enum class Op { None, Read, Write };
  void seek(uint64_t pos, Op op) const;
  [[noreturn]] void fail(const std::string& problem) const;

  std::filesystem::path path_;
  Mode mode_ = Mode::Read;
  // Reads from the operating system, past the window.
  size_t readRaw(uint64_t pos, char* out, size_t n) const;
  void writeOut(uint64_t pos, std::string_view bytes) const;
  void flushHeld() const;

  std::unique_ptr<std::filebuf> buf_;
  // Mutable: a write cut short, even one of the held bytes going out, may have made the file
  // longer than was known.
  mutable uint64_t size_ = 0;
  // The window: bytes of the file from windowOff_ on, as they are on disk.
  mutable std::string window_;
  mutable uint64_t windowOff_ = 0;
  mutable size_t windowWant_ = 0;  // how much the next refill reads
  // Where the stream stands after the last call, to spare a seek before the next call of the
  // same kind at that spot (sequential record reads); a change of direction always seeks.
  mutable uint64_t pos_ = 0;
  mutable Op lastOp_ = Op::None;
  // Held writes (holdWritesFrom): the bytes from heldOff_ on, newer than the file's.
  bool holding_ = false;
  uint64_t holdFrom_ = 0;
  mutable std::string held_;
  mutable uint64_t heldOff_ = 0;
};

// --- The few other operating-system calls of the engine. ---

// This process's id (names of temporary files that must not collide between programs).
unsigned long processId();
// Asks the operating system to put the file's bytes on the disk (fsync; FlushFileBuffers on
// Windows). False when it could not.
bool syncFile(const std::filesystem::path& path);
// Renames `from` over `to`. On Windows, where a plain rename never goes over an existing file,
// the rename with POSIX semantics where the system has it (a program reading the old file keeps
// it), else MoveFileEx with MOVEFILE_REPLACE_EXISTING, which a program holding the target open
// refuses: tried again briefly, then reported. Throws XbaseError naming `to`; `from` and `to`
// are then as they were.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// A file written whole: its bytes go to "<target>.vxtmp-<pid>" in the target's directory, and
// commit() flushes, syncs and renames that over the target. A process killed before the rename
// leaves the old file (and a temporary file whose name says whose it was); after it, the new
// one; never a part of either. Destroyed without commit(), it removes the temporary file.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::filesystem::path target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The stream to write to (binary). Throws XbaseError when the file cannot be created.
  std::ostream& stream() { return out_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return tmp_; }
  // Throws XbaseError naming the target when a write failed (disk full) or the rename did;
  // the target is then as it was.
  void commit();

 private:
  std::filesystem::path target_, tmp_;
  std::ofstream out_;
  bool done_ = false;
};

// Removes what a killed writer left beside `target` under ReplacingFile's names (files, or the
// directory a label-file export builds in) when the process that named it is gone.
void removeStaleReplacements(const std::filesystem::path& target);
// The same for every target in `dir` (the label files' directory, swept when a label file is
// opened for writing: a killed export leaves its temporary file there).
void removeStaleReplacementsIn(const std::filesystem::path& dir);
// The temporary name ReplacingFile uses for `target`.
std::filesystem::path replacingName(const std::filesystem::path& target);
// Writes `bytes` as the whole of `target` through a ReplacingFile.
void writeFileWhole(const std::filesystem::path& target, std::string_view bytes);

}  // namespace vx::xbase
