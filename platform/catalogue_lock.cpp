// flock(2) on a lock file, with the holder's pid in it.
#include "platform/catalogue_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_error.h"

namespace korv {

namespace {

// Takes an exclusive flock without waiting and returns an object that keeps it until destroyed. A
// lock held elsewhere gives null, with the holder's pid if writePid is set and the file has one.
class FlockHeld : public HeldLock {
 public:
  explicit FlockHeld(int fd) : fd_(fd) {}
  ~FlockHeld() override { close(fd_); }  // closing the last descriptor releases the lock
  FlockHeld(const FlockHeld&) = delete;
  FlockHeld& operator=(const FlockHeld&) = delete;

 private:
  int fd_;
};

// "4711\n" gives 4711; an empty file, a failed read or text without a positive number gives 0.
long PidIn(int fd) {
  char text[32] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  text[got] = '\0';
  long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? pid : 0;
}

void WritePid(int fd) {
  std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) != 0) return;  // the pid is a courtesy to the refused
  if (pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

}  // namespace

std::unique_ptr<HeldLock> TryLockFile(const std::string& hostPath, bool writePid, long& holderPid) {
  holderPid = 0;
  // No O_TRUNC here: it would wipe the holder's pid before the lock is won.
  int flags = O_CLOEXEC | O_NOFOLLOW | (writePid ? O_RDWR | O_CREAT : O_RDONLY);
  int fd = open(hostPath.c_str(), flags, 0644);
  if (fd < 0) ThrowErrno(errno, hostPath);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept at once, since pread and close below may overwrite errno.
    int err = errno;
    if (err == EWOULDBLOCK) holderPid = writePid ? PidIn(fd) : 0;
    close(fd);
    if (err == EWOULDBLOCK) return nullptr;
    ThrowErrno(err, hostPath);
  }
  if (writePid) WritePid(fd);
  return std::make_unique<FlockHeld>(fd);
}

}  // namespace korv
