// An exclusive advisory lock on a file of the host (flock): held for as long
// as the lock object lives, and released by the kernel when the process
// dies, so a crashed holder never leaves a stale lock. The holder writes its
// process id into the lock file, so that one refused can name it, and
// removes the lock file at its end (a killed holder leaves it behind, with
// no lock on it).
#pragma once

#include <memory>
#include <string>

namespace korv {

// Who holds a lock that was refused, as far as it can be known.
struct LockHolder {
  long pid = 0;       // 0 when unknown
  std::string place;  // the host path of what is locked (the catalogue's directory)
};

// A held lock; destroying it releases the lock.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

// Takes the lock on the file at `hostPath` (created when missing) without
// waiting. Returns nullptr when another process holds it; `holderPid` is
// then the pid the holder wrote (0 when unknown). `writePid`: the lock file
// is the lock's own and takes this process's id; without it (a floppy image
// locked in place) nothing is written. Other failures raise DosError.
std::unique_ptr<HeldLock> TryLockFile(const std::string& hostPath, bool writePid, long& holderPid);

}  // namespace korv
