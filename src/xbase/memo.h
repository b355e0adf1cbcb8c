// Memo files: FPT (FoxPro, Visual FoxPro; read and write) and DBT (dBASE III / IV, read only).
//
// FPT layout:
//   header, 512 bytes: 0 uint32 BE next free block, 6 uint16 BE block size, rest zero;
//   block k starts at k * blockSize; the header fills the first ceil(512 / blockSize) blocks.
//   memo at block k: uint32 BE type (0 picture, 1 text, 2 object), uint32 BE data length,
//   the data; it occupies ceil((8 + length) / blockSize) consecutive blocks.
// There is no free list: a replaced text that no longer fits leaves its blocks behind, and
// only the records' pointers say which blocks are live.
//
// DBT, dBASE III: 512-byte blocks; a text starts at a block and ends at the first 0x1A (FoxBASE
// writes two). dBASE IV: block size at header offset 20, and each text starts with
// FF FF 08 00 and a uint32 LE length that counts those 8 bytes.
//
// Every problem with a memo (pointer past the end, length running past the end, a block that
// is no memo start) throws XbaseError naming the memo file; the table turns that into an
// unreadable field, not an unreadable table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xbase/file_io.h"

namespace vx::xbase {

enum class MemoKind { Fpt, DbtIII, DbtIV };

struct MemoBlock {
  uint32_t type = 1;
  std::string data;
};

class MemoFile {
 public:
  static constexpr uint32_t kTextType = 1;
  static constexpr uint32_t kObjectType = 2;
  static constexpr uint32_t kHeaderSize = 512;

  // Opens an existing memo file. A header that cannot be trusted throws XbaseError.
  static std::unique_ptr<MemoFile> open(const std::filesystem::path& path, MemoKind kind, bool writable);
  // Creates (or empties) an FPT file with only its header.
  static std::unique_ptr<MemoFile> createFpt(const std::filesystem::path& path, uint32_t blockSize = 64);
  // The header bytes of a new, empty FPT file.
  static std::string fptHeader(uint32_t blockSize, uint32_t nextFree);
  // One memo as stored in an FPT: its 8-byte block header, the data, zeros to a whole block.
  static std::string encodeFptBlock(uint32_t type, std::string_view data, uint32_t blockSize);
  // The same appended to `out`.
  static void appendFptBlock(std::string& out, uint32_t type, std::string_view data, uint32_t blockSize);

  MemoKind kind() const { return kind_; }
  const std::filesystem::path& path() const { return file_.path(); }
  std::string name() const { return file_.name(); }
  uint32_t blockSize() const { return blockSize_; }
  bool writable() const { return kind_ == MemoKind::Fpt && file_.writable(); }

  MemoBlock read(uint32_t block) const;
  // The same, the text into `data` (which keeps its room for the next read); returns the type.
  uint32_t readInto(uint32_t block, std::string& data) const;

  // --- FPT writing. ---
  uint32_t blocksFor(size_t dataLength) const;
  // Where the next appended memo goes: the first whole block past every byte of the file.
  // The header's pointer says the same in a sound file (the last block may be short); we do
  // not follow a damaged pointer into live texts, and blocks a killed writer left past the
  // pointer are simply passed over.
  uint32_t nextFree() const;
  // Number of blocks the memo starting at `block` occupies; 0 when it cannot be read.
  uint32_t blocksInUse(uint32_t block) const;
  // Whether the memo of `owner` (a record and field, as the table numbers them) may be
  // rewritten over the `used` blocks at `block`: only blocks that lay inside the file when it
  // was opened, or that this session appended for that same owner. A damaged pointer past the
  // old end may name blocks another record has taken since; those are never written over.
  bool mayRewriteInPlace(uint32_t block, uint32_t used, uint64_t owner) const;
  // Remembers that this session appended the memo of `owner` at `block`.
  void noteAppended(uint32_t block, uint64_t owner) { appended_[block] = owner; }
  // This session appended the memo of `owner` at `block`, so it knows its true length.
  bool appendedFor(uint32_t block, uint64_t owner) const {
    auto it = appended_.find(block);
    return it != appended_.end() && it->second == owner;
  }
  // Writes one memo at `block` in a single write: header, data, zeros to the end of its last
  // block, or of `clearBlocks` blocks when that is more (a text rewritten in place then leaves
  // no trace of the longer one it replaced). Callers clear an old run only when they know its
  // length is true: a damaged block header may claim the blocks of the memos that follow.
  void writeBlocks(uint32_t block, uint32_t type, std::string_view data, uint32_t clearBlocks = 0);
  // Writes already encoded memos (encodeFptBlock) that follow each other from `block` on.
  void writeEncoded(uint32_t block, std::string_view bytes);
  void setNextFree(uint32_t next);
  uint32_t headerNextFree() const { return headerNextFree_; }
  uint64_t fileSize() const { return file_.size(); }
  // File::holdWritesFrom and File::writeThrough of the memo file (a batch of appends).
  void holdWritesFrom(uint64_t from) { file_.holdWritesFrom(from); }
  void writeThrough() { file_.writeThrough(); }
  // Cuts the file back to `size` bytes (what an abandoned bulk append added).
  void truncate(uint64_t size) { file_.truncate(size); }
  void close() { file_.close(); }

 private:
  MemoFile(File f, MemoKind k) : file_(std::move(f)), kind_(k) {}
  uint32_t readFpt(uint32_t block, std::string& data) const;
  MemoBlock readDbt(uint32_t block) const;
  [[noreturn]] void fail(const std::string& problem) const;
  uint32_t headerBlocks() const { return (kHeaderSize + blockSize_ - 1) / blockSize_; }

  File file_;
  MemoKind kind_;
  uint32_t blockSize_ = 512;
  uint32_t headerNextFree_ = 0;
  uint32_t openEnd_ = 0;                             // nextFree() when the file was opened
  std::unordered_map<uint32_t, uint64_t> appended_;  // block -> owner, appended this session
};

}  // namespace vx::xbase
