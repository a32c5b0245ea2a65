// The host file system. A DOS name is split into its drive and its file
// name; on a directory drive (and for bare names, in the current directory)
// the file is found whatever its letter case, as on a FAT disk, and replaced
// through a temporary file so that a crash leaves the old or the new
// contents, never a mixture. Names on FAT images and floppies go to
// MtoolsFiles.
//
// A file on a directory drive that is a symbolic link is never followed: it
// is refused with code 70, so no file outside the drive's directory is read,
// written, replaced or made through a name of the catalogue. A file this
// user may not write (write-protected, another user's) is refused with 70
// by every writer, and a replaced file keeps its permissions.
#include "platform/drives/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/ascii_case.h"
#include "platform/host/directory_flush.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"

namespace korv {

namespace {

// A DOS name taken apart: the drive letter (0 for a bare name) and the file
// name on that drive.
struct DosName {
  char drive = 0;
  std::string file;
};

DosName SplitDosName(const std::string& dosName, bool driveOnly) {
  DosName name;
  std::string rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    name.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.erase(0, 2);
  }
  // The root of the drive is where its files are: "A:\RFILE.DAT" is "A:RFILE.DAT".
  while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  // Only plain file names: a separator or a dot name would reach outside
  // the drive's directory.
  if (driveOnly && rest.empty()) return name;
  if (rest.empty() || rest == "." || rest == ".." || rest.find('/') != std::string::npos ||
      rest.find('\\') != std::string::npos || rest.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, dosName);
  }
  name.file = rest;
  return name;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

// The first entry of `dir` (in name order) whose name differs from `file`
// only in letter case, for a name that is not there as given; empty when
// there is none. `mode` receives its type and permissions (lstat).
std::string FindOtherCase(const std::string& dir, const std::string& file, const std::string& what, mode_t& mode) {
  struct stat st {};
  DIR* d = opendir(dir.c_str());
  if (!d) ThrowErrno(errno, what);
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (SameLetters(entry, file)) matches.push_back(entry);
  }
  closedir(d);
  if (matches.empty()) return {};
  std::string found = *std::min_element(matches.begin(), matches.end());
  if (lstat(JoinPath(dir, found).c_str(), &st) != 0) return {};  // gone meanwhile
  mode = st.st_mode;
  return found;
}

// The name under which `file` exists in `dir`: the name itself when it is
// there, else the first entry (in name order) that differs only in letter
// case; empty when there is none. `mode` receives the entry's type and
// permissions (lstat: a link is a link).
std::string FindEntry(const std::string& dir, const std::string& file, const std::string& what, mode_t& mode) {
  struct stat st {};
  if (lstat(JoinPath(dir, file).c_str(), &st) == 0) {
    mode = st.st_mode;
    return file;
  }
  return FindOtherCase(dir, file, what, mode);
}

// The directory and name of a file that is there now, or that would be made.
struct HostPlace {
  std::string dir;
  std::string name;       // as found (any case), or as given when missing
  bool exists = false;
  mode_t mode = 0;        // when it exists: its type and permissions, as lstat tells them
  std::string path() const { return JoinPath(dir, name); }
};

// A random-access file on the host: pread and pwrite on one descriptor.
class HostRandomFile : public RandomFile {
 public:
  HostRandomFile(UniqueFd fd, bool writable, std::string what)
      : fd_(std::move(fd)), writable_(writable), what_(std::move(what)) {}
  ~HostRandomFile() override {
    if (fd_.valid() && dirty_) fdatasync(fd_.get());
  }

  bool OpenedForWriting() const override { return writable_; }

  std::uint64_t Size() override {
    CheckOpen();
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) ThrowErrno(errno, what_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    CheckOpen();
    return ReadAllAt(fd_.get(), offset, out, n, what_);
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckOpen();
    if (!writable_) throw DosError(kPermissionDenied, what_ + " (opened read-only)");
    WriteAllAt(fd_.get(), offset, bytes, what_);
    dirty_ = true;
  }

  void CutTo(std::uint64_t size) override {
    CheckOpen();
    if (size >= Size()) return;
    if (!writable_) throw DosError(kPermissionDenied, what_ + " (opened read-only)");
    if (ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) ThrowErrno(errno, what_);
    dirty_ = true;
  }

  void StartSync() override {
    if (fd_.valid() && dirty_) sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // fdatasync: the data and the size needed to read it back; the times
  // that fsync would write as well are not needed.
  void Sync() override {
    CheckOpen();
    Flush();
  }

  // The file stays open while its flush fails, so the step can be retried
  // (a transient I/O error must not leave a file that can never be closed).
  // Once the descriptor is released, closing again has nothing left to do.
  void Close() override {
    if (!fd_.valid()) return;
    Flush();
    fd_.Close(what_);
  }

 private:
  void CheckOpen() const {
    if (!fd_.valid()) throw DosError(kDeviceIoError, what_ + " (file is closed)");
  }
  // Once a flush through this descriptor has succeeded, another with
  // nothing written since is not made; the first one always is (what it
  // finds may have been written before the file was opened).
  void Flush() {
    if (!writable_ || (flushed_ && !dirty_)) return;
    if (fdatasync(fd_.get()) != 0 && errno != EINVAL) ThrowErrno(errno, what_);
    dirty_ = false;
    flushed_ = true;
  }
  UniqueFd fd_;
  bool writable_;
  bool dirty_ = false;
  bool flushed_ = false;
  std::string what_;
};

// The operations on a directory drive, on the place a name was found.

HostPlace PlaceInDirectory(const std::string& dir, const std::string& file, const std::string& what) {
  HostPlace place;
  place.dir = dir;
  std::string found = FindEntry(dir, file, what, place.mode);
  place.exists = !found.empty();
  place.name = place.exists ? found : file;
  return place;
}

[[noreturn]] void ThrowLink(const std::string& what) {
  throw DosError(kPermissionDenied, what + " (a symbolic link: data files are not reached through links)");
}

bool IsLink(const HostPlace& place) { return place.exists && S_ISLNK(place.mode); }

// Refuses, before anything is written, a file that must not be replaced:
// a link, a file this user may not write, or a missing file in a directory
// where none can be made.
void CheckReplaceable(const HostPlace& place, const std::string& what) {
  if (IsLink(place)) ThrowLink(what);
  const std::string& target = place.exists ? place.path() : place.dir;
  int access = place.exists ? W_OK : W_OK | X_OK;
  if (faccessat(AT_FDCWD, target.c_str(), access, AT_EACCESS) == 0) return;
  int err = errno;
  if (err == EACCES || err == EPERM || err == EROFS) {
    throw DosError(kPermissionDenied, what + (place.exists ? " (write-protected)" : " (directory write-protected)"));
  }
  ThrowErrno(err, what);
}

// A replacement takes over the permissions of the file it replaces (and,
// where the user may give it, the owner). A new file gets the usual
// permissions under the umask (mkstemp makes it private).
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

// The same in `dir` read now (nothing when it cannot be read).
std::vector<std::string> StaleTemporaries(const std::string& dir, const std::vector<std::string>& names) {
  std::optional<std::vector<std::string>> entries = DirectoryEntries(dir);
  return entries ? StaleAmong(*entries, names) : std::vector<std::string>{};
}

std::vector<std::string> StaleTemporaries(const HostPlace& place) { return StaleTemporaries(place.dir, {place.name}); }

void RemoveStaleTemporaries(const std::string& dir, const std::vector<std::string>& stale) {
  for (const auto& entry : stale) unlink(JoinPath(dir, entry).c_str());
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

// `durable` false: the same atomic replacement without the flushes, for a
// scratch file that is made again whenever it is needed.
void ReplaceInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what, bool durable = true) {
  Replacement replacement(place, what);
  replacement.Write(bytes);
  replacement.Finish(durable);
  replacement.Land(durable);
}

// Overwrites a file in place: no temporary file, no rename, and with
// `flush` one fdatasync. With `keepLength` a longer file is not cut.
void OverwriteInDirectory(const HostPlace& place, std::string_view bytes, bool flush, const std::string& what,
                          bool keepLength = false) {
  UniqueFd fd(open(place.path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid() && errno == ELOOP) ThrowLink(what);
  if (!fd.valid()) ThrowErrno(errno, what);
  if (!place.exists) SyncDirectory(place.dir, what);  // the new entry lasts as the data will
  WriteAllAt(fd.get(), 0, bytes, what);
  if (!keepLength && ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) ThrowErrno(errno, what);
  if (flush && fdatasync(fd.get()) != 0 && errno != EINVAL) ThrowErrno(errno, what);
  // Not flushed now: the writing back is started (a hint, no promise).
  if (!flush && !bytes.empty()) sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  fd.Close(what);
}

// Writes over the start of a file that is there, its length kept; no flush.
void OverwriteStartInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what) {
  if (!place.exists) ThrowErrno(ENOENT, what);
  UniqueFd fd(open(place.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid() && errno == ELOOP) ThrowLink(what);
  if (!fd.valid()) ThrowErrno(errno, what);
  WriteAll(fd.get(), bytes, what);  // from the start: the descriptor was just opened
  fd.Close(what);
}

std::unique_ptr<RandomFile> OpenInDirectory(const HostPlace& place, const std::string& what) {
  std::string path = place.path();
  if (IsLink(place)) ThrowLink(what);
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  bool writable = true;
  if (!fd.valid() && place.exists && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A read-only file can still be read; writing it then reports 70.
    fd = UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    writable = false;
  }
  if (!fd.valid() && errno == ELOOP) ThrowLink(what);
  if (!fd.valid()) ThrowErrno(errno, what);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) ThrowErrno(S_ISDIR(st.st_mode) ? EISDIR : errno, what);
  // The new directory entry must survive a crash as the file's data will.
  if (!place.exists) SyncDirectory(place.dir, what);
  return std::make_unique<HostRandomFile>(std::move(fd), writable, what);
}

// The whole of a file opened for reading; closes it.
std::string ReadOpenFile(UniqueFd fd, const std::string& what) {
  // Reads into `out` until it is full or the file ends; the bytes read.
  auto readInto = [&](char* out, std::size_t room) { return ReadAll(fd.get(), out, room, what); };
  // A small file (the settings, the pointers) ends within this buffer: it
  // is read whole without asking its size.
  char start[16384];
  std::size_t filled = readInto(start, sizeof start);
  if (filled < sizeof start) return std::string(start, filled);
  // A larger one goes straight into a string of the file's size (one more
  // byte shows the end), so a large record file is neither copied again
  // nor grown in steps.
  struct stat st {};
  std::size_t expected = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  std::string bytes(std::max(expected, filled) + 1, '\0');
  std::copy(start, start + filled, bytes.data());
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::size_t room = bytes.size() - filled;
    const std::size_t got = readInto(bytes.data() + filled, room);
    filled += got;
    if (got < room) break;  // the end was read
  }
  bytes.resize(filled);
  return bytes;
}

std::string ReadFromDirectory(const HostPlace& place, const std::string& what) {
  if (!place.exists) ThrowErrno(ENOENT, what);
  if (IsLink(place)) ThrowLink(what);
  UniqueFd fd(open(place.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid() && errno == ELOOP) ThrowLink(what);
  if (!fd.valid()) ThrowErrno(errno, what);
  return ReadOpenFile(std::move(fd), what);
}

// A file is mostly asked for under the name it has: opened so at once (a
// link is not followed), it needs no look at the directory first. Any
// failure (no such name, a link, no permission) is left to the lookup
// through the directory, which finds another letter case and tells the
// failure as it always does. Not valid when the name did not open.
UniqueFd OpenAsNamed(const std::string& dir, const std::string& file, int flags) {
  return UniqueFd(open(JoinPath(dir, file).c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
}

// Anything but a directory, a link counting as what it names.
bool IsFile(const HostPlace& place) {
  if (!place.exists) return false;
  if (!S_ISLNK(place.mode)) return !S_ISDIR(place.mode);
  struct stat st {};
  return stat(place.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

HostFileSystem::Where HostFileSystem::Locate(const std::string& dosName, bool driveOnly) const {
  DosName name = SplitDosName(dosName, driveOnly);
  Where where;
  where.file = name.file;
  if (name.drive == 0) {
    where.target.kind = DriveKind::Directory;
    where.target.path = drives_.currentDirectory();
    where.target.letter = 0;
  } else {
    where.target = drives_.Resolve(name.drive);
  }
  return where;
}

bool HostFileSystem::Exists(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Exists(where.file);
  return IsFile(PlaceInDirectory(where.target.path, where.file, dosName));
}

std::string HostFileSystem::ReadWhole(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Read(where.file);
  if (UniqueFd fd = OpenAsNamed(where.target.path, where.file, O_RDONLY); fd.valid())
    return ReadOpenFile(std::move(fd), dosName);
  return ReadFromDirectory(PlaceInDirectory(where.target.path, where.file, dosName), dosName);
}

// A file changed within this long of now may change again without its
// times showing it (FAT keeps them in steps of two seconds).
constexpr std::int64_t kSettledAfterNs = 3'000'000'000;

std::optional<FileStamp> HostFileSystem::Stamp(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return std::nullopt;  // mtools tells no times to the nanosecond
  FileStamp stamp;
  struct stat st {};
  // The place as PlaceInDirectory finds it, from one lstat when the file is
  // there under the name as asked for; not a link, its lstat is its stat.
  HostPlace place;
  place.dir = where.target.path;
  place.name = where.file;
  bool asNamed = false;
  if (lstat(place.path().c_str(), &st) == 0) {
    place.exists = true;
    place.mode = st.st_mode;
    asNamed = !S_ISLNK(st.st_mode);
  } else {
    std::string found = FindOtherCase(place.dir, where.file, dosName, place.mode);
    place.exists = !found.empty();
    if (place.exists) place.name = found;
  }
  if (!asNamed && (!place.exists || stat(place.path().c_str(), &st) != 0)) {
    if (place.exists && errno != ENOENT) return std::nullopt;
    stamp.settled = true;
    return stamp;
  }
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modifiedNs = ns(st.st_mtim);
  stamp.changedNs = ns(st.st_ctim);
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  stamp.settled = std::max(stamp.modifiedNs, stamp.changedNs) < ns(now) - kSettledAfterNs;
  return stamp;
}

HostFileSystem::HostFileSystem(const DriveMap& drives) : drives_(drives) {}

HostFileSystem::~HostFileSystem() = default;

void HostFileSystem::FinishEntryFlush() {
  if (!entryFlush_) return;
  entryFlush_->Finish();
  entryFlush_.reset();
}

void HostFileSystem::ReplaceWhole(const std::string& dosName, std::string_view bytes) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Replace(where.file, bytes);
  ReplaceInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, dosName);
}

namespace {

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

std::unique_ptr<StagedFile> HostFileSystem::StageWhole(const std::string& dosName, std::string_view bytes) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return FileSystem::StageWhole(dosName, bytes);
  auto staged = std::make_unique<StagedReplacement>(PlaceInDirectory(where.target.path, where.file, dosName), dosName);
  staged->Write(bytes);
  return staged;
}

void HostFileSystem::OverwriteInPlace(const std::string& dosName, std::string_view bytes, bool flush) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Replace(where.file, bytes);
  OverwriteInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, flush, dosName);
}

void HostFileSystem::OverwriteKeepingLength(const std::string& dosName, std::string_view bytes, bool flush) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Replace(where.file, bytes);
  OverwriteInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, flush, dosName, true);
}

namespace {

// `room` zero bytes written into a new file; false when they could not all
// be (the file is then cut back to empty, as a file without room).
bool WriteRoom(int fd, std::uint64_t room) {
  static const std::array<char, 64 * 1024> kZeros{};
  std::uint64_t done = 0;
  while (done < room) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(room - done, kZeros.size()));
    if (TryWriteAllAt(fd, done, std::string_view(kZeros.data(), piece)) != 0) {
      (void)!ftruncate(fd, 0);
      return false;
    }
    done += piece;
  }
  return true;
}

}  // namespace

bool HostFileSystem::MakeFileWithRoom(const std::string& dosName, std::uint64_t room) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return FileSystem::MakeFileWithRoom(dosName, 0);
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  if (IsFile(place)) return false;
  if (place.exists) {
    // Something that is not a file (a link, a directory): refused as
    // OverwriteInPlace refuses it.
    OverwriteInPlace(dosName, "", false);
    return true;
  }
  FinishEntryFlush();
  UniqueFd fd(open(place.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid() && errno == EEXIST) return false;  // made meanwhile by another
  if (!fd.valid()) ThrowErrno(errno, dosName);
  const bool roomMade = room > 0 && WriteRoom(fd.get(), room);
  fd.Close(dosName);
  // The room's blocks are flushed before the directory, both in the background.
  entryFlush_ = std::make_unique<DirectoryFlush>(place.dir, dosName, roomMade ? place.path() : std::string());
  return true;
}

void HostFileSystem::OverwriteStart(const std::string& dosName, std::string_view bytes) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return FileSystem::OverwriteStart(dosName, bytes);
  OverwriteStartInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, dosName);
}

void HostFileSystem::Flush(const std::string& dosName) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return;  // an image's files are copied in whole
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  if (!place.exists) return;
  UniqueFd fd(open(place.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) ThrowErrno(errno, dosName);
  if (fdatasync(fd.get()) != 0 && errno != EINVAL) ThrowErrno(errno, dosName);
}

void HostFileSystem::Discard(const std::string& dosName) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Remove(where.file);
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  if (!place.exists) ThrowErrno(ENOENT, dosName);
  if (unlink(place.path().c_str()) != 0) ThrowErrno(errno, dosName);
}

void HostFileSystem::WriteScratch(const std::string& dosName, std::string_view bytes) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Replace(where.file, bytes);
  ReplaceInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, dosName, false);
}

std::unique_ptr<RandomFile> HostFileSystem::OpenRandom(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) {
    FinishEntryFlush();
    return OnImage(where).OpenRandom(where.file);
  }
  // Opened for writing (so not a directory) under its name: nothing is made.
  if (UniqueFd fd = OpenAsNamed(where.target.path, where.file, O_RDWR); fd.valid())
    return std::make_unique<HostRandomFile>(std::move(fd), true, dosName);
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  if (!place.exists) FinishEntryFlush();  // a file is made
  return OpenInDirectory(place, dosName);
}

void HostFileSystem::Remove(const std::string& dosName) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).Remove(where.file);
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  if (!place.exists) ThrowErrno(ENOENT, dosName);
  if (unlink(place.path().c_str()) != 0) ThrowErrno(errno, dosName);
  SyncDirectory(place.dir, dosName);
}

void HostFileSystem::Rename(const std::string& fromDosName, const std::string& toDosName) {
  FinishEntryFlush();
  Where from = Locate(fromDosName);
  Where to = Locate(toDosName);
  std::string what = fromDosName + " to " + toDosName;
  bool bothDirectories = from.target.kind == DriveKind::Directory && to.target.kind == DriveKind::Directory;
  if (!bothDirectories) {
    if (from.target.kind == to.target.kind && from.target.path == to.target.path &&
        from.target.letter == to.target.letter)
      return OnImage(from).Rename(from.file, to.file);
    return FileSystem::Rename(fromDosName, toDosName);
  }
  HostPlace source = PlaceInDirectory(from.target.path, from.file, fromDosName);
  if (!source.exists) ThrowErrno(ENOENT, fromDosName);
  if (IsLink(source)) ThrowLink(fromDosName);
  HostPlace dest = PlaceInDirectory(to.target.path, to.file, toDosName);
  CheckReplaceable(dest, toDosName);
  if (dest.exists) {
    // The file put in the other's place takes over its permissions.
    UniqueFd fd(open(source.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) ThrowErrno(errno, fromDosName);
    KeepPermissions(fd.get(), dest, what);
  }
  if (rename(source.path().c_str(), dest.path().c_str()) != 0) {
    // Two directories on different host file systems: copy, then remove.
    if (errno == EXDEV) return FileSystem::Rename(fromDosName, toDosName);
    ThrowErrno(errno, what);
  }
  SyncDirectory(dest.dir, what);
  if (source.dir != dest.dir) SyncDirectory(source.dir, what);
}

void HostFileSystem::CheckWritable(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return;
  CheckReplaceable(PlaceInDirectory(where.target.path, where.file, dosName), dosName);
}

void HostFileSystem::CheckCanMake(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return;
  HostPlace missing;
  missing.dir = where.target.path;
  missing.name = where.file;
  CheckReplaceable(missing, dosName);
}

void HostFileSystem::RemoveLeftovers(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return;
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  std::vector<std::string> stale = StaleTemporaries(place);
  if (stale.empty()) return;
  FinishEntryFlush();
  RemoveStaleTemporaries(place.dir, stale);
}

void HostFileSystem::RemoveLeftoversOf(const std::vector<std::string>& dosNames) {
  std::map<std::string, std::vector<std::string>> namesByDirectory;
  for (const std::string& dosName : dosNames) {
    Where where = Locate(dosName);
    if (where.target.kind == DriveKind::Directory) namesByDirectory[where.target.path].push_back(where.file);
  }
  for (const auto& [dir, names] : namesByDirectory) {
    std::vector<std::string> stale = StaleTemporaries(dir, names);
    if (stale.empty()) continue;
    FinishEntryFlush();
    RemoveStaleTemporaries(dir, stale);
  }
}

std::uint64_t HostFileSystem::FreeBytes(const std::string& dosName) {
  Where where = Locate(dosName, true);
  if (where.target.kind != DriveKind::Directory) return OnImage(where).FreeBytes();
  struct statvfs vfs {};
  if (statvfs(where.target.path.c_str(), &vfs) != 0) ThrowErrno(errno, dosName);
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::string HostFileSystem::DriveIdentity(char drive) {
  DriveTarget target = drives_.Resolve(drive);
  if (target.kind == DriveKind::MtoolsDrive) return std::string("mtools:") + target.letter + ":";
  char real[PATH_MAX];
  if (realpath(target.path.c_str(), real)) return real;
  return target.path;
}

std::unique_ptr<HeldLock> HostFileSystem::TryLock(const std::string& dosName, LockHolder& holder) {
  holder = LockHolder{};
  Where where = Locate(dosName);
  if (where.target.kind == DriveKind::MtoolsDrive) return std::make_unique<HeldLock>();
  char real[PATH_MAX];
  holder.place = realpath(where.target.path.c_str(), real) ? std::string(real) : where.target.path;
  if (where.target.kind == DriveKind::Image) return TryLockFile(where.target.path, false, holder.pid);
  HostPlace place = PlaceInDirectory(where.target.path, where.file, dosName);
  return TryLockFile(place.path(), true, holder.pid);
}

}  // namespace korv
