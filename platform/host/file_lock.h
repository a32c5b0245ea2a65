// An exclusive advisory lock on a file of the host (flock): held for as long
// as the lock object lives, and released by the kernel when the process
// dies, so a crashed holder never leaves a stale lock. The holder writes its
// process id into the lock file, so that one refused can name it, and
// removes the lock file at its end (a killed holder leaves it behind, with
// no lock on it).
#pragma once

#include <memory>
#include <string>

#include "platform/host/dos_error.h"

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

// The lock could not be taken for a reason other than another holder: the
// lock file cannot be made (this user may not write the directory, a
// read-only file system), it is a directory or a symbolic link (never
// followed), or the file system refuses locks (some network and FUSE file
// systems). `reason` says which in one line naming the lock file;
// `forAccess` when this user may not write there.
class LockNotTaken : public DosError {
 public:
  LockNotTaken(int code, std::string reason, bool forAccess)
      : DosError(code, reason), reason_(std::move(reason)), forAccess_(forAccess) {}
  const std::string& reason() const { return reason_; }
  bool forAccess() const { return forAccess_; }

 private:
  std::string reason_;
  bool forAccess_;
};

// Takes the lock on the file at `hostPath` (created when missing) without
// waiting. Returns nullptr when another process holds it; `holderPid` is
// then the pid the holder wrote (0 when unknown). `writePid`: the lock file
// is the lock's own and takes this process's id; without it (a floppy image
// locked in place) nothing is written. Every other failure raises
// LockNotTaken.
std::unique_ptr<HeldLock> TryLockFile(const std::string& hostPath, bool writePid, long& holderPid);

}  // namespace korv
