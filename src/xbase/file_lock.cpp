// The platform layer of FileLock (see file_lock.h). Nothing else in the engine calls the
// operating system's locking.
#include "xbase/file_lock.h"
#include "xbase/file_io.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vx::xbase {

namespace fs = std::filesystem;

namespace {
// A writer that swaps files faster than we can lock them is not waited for without end.
constexpr int kAttempts = 8;
}  // namespace

FileLock::FileLock(FileLock&& o) noexcept { *this = std::move(o); }

#ifdef _WIN32

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    release();
    handle_ = o.handle_;
    kind_ = o.kind_;
    o.handle_ = nullptr;
  }
  return *this;
}

bool FileLock::held() const { return handle_ != nullptr; }

namespace {

// Far past the end of any table: a DBF cannot reach 2^63 bytes.
void lockRange(OVERLAPPED& ov) {
  std::memset(&ov, 0, sizeof ov);
  ov.Offset = 0xFFFFFFFEu;
  ov.OffsetHigh = 0x7FFFFFFFu;
}

bool sameFile(HANDLE h, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (!GetFileInformationByHandle(h, &a)) return false;
  HANDLE other = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(other, &b) != 0;
  CloseHandle(other);
  return ok && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

FileLock FileLock::acquire(const fs::path& path, Kind kind) {
  const std::string name = pathToUtf8(path.filename());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_SHARING_VIOLATION) throw InUseError(name);
      throw XbaseError(name, "cannot open for locking (error " + std::to_string(GetLastError()) + ")");
    }
    OVERLAPPED ov;
    lockRange(ov);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == Kind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
      const DWORD e = GetLastError();
      CloseHandle(h);
      if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) throw InUseError(name);
      return FileLock();  // no locks on this file system
    }
    if (sameFile(h, path)) {
      FileLock l;
      l.handle_ = h;
      l.kind_ = kind;
      return l;
    }
    CloseHandle(h);
  }
  throw InUseError(name);
}

void FileLock::release() {
  if (!handle_) return;
  OVERLAPPED ov;
  lockRange(ov);
  UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &ov);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

#else

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    kind_ = o.kind_;
    o.fd_ = -1;
  }
  return *this;
}

bool FileLock::held() const { return fd_ >= 0; }

FileLock FileLock::acquire(const fs::path& path, Kind kind) {
  const std::string name = pathToUtf8(path.filename());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      throw XbaseError(name, std::string("cannot open for locking (") + std::strerror(e) + ")");
    }
    if (::flock(fd, (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK || e == EAGAIN || e == EINTR) throw InUseError(name);
      return FileLock();  // ENOLCK, EOPNOTSUPP: no locks on this file system
    }
    struct stat a {
    }, b{};
    if (::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
      FileLock l;
      l.fd_ = fd;
      l.kind_ = kind;
      return l;
    }
    // Renamed over since we opened it: the name is another file now.
    ::close(fd);
  }
  throw InUseError(name);
}

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the description drops its flock
  fd_ = -1;
}

#endif

}  // namespace vx::xbase
