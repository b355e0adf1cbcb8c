/*
 * Reads memo texts from FPT and DBT files and writes them to FPT files; a block number times the
 * block size is the byte offset. Opening or creating a file settles the block size and sets
 * openEnd_, the first block past its contents at that moment, which mayRewriteInPlace() later
 * compares with. Reads check a block's position and any stored length against the file size before
 * taking the text. Writing blocks leaves the header's next-free number alone; setNextFree()
 * updates it as a separate step.
 */
#include "xbase/memo.h"

#include <algorithm>

#include "xbase/coding.h"
#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::xbase {

void MemoFile::fail(const std::string& problem) const { throw XbaseError(file_.name(), problem); }

std::unique_ptr<MemoFile> MemoFile::open(const std::filesystem::path& path, MemoKind kind, bool writable) {
  // A DBT is opened for reading even when the caller asks for a writable file.
  File f(path, (writable && kind == MemoKind::Fpt) ? File::Mode::ReadWrite : File::Mode::Read);
  std::unique_ptr<MemoFile> m(new MemoFile(std::move(f), kind));
  const uint64_t size = m->file_.size();
  if (kind == MemoKind::Fpt) {
    if (size < kHeaderSize)
      m->fail("memo file is too short for its header (" + std::to_string(size) + " bytes)");
    std::string h = m->file_.readExact(0, 8, "cannot read the memo file header");
    m->headerNextFree_ = getBe32(h.data());
    // Big-endian, so bytes 00 40 give 64. The casts keep a byte of 0x80 or more from turning
    // negative where char is signed. Zero is refused below because later sizes are divided by this
    // value.
    m->blockSize_ = (static_cast<uint32_t>(static_cast<uint8_t>(h[6])) << 8) | static_cast<uint8_t>(h[7]);
    if (m->blockSize_ == 0) m->fail("memo file header gives a block size of 0");
  } else {
    if (size < kHeaderSize)
      m->fail("memo file is too short for its header (" + std::to_string(size) + " bytes)");
    m->blockSize_ = 512;
    // This kind keeps its block size little-endian at bytes 20 and 21; zero there leaves the 512
    // set above.
    if (kind == MemoKind::DbtIV) {
      std::string h = m->file_.readExact(20, 2, "cannot read the memo file header");
      uint32_t bs = static_cast<uint8_t>(h[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(h[1])) << 8);
      if (bs != 0) m->blockSize_ = bs;
    }
  }
  // Must follow the block size, which nextFree() divides by.
  m->openEnd_ = m->nextFree();
  return m;
}

std::string MemoFile::fptHeader(uint32_t blockSize, uint32_t nextFree) {
  std::string h(kHeaderSize, '\0');
  putBe32(&h[0], nextFree);
  h[6] = static_cast<char>((blockSize >> 8) & 0xFF);
  h[7] = static_cast<char>(blockSize & 0xFF);
  return h;
}

std::unique_ptr<MemoFile> MemoFile::createFpt(const std::filesystem::path& path, uint32_t blockSize) {
  if (blockSize == 0 || blockSize > 0xFFFF)
    throw XbaseError(pathToUtf8(path.filename()),
                     "memo block size " + std::to_string(blockSize) + " is out of range");
  File f(path, File::Mode::Create);
  std::unique_ptr<MemoFile> m(new MemoFile(std::move(f), MemoKind::Fpt));
  m->blockSize_ = blockSize;
  m->headerNextFree_ = m->headerBlocks();
  m->file_.writeAt(0, fptHeader(blockSize, m->headerNextFree_));
  m->openEnd_ = m->headerNextFree_;
  return m;
}

std::string MemoFile::encodeFptBlock(uint32_t type, std::string_view data, uint32_t blockSize) {
  std::string out;
  appendFptBlock(out, type, data, blockSize);
  return out;
}

// Appends to `out`, so several blocks can be gathered in one buffer. A text of 100 bytes in blocks
// of 64 uses 108 with its header and is padded to 128; the last 20 bytes stay zero.
void MemoFile::appendFptBlock(std::string& out, uint32_t type, std::string_view data, uint32_t blockSize) {
  uint64_t used = 8 + uint64_t(data.size());
  uint64_t padded = (used + blockSize - 1) / blockSize * blockSize;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(padded), '\0');
  putBe32(&out[start], type);
  putBe32(&out[start + 4], static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(start + 8));
}

MemoBlock MemoFile::read(uint32_t block) const {
  MemoBlock m;
  m.type = readInto(block, m.data);
  return m;
}

// An FPT read resizes the caller's string, so a walk passing the same one can reuse its memory; a
// DBT text is built apart and moved in.
uint32_t MemoFile::readInto(uint32_t block, std::string& data) const {
  if (kind_ == MemoKind::Fpt) return readFpt(block, data);
  MemoBlock m = readDbt(block);
  data = std::move(m.data);
  return m.type;
}

uint32_t MemoFile::readFpt(uint32_t block, std::string& data) const {
  // Messages are made only for a problem: table walks read memos by the hundred thousand.
  auto b = [block] { return std::to_string(block); };
  // Taken in 64 bits: block 67108864 of 64 bytes starts at 4 GiB, which 32 bits cannot hold.
  const uint64_t off = uint64_t(block) * blockSize_;
  if (off < kHeaderSize) fail("memo block " + b() + " lies inside the memo file header");
  if (off + 8 > file_.size())
    fail("memo block " + b() + " is past the end of the memo file (" + std::to_string(file_.size()) +
         " bytes)");
  // The file's read window brings the block header and a short text in together.
  char head[8];
  if (file_.readAt(off, head, 8) != 8) fail("cannot read memo block " + b());
  const uint32_t type = getBe32(head);
  uint32_t len = getBe32(head + 4);
  if (type > 2)
    fail("memo block " + b() + " is not the start of a memo (block type " + std::to_string(type) + ")");
  // Checked before the resize, so that a damaged length cannot ask for gigabytes of memory.
  if (off + 8 + len > file_.size())
    fail("memo block " + b() + " claims " + std::to_string(len) + " bytes, more than the memo file holds");
  data.resize(len);
  if (file_.readAt(off + 8, data.data(), len) != len) fail("cannot read memo block " + b());
  return type;
}

// A dBASE IV block starts with FF FF 08 00 and a length that counts these 8 header bytes, so a
// length of 20 means 12 bytes of text. A block without that start is read as terminated text, even
// in a dBASE IV file.
MemoBlock MemoFile::readDbt(uint32_t block) const {
  const std::string b = std::to_string(block);
  const uint64_t off = uint64_t(block) * blockSize_;
  if (off < kHeaderSize) fail("memo block " + b + " lies inside the memo file header");
  if (off >= file_.size())
    fail("memo block " + b + " is past the end of the memo file (" + std::to_string(file_.size()) +
         " bytes)");
  MemoBlock m;
  if (kind_ == MemoKind::DbtIV) {
    char h[8];
    size_t got = file_.readAt(off, h, 8);
    if (got == 8 && static_cast<uint8_t>(h[0]) == 0xFF && static_cast<uint8_t>(h[1]) == 0xFF &&
        h[2] == 0x08 && h[3] == 0x00) {
      uint32_t len = getLe32(h + 4);
      if (len < 8) fail("memo block " + b + " has an impossible length " + std::to_string(len));
      if (off + len > file_.size())
        fail("memo block " + b + " claims " + std::to_string(len - 8) +
             " bytes, more than the memo file holds");
      m.data = file_.readExact(off + 8, len - 8, "cannot read memo block " + b);
      return m;
    }
  }
  // dBASE III: the text runs to the first 0x1A, or to the end of the file.
  uint64_t pos = off;
  char chunk[512];
  for (;;) {
    size_t got = file_.readAt(pos, chunk, sizeof chunk);
    if (got == 0) break;
    const char* end = std::find(chunk, chunk + got, '\x1A');
    m.data.append(chunk, static_cast<size_t>(end - chunk));
    if (end != chunk + got) break;
    pos += got;
  }
  return m;
}

// Counts the 8-byte header: with blocks of 64, 120 bytes of text fill 2 blocks, 121 take 3, and an
// empty text still takes 1.
uint32_t MemoFile::blocksFor(size_t n) const {
  return static_cast<uint32_t>((8 + uint64_t(n) + blockSize_ - 1) / blockSize_);
}

// Worked out from the file's size, whatever the header's number says: 1000 bytes in blocks of 64
// give 16. The result is never below headerBlocks(), so the header is not handed out as free.
uint32_t MemoFile::nextFree() const {
  uint64_t end = (file_.size() + blockSize_ - 1) / blockSize_;
  return static_cast<uint32_t>(std::max<uint64_t>(headerBlocks(), std::min<uint64_t>(end, 0xFFFFFFFFu)));
}

// Answers 0 where readFpt() would throw, so a damaged block number yields no blocks instead of an
// error. The count follows the stored length, not any zeroed blocks after it.
uint32_t MemoFile::blocksInUse(uint32_t block) const {
  if (kind_ != MemoKind::Fpt || block == 0) return 0;
  const uint64_t off = uint64_t(block) * blockSize_;
  if (off < kHeaderSize || off + 8 > file_.size()) return 0;
  char h[8];
  if (file_.readAt(off, h, 8) != 8) return 0;
  uint32_t type = getBe32(h), len = getBe32(h + 4);
  if (type > 2 || off + 8 + len > file_.size()) return 0;
  return blocksFor(len);
}

// With openEnd_ at 16, block 14 using 2 blocks ends exactly there and passes; using 3 it reaches
// past, and appendedFor() decides by owner.
bool MemoFile::mayRewriteInPlace(uint32_t block, uint32_t used, uint64_t owner) const {
  return uint64_t(block) + used <= openEnd_ || appendedFor(block, owner);
}

void MemoFile::writeBlocks(uint32_t block, uint32_t type, std::string_view data, uint32_t clearBlocks) {
  if (!writable())
    fail(kind_ == MemoKind::Fpt ? "memo file is open read-only" : "DBT memo files are read-only here");
  // The longest text whose length plus the 8-byte header still fits in 32 bits.
  if (data.size() > 0xFFFFFFF7u) fail("memo text is too long");
  if (uint64_t(block) + blocksFor(data.size()) > 0xFFFFFFFFu) fail("memo file is full");
  std::string bytes = encodeFptBlock(type, data, blockSize_);
  // Zeroes what an older, longer text left behind: 50 bytes in blocks of 64 need one block, but
  // with clearBlocks 3 the write covers 192 bytes.
  const uint64_t run = uint64_t(clearBlocks) * blockSize_;
  if (run > bytes.size()) bytes.resize(static_cast<size_t>(run), '\0');
  file_.writeAt(uint64_t(block) * blockSize_, bytes);
}

// Takes bytes already laid out as by appendFptBlock() and writes them unchanged, with no padding
// and none of the length checks of writeBlocks().
void MemoFile::writeEncoded(uint32_t block, std::string_view bytes) {
  if (!writable())
    fail(kind_ == MemoKind::Fpt ? "memo file is open read-only" : "DBT memo files are read-only here");
  file_.writeAt(uint64_t(block) * blockSize_, bytes);
}

void MemoFile::setNextFree(uint32_t next) {
  if (!writable()) fail("memo file is open read-only");
  char b[4];
  putBe32(b, next);
  file_.writeAt(0, std::string_view(b, 4));
  // Set only after the write, so a write that throws leaves the remembered number as it was.
  headerNextFree_ = next;
}

}  // namespace vx::xbase
