#include "xbase/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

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
    if (mode == Mode::Read) fail("cannot open for reading (" + why + ")");
    fail("cannot open for writing (" + why + ")");
  }
  auto end = buf_->pubseekoff(0, std::ios_base::end, std::ios_base::in | std::ios_base::out);
  if (end == std::streampos(std::streamoff(-1))) fail("cannot find the file size");
  size_ = static_cast<uint64_t>(std::streamoff(end));
}

void File::fail(const std::string& problem) const { throw XbaseError(pathToUtf8(path_.filename()), problem); }

void File::seek(uint64_t pos, Op op) const {
  if (!isOpen()) fail("file is not open");
  if (op == lastOp_ && pos == pos_) return;
  lastOp_ = Op::None;
  auto r = buf_->pubseekpos(std::streampos(std::streamoff(pos)), std::ios_base::in | std::ios_base::out);
  if (r == std::streampos(std::streamoff(-1))) fail("cannot seek to offset " + std::to_string(pos));
}

namespace {

// A scattered read fetches a little more than it asks for (a record's memos usually lie
// together); a walk forward through the file doubles that up to the largest window.
constexpr size_t kSmallWindow = 4096;
constexpr size_t kLargeWindow = 64 * 1024;

}  // namespace

size_t File::readRaw(uint64_t pos, char* out, size_t n) const {
  flushHeld();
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

File::~File() {
  try {
    flushHeld();
  } catch (const std::exception&) {
    // The owner writes through before it relies on the bytes; nothing is left to tell.
  }
}

void File::writeOut(uint64_t pos, std::string_view bytes) const {
  seek(pos, Op::Write);
  lastOp_ = Op::None;
  std::streamsize put = buf_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (put != static_cast<std::streamsize>(bytes.size()) || buf_->pubsync() != 0) {
    // What reached the file is unknown now; part of it may lie past the end we knew, which a
    // later truncate() must cut away too.
    window_.clear();
    std::error_code ec;
    const uint64_t onDisk = std::filesystem::file_size(path_, ec);
    if (!ec && onDisk > size_) size_ = onDisk;
    fail("write failed at offset " + std::to_string(pos) + " (disk full?)");
  }
  lastOp_ = Op::Write;
  pos_ = pos + bytes.size();
}

void File::flushHeld() const {
  if (held_.empty()) return;
  std::string bytes;
  bytes.swap(held_);
  writeOut(heldOff_, bytes);
  bytes.clear();
  held_.swap(bytes);  // its room serves the next held writes
}

void File::holdWritesFrom(uint64_t from) {
  holding_ = true;
  holdFrom_ = from;
}

void File::writeThrough() {
  holding_ = false;
  if (!held_.empty() && !isOpen()) fail("file is not open");
  flushHeld();
}

namespace {

constexpr size_t kHeldLimit = 512 * 1024;

}  // namespace

void File::writeAt(uint64_t pos, std::string_view bytes) {
  if (!writable()) fail("file is open read-only");
  if (bytes.empty()) return;
  if (!isOpen()) fail("file is not open");
  const uint64_t heldEnd = heldOff_ + held_.size();
  const bool continues = !held_.empty() && pos >= heldOff_ && pos <= heldEnd;
  if (!continues) flushHeld();
  if (holding_ && (continues || pos >= holdFrom_)) {
    if (held_.empty()) heldOff_ = pos;
    const size_t at = static_cast<size_t>(pos - heldOff_);
    if (at + bytes.size() > held_.size()) held_.resize(at + bytes.size());
    std::memcpy(held_.data() + at, bytes.data(), bytes.size());
  } else {
    writeOut(pos, bytes);
  }
  if (pos + bytes.size() > size_) size_ = pos + bytes.size();
  // The window keeps showing the file as it is.
  const uint64_t windowEnd = windowOff_ + window_.size();
  const uint64_t from = std::max(pos, windowOff_), to = std::min(pos + bytes.size(), windowEnd);
  if (from < to)
    std::memcpy(window_.data() + (from - windowOff_), bytes.data() + (from - pos),
                static_cast<size_t>(to - from));
  if (held_.size() >= kHeldLimit) flushHeld();
}

void File::truncate(uint64_t size) {
  if (!writable()) fail("file is open read-only");
  if (size >= size_) return;
  // Held bytes wholly past the new end are cut anyway.
  if (!held_.empty() && heldOff_ >= size) held_.clear();
  flushHeld();
  // Through the name: the standard stream has no call for it. The stream is reopened, so that
  // nothing of it remembers the longer file.
  buf_->close();
  std::error_code ec;
  std::filesystem::resize_file(path_, size, ec);
  buf_->pubsetbuf(nullptr, 0);
  const bool reopened =
      buf_->open(path_, std::ios_base::binary | std::ios_base::in | std::ios_base::out) != nullptr;
  lastOp_ = Op::None;
  window_.clear();
  if (!reopened) {
    buf_.reset();
    fail("cannot be opened again after cutting it");
  }
  if (ec) fail("cannot be cut back to " + std::to_string(size) + " bytes (" + ec.message() + ")");
  size_ = size;
}

void File::close() {
  holding_ = false;
  if (buf_) flushHeld();
  lastOp_ = Op::None;
  window_.clear();
  window_.shrink_to_fit();
  if (buf_) {
    buf_->close();
    buf_.reset();
  }
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

std::string pathToUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string u = path.u8string();
  return std::string(u.begin(), u.end());
#else
  return path.string();
#endif
}

// ---------------------------------------------------------------------------------------------
// Platform calls

#ifdef _WIN32

unsigned long processId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

static bool processAlive(unsigned long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
}

bool syncFile(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return ok;
}

namespace {

// The rename with POSIX semantics (Windows 10 1607 and later, on NTFS): the name moves to the
// new file even while another program has the old one open, and that program goes on reading
// the old bytes. False with the error set when the system or the volume does not have it.
bool renamePosix(const std::filesystem::path& from, const std::filesystem::path& to) {
  HANDLE h =
      CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring target = std::filesystem::absolute(to).wstring();
  // FILE_RENAME_INFO with its name inline; the Flags member is the newer form of the union.
  std::string buf(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  *reinterpret_cast<DWORD*>(info) = kReplaceIfExists | kPosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), target.size() * sizeof(wchar_t));
  const bool ok = SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(buf.size())) != 0;
  const DWORD e = GetLastError();
  CloseHandle(h);
  SetLastError(e);
  return ok;
}

}  // namespace

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renamePosix(from, to)) return;
  // The classic rename refuses a target that anyone holds open. Holders that only glance at a
  // file (a virus scanner, the search indexer, a preview pane) let go within moments, so a
  // refusal is tried again for a little while before it is reported.
  DWORD e = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    e = GetLastError();
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_LOCK_VIOLATION) break;
    Sleep(50);
  }
  if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION)
    throw XbaseError(pathToUtf8(to.filename()),
                     "cannot be replaced: another program has it open (error " + std::to_string(e) + ")");
  throw XbaseError(pathToUtf8(to.filename()), "cannot be replaced (error " + std::to_string(e) + ")");
}

#else

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

static bool processAlive(unsigned long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool syncFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int e = errno;
    throw XbaseError(pathToUtf8(to.filename()), std::string("cannot be replaced (") + std::strerror(e) + ")");
  }
}

#endif

std::filesystem::path replacingName(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p += ".vxtmp-" + std::to_string(processId());
  return p;
}

static void removeStale(const std::filesystem::path& dir, const std::string& target) {
  namespace fs = std::filesystem;
  const std::string mark = ".vxtmp-";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = pathToUtf8(it->path().filename());
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) continue;
    if (!target.empty() && name.compare(0, at, target) != 0) continue;
    const std::string digits = name.substr(at + mark.size());
    if (digits.empty()) continue;
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long pid = std::stoul(digits);
    if (pid == processId() || processAlive(pid)) continue;
    std::error_code e;
    fs::remove_all(it->path(), e);
  }
}

void removeStaleReplacements(const std::filesystem::path& target) {
  removeStale(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path(),
              pathToUtf8(target.filename()));
}

void removeStaleReplacementsIn(const std::filesystem::path& dir) { removeStale(dir, {}); }

ReplacingFile::ReplacingFile(std::filesystem::path target)
    : target_(std::move(target)), tmp_(replacingName(target_)) {
  removeStaleReplacements(target_);
  out_.open(tmp_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    const int e = errno;
    throw XbaseError(
        pathToUtf8(target_.filename()),
        std::string("cannot be written (") + (e ? std::strerror(e) : "cannot create a file beside it") + ")");
  }
}

ReplacingFile::~ReplacingFile() {
  if (done_) return;
  out_.close();
  std::error_code ec;
  std::filesystem::remove(tmp_, ec);
}

void ReplacingFile::commit() {
  auto failed = [&](const std::string& why) {
    out_.close();
    std::error_code ec;
    std::filesystem::remove(tmp_, ec);
    done_ = true;
    throw XbaseError(pathToUtf8(target_.filename()), why);
  };
  out_.flush();
  if (!out_) failed("could not be written completely (disk full?); the file is as it was");
  out_.close();
  if (out_.fail()) failed("could not be written completely (disk full?); the file is as it was");
  // The bytes reach the disk before the name does, so a crash of the machine cannot leave the
  // new name over an empty file either.
  (void)syncFile(tmp_);
  try {
    replaceFile(tmp_, target_);
  } catch (const XbaseError& e) {
    failed(e.problem());
  }
  done_ = true;
}

void writeFileWhole(const std::filesystem::path& target, std::string_view bytes) {
  ReplacingFile f(target);
  f.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.commit();
}

}  // namespace vx::xbase
