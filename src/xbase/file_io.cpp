#include "xbase/file_io.h"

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

size_t File::readAt(uint64_t pos, char* out, size_t n) const {
  if (n == 0) return 0;
  if (pos >= size_) return 0;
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
  if (put != static_cast<std::streamsize>(bytes.size()) || buf_->pubsync() != 0)
    fail("write failed at offset " + std::to_string(pos) + " (disk full?)");
  lastOp_ = Op::Write;
  pos_ = pos + bytes.size();
  if (pos + bytes.size() > size_) size_ = pos + bytes.size();
}

void File::close() {
  lastOp_ = Op::None;
  if (buf_) {
    buf_->close();
    buf_.reset();
  }
}

}  // namespace vx::xbase
