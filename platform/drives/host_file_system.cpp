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
//
// Its jobs have files of their own: finding a name (host_names), the
// random-access file (host_random_file) and the replacement protocol with
// its leftovers (host_replacement); this file puts them together per step.
#include "platform/drives/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/drives/host_names.h"
#include "platform/drives/host_random_file.h"
#include "platform/drives/host_replacement.h"
#include "platform/host/directory_flush.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"

namespace korv {

namespace {

using namespace host_directory;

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

// The memory pages of a new buffer of `size` bytes at `at`, made in one call
// (Linux 5.14 and later) rather than one fault at a time as the buffer is
// first written: of a megabyte's buffer (a full record file) that is a
// fifth of the time of reading it. Where it cannot be done, the faults make
// them as before.
void MakePagesAtOnce(char* at, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(at) + page - 1) / page * page;
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + size) / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)size;
#endif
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
  std::string bytes;
  bytes.reserve(std::max(expected, filled) + 1);
  MakePagesAtOnce(bytes.data(), bytes.capacity());
  bytes.resize(std::max(expected, filled) + 1);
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

std::unique_ptr<StagedFile> HostFileSystem::StageWhole(const std::string& dosName, std::string_view bytes) {
  FinishEntryFlush();
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return FileSystem::StageWhole(dosName, bytes);
  return StageInDirectory(PlaceInDirectory(where.target.path, where.file, dosName), bytes, dosName);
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
    return HostRandomFileOn(std::move(fd), true, dosName);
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

std::optional<std::string> HostFileSystem::HostDirectoryOf(const std::string& dosName) {
  Where where = Locate(dosName);
  if (where.target.kind != DriveKind::Directory) return std::nullopt;
  return where.target.path;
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
