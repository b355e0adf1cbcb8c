#include "xbase/cdx_page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "xbase/error.h"
#include "xbase/file_io.h"

namespace vx::xbase::cdx {

namespace {
// Bytes held back before they go out in one write.
constexpr size_t kPendingLimit = 1 << 20;
// What a read that goes on where the last one ended fetches.
constexpr size_t kReadAhead = 64 * 1024;
}  // namespace

PageFile::PageFile(const std::filesystem::path& path, Mode mode)
    : name_(pathToUtf8(path.filename())), readOnly_(mode == Mode::ReadOnly) {
#ifdef _WIN32
  // The wide name: the narrow fopen takes the ANSI code page.
  const wchar_t* how = mode == Mode::ReadOnly ? L"rb" : mode == Mode::ReadWrite ? L"r+b" : L"w+b";
  f_ = _wfopen(path.c_str(), how);
#else
  const char* how = mode == Mode::ReadOnly ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
  f_ = std::fopen(path.c_str(), how);
#endif
  if (!f_) {
    fail(std::string(mode == Mode::Create ? "cannot create the file: " : "cannot open the file: ") +
         std::strerror(errno));
  }
  // Pages are read at random places; a stdio buffer would only read ahead what is not needed.
  std::setvbuf(f_, nullptr, _IONBF, 0);
  if (std::fseek(f_, 0, SEEK_END) != 0) fail("cannot find the end of the file");
  long end = std::ftell(f_);
  if (end < 0) fail("cannot find the end of the file");
  size_ = static_cast<uint64_t>(end);
}

PageFile::~PageFile() {
  if (!f_) return;
  try {
    writeOut();
  } catch (...) {
    // A destructor cannot report; every mutating call has flushed already.
  }
  std::fclose(f_);
}

void PageFile::fail(const std::string& problem) const { throw XbaseError(name_, problem); }

void PageFile::seekTo(uint64_t off, bool forWrite) {
  // A switch between reading and writing needs a positioning call in any case.
  if (off == pos_ && forWrite == lastWrite_) return;
  lastWrite_ = forWrite;
  pos_ = kUnknownPos;
#ifdef _WIN32
  int rc = _fseeki64(f_, static_cast<long long>(off), SEEK_SET);
#else
  if (off > static_cast<uint64_t>(std::numeric_limits<long>::max())) fail("offset too large");
  int rc = std::fseek(f_, static_cast<long>(off), SEEK_SET);
#endif
  if (rc != 0) fail("cannot seek to offset " + std::to_string(off));
  pos_ = off;
}

bool PageFile::heldOverlaps(uint64_t off, size_t n) const {
  for (const Extent& e : extents_) {
    if (off < e.off + e.len && e.off < off + n) return true;
  }
  return false;
}

void PageFile::read(uint64_t off, uint8_t* buf, size_t n) {
  if (off + n > size_) {
    fail("read of " + std::to_string(n) + " bytes at offset " + std::to_string(off) +
         " goes past the end of the file (" + std::to_string(size_) + " bytes)");
  }
  ++reads_;
  Stream* onward = nullptr;
  Stream* oldest = &streams_[0];
  for (Stream& s : streams_) {
    if (off >= s.windowOff && off + n <= s.windowOff + s.window.size()) {
      std::memcpy(buf, s.window.data() + (off - s.windowOff), n);
      s.nextRead = off + n;
      s.lastUse = reads_;
      return;
    }
    if (off == s.nextRead) onward = &s;
    if (s.lastUse < oldest->lastUse) oldest = &s;
  }
  if (onward && n < kReadAhead) {
    Stream& s = *onward;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadAhead, size_ - off));
    if (heldOverlaps(off, want)) writeOut();
    s.window.resize(want);
    s.windowOff = off;
    s.nextRead = off + n;
    s.lastUse = reads_;
    seekTo(off, false);
    pos_ = kUnknownPos;
    if (std::fread(s.window.data(), 1, want, f_) != want) {
      s.window.clear();
      fail("read failed at offset " + std::to_string(off));
    }
    pos_ = off + want;
    std::memcpy(buf, s.window.data(), n);
    return;
  }
  if (heldOverlaps(off, n)) writeOut();
  seekTo(off, false);
  pos_ = kUnknownPos;
  if (std::fread(buf, 1, n, f_) != n) fail("read failed at offset " + std::to_string(off));
  pos_ = off + n;
  // A read that may begin a sequence: the stream used least lately follows it from here.
  oldest->nextRead = off + n;
  oldest->lastUse = reads_;
}

void PageFile::dropWindows() {
  for (Stream& s : streams_) {
    s.window.clear();
    s.nextRead = kUnknownPos;
  }
}

void PageFile::write(uint64_t off, const uint8_t* buf, size_t n) {
  if (readOnly_) fail("the index is open read-only");
  if (n == 0) return;
  dropWindows();
  if (!extents_.empty()) {
    Extent& last = extents_.back();
    if (off == last.off + last.len && last.at + last.len == held_.size()) {
      // Straight on from the last write (a bulk load): one extent.
      held_.insert(held_.end(), buf, buf + n);
      last.len += n;
      if (off + n > size_) size_ = off + n;
      if (held_.size() >= kPendingLimit) writeOut();
      return;
    }
  }
  extents_.push_back(Extent{off, n, held_.size()});
  held_.insert(held_.end(), buf, buf + n);
  if (off + n > size_) size_ = off + n;
  if (held_.size() >= kPendingLimit) writeOut();
}

void PageFile::writeRaw(uint64_t off, const uint8_t* buf, size_t n) {
  seekTo(off, true);
  pos_ = kUnknownPos;
  if (std::fwrite(buf, 1, n, f_) != n) {
    int e = errno;
    fail("write failed at offset " + std::to_string(off) + ": " + std::strerror(e));
  }
  pos_ = off + n;
}

void PageFile::writeOut() {
  if (extents_.empty()) return;
  // Emptied however this ends: after a failed write the rest is not tried again later.
  struct Reset {
    PageFile& f;
    ~Reset() {
      f.extents_.clear();
      f.held_.clear();
    }
  } reset{*this};
  if (extents_.size() == 1) {
    writeRaw(extents_[0].off, held_.data() + extents_[0].at, extents_[0].len);
    return;
  }
  // By offset; where extents overlap, the later write wins (index order is write order).
  const std::vector<Extent>& ext = extents_;
  order_.resize(ext.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    return ext[a].off != ext[b].off ? ext[a].off < ext[b].off : a < b;
  });
  size_t i = 0;
  while (i < order_.size()) {
    const uint64_t start = ext[order_[i]].off;
    uint64_t end = start + ext[order_[i]].len;
    size_t j = i + 1;
    while (j < order_.size() && ext[order_[j]].off <= end) {
      end = std::max(end, ext[order_[j]].off + ext[order_[j]].len);
      ++j;
    }
    if (j == i + 1) {
      writeRaw(start, held_.data() + ext[order_[i]].at, ext[order_[i]].len);
    } else {
      std::sort(order_.begin() + static_cast<ptrdiff_t>(i), order_.begin() + static_cast<ptrdiff_t>(j));
      run_.resize(static_cast<size_t>(end - start));
      for (size_t k = i; k < j; ++k) {
        const Extent& e = ext[order_[k]];
        std::memcpy(run_.data() + (e.off - start), held_.data() + e.at, e.len);
      }
      writeRaw(start, run_.data(), run_.size());
    }
    i = j;
  }
}

void PageFile::flush() {
  writeOut();
  if (std::fflush(f_) != 0) fail(std::string("flush failed: ") + std::strerror(errno));
}

}  // namespace vx::xbase::cdx
