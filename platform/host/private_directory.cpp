// Private temporary directories and the table that lets a signal handler
// remove them. The table is fixed-size and written only outside signal
// handlers; a handler reads it and removes with open, getdents64, unlinkat
// and rmdir, which are safe there.
#include "platform/host/private_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/dos_error.h"

namespace korv {

namespace {

constexpr int kSlots = 64;

struct Slot {
  volatile sig_atomic_t used = 0;
  pid_t owner = 0;  // the process that made the directory
  char path[PATH_MAX] = {};
};

Slot gSlots[kSlots];

bool IsDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Removes the files of one directory (there are no subdirectories in a
// private directory). Async-signal-safe.
void RemoveFilesIn(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  // getdents64 fills the buffer with the kernel's entries, which are laid
  // out as glibc's struct dirent64 (the name ends each one).
  alignas(8) char buffer[4096];
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + offsetof(struct dirent64, d_reclen), sizeof length);
      const char* name = buffer + at + offsetof(struct dirent64, d_name);
      if (!IsDots(name) && unlinkat(fd, name, 0) != 0) unlinkat(fd, name, AT_REMOVEDIR);
      if (length == 0) break;
      at += length;
    }
  }
  close(fd);
}

void RemoveAllAtExit() { RemovePrivateDirectoriesFromSignal(); }

// Taking and freeing slots: private directories are made on several
// threads at once (the tool's readers). A signal handler reads the table
// without it: a slot is filled before it is marked used.
std::mutex gSlotsTaken;

int Register(const std::string& path) {
  std::lock_guard<std::mutex> lock(gSlotsTaken);
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(RemoveAllAtExit);
    atExitSet = true;
  }
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].used) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].owner = getpid();
    gSlots[i].used = 1;
    return i;
  }
  return -1;  // more than the table holds: removed by the destructor only
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !a.empty() && !b.empty() && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A parent directory for private directories: a plain path (the files in
// it reach mtools as they are), else /tmp.
std::string ParentFor(const std::string& avoid) {
  const char* tmp = std::getenv("TMPDIR");
  std::string parent = tmp && *tmp ? tmp : "";
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  if (!PlainPath(parent) || SameDirectory(parent, avoid)) parent = "/tmp";
  return parent;
}

// Whether `name` is a private directory's name ("korv-PID-XXXXXX"), and of
// which process.
bool PrivateDirectoryName(const char* name, pid_t& pid) {
  if (std::strncmp(name, "korv-", 5) != 0) return false;
  const char* p = name + 5;
  long value = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && p - digits < 10) value = value * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || std::strlen(p + 1) != 6) return false;
  pid = static_cast<pid_t>(value);
  return value > 0;
}

}  // namespace

int RemoveLeftPrivateDirectories(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (!dir) return 0;
  int removed = 0;
  const uid_t self = geteuid();
  while (dirent* e = readdir(dir)) {
    pid_t pid = 0;
    if (!PrivateDirectoryName(e->d_name, pid) || pid == getpid()) continue;
    // Only a process that is gone leaves its directory for good.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = parent + "/" + e->d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != self) continue;
    RemoveFilesIn(path.c_str());
    if (rmdir(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

std::string PrivateDirectoryParent() { return ParentFor({}); }

bool PlainPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("/._-+,", c) != nullptr;
    if (!plain) return false;
  }
  return true;
}

PrivateDirectory::PrivateDirectory(const std::string& avoid) {
  const std::string parent = ParentFor(avoid);
  // What a process killed outright left there goes, once a run.
  {
    static std::mutex sweeping;
    static std::string swept;
    std::lock_guard<std::mutex> lock(sweeping);
    if (swept != parent) {
      RemoveLeftPrivateDirectories(parent);
      swept = parent;
    }
  }
  std::string pattern = parent + "/korv-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) ThrowErrno(errno, "temporary directory");
  path_ = pattern;
  owner_ = getpid();
  slot_ = Register(path_);
}

PrivateDirectory::~PrivateDirectory() {
  if (getpid() != owner_) return;
  if (slot_ >= 0) {
    std::lock_guard<std::mutex> lock(gSlotsTaken);
    if (std::strcmp(gSlots[slot_].path, path_.c_str()) == 0) gSlots[slot_].used = 0;
  }
  RemoveFilesIn(path_.c_str());
  rmdir(path_.c_str());
}

void PrivateDirectory::Clear() {
  if (getpid() == owner_) RemoveFilesIn(path_.c_str());
}

void RemovePrivateDirectoriesFromSignal() {
  // A forked child that ends (a test's death test, say) inherits the table
  // but must not remove the directories of its parent.
  const pid_t self = getpid();
  for (Slot& slot : gSlots) {
    if (!slot.used || slot.owner != self) continue;
    RemoveFilesIn(slot.path);
    rmdir(slot.path);
    slot.used = 0;
  }
}

int PrivateDirectoryCount() {
  std::lock_guard<std::mutex> lock(gSlotsTaken);
  const pid_t self = getpid();
  int n = 0;
  for (const Slot& slot : gSlots) n += slot.used && slot.owner == self ? 1 : 0;
  return n;
}

}  // namespace korv
