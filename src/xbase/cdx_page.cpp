#include "xbase/cdx_page.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "xbase/error.h"

namespace vx::xbase::cdx {

namespace {
// Bytes held back before they go out in one write.
constexpr size_t kPendingLimit = 1 << 20;
}  // namespace

PageFile::PageFile(const std::filesystem::path& path, Mode mode)
    : name_(path.filename().string()), readOnly_(mode == Mode::ReadOnly) {
  const char* how = mode == Mode::ReadOnly ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
  f_ = std::fopen(path.string().c_str(), how);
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
    flushPending();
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

void PageFile::read(uint64_t off, uint8_t* buf, size_t n) {
  if (off + n > size_) {
    fail("read of " + std::to_string(n) + " bytes at offset " + std::to_string(off) +
         " goes past the end of the file (" + std::to_string(size_) + " bytes)");
  }
  if (!pending_.empty() && off < pendingOff_ + pending_.size() && off + n > pendingOff_) {
    flushPending();
  }
  seekTo(off, false);
  pos_ = kUnknownPos;
  if (std::fread(buf, 1, n, f_) != n) fail("read failed at offset " + std::to_string(off));
  pos_ = off + n;
}

void PageFile::write(uint64_t off, const uint8_t* buf, size_t n) {
  if (readOnly_) fail("the index is open read-only");
  uint64_t pendEnd = pendingOff_ + pending_.size();
  if (!pending_.empty() && off >= pendingOff_ && off <= pendEnd &&
      off + n <= pendingOff_ + kPendingLimit) {
    size_t at = static_cast<size_t>(off - pendingOff_);
    if (at + n > pending_.size()) pending_.resize(at + n);
    std::memcpy(pending_.data() + at, buf, n);
  } else {
    flushPending();
    pendingOff_ = off;
    pending_.assign(buf, buf + n);
  }
  if (off + n > size_) size_ = off + n;
}

void PageFile::flushPending() {
  if (pending_.empty()) return;
  seekTo(pendingOff_, true);
  size_t n = pending_.size();
  pos_ = kUnknownPos;
  if (std::fwrite(pending_.data(), 1, n, f_) != n) {
    int e = errno;
    pending_.clear();
    fail("write failed at offset " + std::to_string(pendingOff_) + ": " + std::strerror(e));
  }
  pos_ = pendingOff_ + n;
  pending_.clear();
}

void PageFile::flush() {
  flushPending();
  if (std::fflush(f_) != 0) fail(std::string("flush failed: ") + std::strerror(errno));
}

}  // namespace vx::xbase::cdx
