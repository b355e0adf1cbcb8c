#include "xbase/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/error.h"

namespace vx::xbase {

File::File(const std::filesystem::path& path, Mode mode) : path_(path), mode_(mode) {
  buf_ = std::make_unique<std::filebuf>();
  // Unbuffered: reads and writes go straight to the operating system.
  buf_->pubsetbuf(nullptr, 0);
  std::ios_base::openmode om = std::ios_base::binary | std::ios_base::in;
  if (mode == Mode::ReadWrite) om |= std::ios_base::out;
  if (mode == Mode::Create) om |= std::ios_base::out | std::ios_base::trunc;
  errno = 0;
  if (!buf_->open(path, om)) {
    int e = errno;
    buf_.reset();
    std::string why = e ? std::strerror(e) : "cannot be opened";
    if (mode == Mode::Read)
      fail("cannot open for reading (" + why + ")");
    fail("cannot open for writing (" + why + ")");
  }
  auto end = buf_->pubseekoff(0, std::ios_base::end, std::ios_base::in | std::ios_base::out);
  if (end == std::streampos(std::streamoff(-1))) fail("cannot find the file size");
  size_ = static_cast<uint64_t>(std::streamoff(end));
}

void File::fail(const std::string& problem) const {
  throw XbaseError(path_.filename().string(), problem);
}

void File::seek(uint64_t pos, Op op) const {
  if (!isOpen()) fail("file is not open");
  if (op == lastOp_ && pos == pos_) return;
  lastOp_ = Op::None;
  auto r = buf_->pubseekpos(std::streampos(std::streamoff(pos)),
                            std::ios_base::in | std::ios_base::out);
  if (r == std::streampos(std::streamoff(-1))) fail("cannot seek to offset " + std::to_string(pos));
}

namespace {

// A scattered read fetches a little more than it asks for (a record's memos usually lie
// together); a walk forward through the file doubles that up to the largest window.
constexpr size_t kSmallWindow = 4096;
constexpr size_t kLargeWindow = 64 * 1024;

}  // namespace

size_t File::readRaw(uint64_t pos, char* out, size_t n) const {
  seek(pos, Op::Read);
  std::streamsize got = buf_->sgetn(out, static_cast<std::streamsize>(n));
  if (got > 0 && n > 1) {
    lastOp_ = Op::Read;
    pos_ = pos + static_cast<uint64_t>(got);
  } else {
    lastOp_ = Op::None;
  }
  return got > 0 ? static_cast<size_t>(got) : 0;
}

size_t File::readAt(uint64_t pos, char* out, size_t n) const {
  if (n == 0) return 0;
  if (pos >= size_) return 0;
  if (!isOpen()) fail("file is not open");
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  const uint64_t windowEnd = windowOff_ + window_.size();
  if (pos >= windowOff_ && pos + n <= windowEnd) {
    std::memcpy(out, window_.data() + (pos - windowOff_), n);
    return n;
  }
  // Reads moving forward just past the window make it grow; others start small again.
  const bool forward = !window_.empty() && pos >= windowOff_ && pos <= windowEnd + windowWant_;
  windowWant_ = forward ? std::min(windowWant_ * 2, kLargeWindow) : kSmallWindow;
  if (n >= windowWant_) return readRaw(pos, out, n);
  const size_t want = static_cast<size_t>(std::min<uint64_t>(windowWant_, size_ - pos));
  window_.resize(want);
  size_t got = 0;
  try {
    got = readRaw(pos, window_.data(), want);
  } catch (...) {
    window_.clear();
    throw;
  }
  window_.resize(got);
  windowOff_ = pos;
  const size_t copied = std::min(got, n);
  std::memcpy(out, window_.data(), copied);
  return copied;
}

std::string File::readExact(uint64_t pos, size_t n, std::string_view what) const {
  std::string s(n, '\0');
  if (readAt(pos, s.data(), n) != n) fail(std::string(what));
  return s;
}

void File::writeAt(uint64_t pos, std::string_view bytes) {
  if (!writable()) fail("file is open read-only");
  if (bytes.empty()) return;
  seek(pos, Op::Write);
  lastOp_ = Op::None;
  std::streamsize put = buf_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (put != static_cast<std::streamsize>(bytes.size()) || buf_->pubsync() != 0) {
    // What reached the file is unknown now.
    window_.clear();
    fail("write failed at offset " + std::to_string(pos) + " (disk full?)");
  }
  lastOp_ = Op::Write;
  pos_ = pos + bytes.size();
  if (pos + bytes.size() > size_) size_ = pos + bytes.size();
  // The window keeps showing the file as it is.
  const uint64_t windowEnd = windowOff_ + window_.size();
  const uint64_t from = std::max(pos, windowOff_), to = std::min(pos + bytes.size(), windowEnd);
  if (from < to)
    std::memcpy(window_.data() + (from - windowOff_), bytes.data() + (from - pos), static_cast<size_t>(to - from));
}

void File::close() {
  lastOp_ = Op::None;
  window_.clear();
  window_.shrink_to_fit();
  if (buf_) {
    buf_->close();
    buf_.reset();
  }
}

}  // namespace vx::xbase
