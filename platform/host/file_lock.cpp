// flock(2) on a lock file, with the holder's pid in it.
#include "platform/host/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/dos_error.h"

namespace korv {

namespace {

class FlockHeld : public HeldLock {
 public:
  FlockHeld(int fd, std::string removeAtEnd) : fd_(fd), removeAtEnd_(std::move(removeAtEnd)) {}
  // A lock file of its own goes while the lock is still held, so no other
  // process can take the lock of a name that is gone (TryLockFile checks
  // that the file it locked is still the one the name gives); closing the
  // last descriptor releases the lock.
  ~FlockHeld() override {
    if (!removeAtEnd_.empty()) unlink(removeAtEnd_.c_str());
    close(fd_);
  }
  FlockHeld(const FlockHeld&) = delete;
  FlockHeld& operator=(const FlockHeld&) = delete;

 private:
  int fd_;
  std::string removeAtEnd_;
};

// Whether the descriptor is still the file the path names (a lock file the
// holder before removed at its end is not); `size` receives its size.
bool StillNamed(int fd, const std::string& path, off_t& size) {
  struct stat opened {}, named {};
  if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0) return false;
  size = opened.st_size;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

long PidIn(int fd) {
  char text[32] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  text[got] = '\0';
  long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? pid : 0;
}

// The pid is a courtesy to the refused, so a failure here is no failure.
// It is written first and the file then cut to its length: a file emptied
// and then written is flushed to the disk when it is closed (ext4 does so
// for files replaced by truncation), which a lock file never needs.
void WritePid(int fd, off_t sizeBefore) {
  std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
  if (sizeBefore <= static_cast<off_t>(text.size())) return;  // nothing left behind the pid
  if (ftruncate(fd, static_cast<off_t>(text.size())) != 0) return;
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the lock file at `path` could not be opened (`err`), in one line.
[[noreturn]] void ThrowNotOpened(const std::string& path, int err) {
  struct stat st {};
  const bool there = lstat(path.c_str(), &st) == 0;
  if (there && S_ISLNK(st.st_mode))
    throw LockNotTaken(kPermissionDenied, "the lock file " + path + " is a symbolic link, which a lock never follows",
                       false);
  if (there && S_ISDIR(st.st_mode))
    throw LockNotTaken(kPermissionDenied, "the lock file " + path + " is a directory", false);
  if (err == EACCES || err == EPERM) {
    throw LockNotTaken(kPermissionDenied,
                       there ? "this user may not open the lock file " + path
                             : "this user may not write into the catalogue's directory " + DirectoryOf(path),
                       true);
  }
  if (err == EROFS)
    throw LockNotTaken(kPermissionDenied, "the catalogue's directory " + DirectoryOf(path) + " is on a read-only file system",
                       true);
  throw LockNotTaken(DosCodeFromErrno(err), "the lock file " + path + " cannot be opened (" + std::strerror(err) + ")",
                     false);
}

}  // namespace

std::unique_ptr<HeldLock> TryLockFile(const std::string& hostPath, bool writePid, long& holderPid) {
  holderPid = 0;
  const int flags = O_CLOEXEC | O_NOFOLLOW | (writePid ? O_RDWR | O_CREAT : O_RDONLY);
  // A few rounds: each is lost only to a holder ending at that very moment.
  for (int round = 0; round < 100; ++round) {
    int fd = open(hostPath.c_str(), flags, 0644);
    if (fd < 0) ThrowNotOpened(hostPath, errno);
    struct stat st {};
    if (writePid && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      close(fd);
      throw LockNotTaken(kPermissionDenied, "the lock file " + hostPath + " is not a plain file", false);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      if (err == EWOULDBLOCK) holderPid = writePid ? PidIn(fd) : 0;
      close(fd);
      if (err == EWOULDBLOCK) return nullptr;
      throw LockNotTaken(DosCodeFromErrno(err),
                         "the file system of " + hostPath + " refuses locks (" + std::strerror(err) + ")", false);
    }
    off_t size = 0;
    if (writePid && !StillNamed(fd, hostPath, size)) {
      close(fd);
      continue;
    }
    if (writePid) WritePid(fd, size);
    return std::make_unique<FlockHeld>(fd, writePid ? hostPath : std::string());
  }
  throw LockNotTaken(kDeviceIoError, "the lock file " + hostPath + " keeps changing hands", false);
}

}  // namespace korv
