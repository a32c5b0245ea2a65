// The replacement protocol on a directory drive.
#include "platform/drives/host_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/host/ascii_case.h"
#include "platform/host/directory_flush.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"

namespace korv::host_directory {

namespace {

// Temporary files are named ".NAME.korv-XXXXXX" beside the file they replace.
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".korv-"; }

// The names in `dir`, in the order the directory gives them; nullopt when it
// cannot be read.
std::optional<std::vector<std::string>> DirectoryEntries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> entries;
  while (dirent* e = readdir(d)) entries.emplace_back(e->d_name);
  closedir(d);
  return entries;
}

// Which of `entries` replacements of files named `names`, cut short by a
// crash, left behind (whatever the letter case of the names they were made
// for).
std::vector<std::string> StaleAmong(const std::vector<std::string>& entries, const std::vector<std::string>& names) {
  std::vector<std::string> stale;
  std::vector<std::string> prefixes;
  for (const std::string& name : names) prefixes.push_back(TemporaryPrefix(name));
  for (std::string_view entry : entries) {
    for (const std::string& prefix : prefixes) {
      if (entry.size() == prefix.size() + 6 && SameLetters(entry.substr(0, prefix.size()), prefix)) {
        stale.emplace_back(entry);
        break;
      }
    }
  }
  return stale;
}

// A replacement on its way: the temporary file written beside the file it
// replaces, open until it is flushed.
class Replacement {
 public:
  Replacement(const HostPlace& place, std::string what) : place_(place), what_(std::move(what)) {}
  Replacement(Replacement&& other) noexcept
      : place_(std::move(other.place_)), what_(std::move(other.what_)), temp_(std::move(other.temp_)),
        fd_(std::move(other.fd_)) {
    other.temp_.clear();
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // A replacement not put in place leaves nothing behind.
  ~Replacement() {
    fd_.Reset();
    if (!temp_.empty()) unlink(temp_.c_str());
  }

  void Write(std::string_view bytes) {
    CheckReplaceable(place_, what_);
    RemoveStaleTemporaries(place_.dir, StaleTemporaries(place_));
    temp_ = JoinPath(place_.dir, TemporaryPrefix(place_.name) + "XXXXXX");
    fd_ = UniqueFd(mkstemp(temp_.data()));
    if (!fd_.valid()) {
      temp_.clear();
      ThrowErrno(errno, what_);
    }
    KeepPermissions(fd_.get(), place_, what_);
    WriteAll(fd_.get(), bytes, what_);
  }
  // Starts writing the new contents to the disk without waiting (a hint).
  void StartFlush() { sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE); }
  // Makes the new contents durable (`durable`), and closes them.
  void Finish(bool durable) {
    if (durable && fsync(fd_.get()) != 0) ThrowErrno(errno, what_);
    int rc = close(fd_.Release());
    if (rc != 0) ThrowErrno(errno, what_);
  }
  // Puts the new contents in the file's place: a crash leaves the old or the
  // new contents; with `durable` the new stay.
  void Land(bool durable) {
    if (rename(temp_.c_str(), place_.path().c_str()) != 0) ThrowErrno(errno, what_);
    temp_.clear();
    if (durable) SyncDirectory(place_.dir, what_);
  }

 private:
  HostPlace place_;
  std::string what_;
  std::string temp_;
  UniqueFd fd_;
};

// A replacement on a directory drive staged: its temporary file written
// and its writing back started; flushed, then renamed into place.
class StagedReplacement : public StagedFile {
 public:
  StagedReplacement(const HostPlace& place, const std::string& what) : replacement_(place, what) {}
  void Write(std::string_view bytes) {
    replacement_.Write(bytes);
    replacement_.StartFlush();
  }
  void Flush() override { replacement_.Finish(true); }
  void Land() override { replacement_.Land(true); }

 private:
  Replacement replacement_;
};

}  // namespace

void KeepPermissions(int fd, const HostPlace& place, const std::string& what) {
  struct stat st {};
  mode_t mode;
  bool old = place.exists && lstat(place.path().c_str(), &st) == 0;
  if (old) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) ThrowErrno(errno, what);
  if (old && (st.st_uid != geteuid() || st.st_gid != getegid())) {
    // Only a privileged user may give a file away; for anyone else this
    // fails and the replacement is the user's own.
    if (fchown(fd, st.st_uid, st.st_gid) == 0) fchmod(fd, mode);
  }
}

// The same in `dir` read now (nothing when it cannot be read).
std::vector<std::string> StaleTemporaries(const std::string& dir, const std::vector<std::string>& names) {
  std::optional<std::vector<std::string>> entries = DirectoryEntries(dir);
  return entries ? StaleAmong(*entries, names) : std::vector<std::string>{};
}

std::vector<std::string> StaleTemporaries(const HostPlace& place) { return StaleTemporaries(place.dir, {place.name}); }

void RemoveStaleTemporaries(const std::string& dir, const std::vector<std::string>& stale) {
  for (const auto& entry : stale) unlink(JoinPath(dir, entry).c_str());
}

void ReplaceInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what, bool durable) {
  Replacement replacement(place, what);
  replacement.Write(bytes);
  replacement.Finish(durable);
  replacement.Land(durable);
}

std::unique_ptr<StagedFile> StageInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what) {
  auto staged = std::make_unique<StagedReplacement>(place, what);
  staged->Write(bytes);
  return staged;
}

}  // namespace korv::host_directory
