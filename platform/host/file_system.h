// The file side of the stand-in PC. Names are DOS names: a bare name
// ("FIUSE.DAT") is in the current directory, found whatever its letter case;
// a name with a drive ("B:RFILE.DAT") is on that drive (a directory, or a FAT
// image or floppy reached through mtools). Every failure raises DosError.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_lock.h"

namespace korv {

// What tells one state of a file from another without reading it: where it
// is (device and inode), its size and its times. Two equal stamps taken
// around a reading mean the file did not change meanwhile, provided the
// first was `settled`: the file was last changed long enough before that
// any change after it shows in its times (they step only with the clock's
// tick, on FAT every two seconds).
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool settled = false;
  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
  }
};

// One file to be replaced whole, and its new bytes.
struct WholeFile {
  std::string dosName;
  std::string_view bytes;
};

// A file opened for random access, as the record file is.
class RandomFile {
 public:
  virtual ~RandomFile() = default;
  virtual std::uint64_t Size() = 0;
  // Reads up to n bytes at offset; returns the number read (short at the end).
  virtual std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) = 0;
  virtual void WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Cuts the file to its first `size` bytes; nothing when it is not longer.
  // (A file that cannot be cut refuses only a cut that changes it.)
  virtual void CutTo(std::uint64_t size) {
    if (size < Size()) throw std::logic_error("this file cannot be cut");
  }
  // Starts writing what was written to the disk without waiting for it, so
  // that a Sync soon after has less to wait for. Promises nothing.
  virtual void StartSync() {}
  // Makes what was written durable (one data flush, fdatasync; for an
  // image, copies it in). Nothing written since the last flush: nothing to do.
  virtual void Sync() = 0;
  // Sync, then release. Further use raises DosError.
  virtual void Close() = 0;
  // True when the file was opened for writing, so that this user may write
  // it and it is not a link: CheckWritable of its name, asked now, would
  // pass. False when it was not, or when the file system cannot tell.
  virtual bool OpenedForWriting() const { return false; }
};

// The new contents of a file written beside it by StageWhole, not yet in
// its place. Flush makes them durable; Land puts them in the file's place
// as ReplaceWhole does (a crash leaves the old or the new contents, and
// the new stay). One dropped before it landed leaves nothing behind.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  virtual void Flush() = 0;
  virtual void Land() = 0;
};

// Every operation of a file system is one of these virtual functions, each
// a step a wrapper (FileSystemWrapper) passes on. What is made of several
// steps is a free function over them (below the class), so that a wrapper
// that watches, fails or cuts steps sees every step of it, and the
// wrapped file system's own steps (the host's) are the ones that run.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool Exists(const std::string& dosName) = 0;
  // The whole file; DosError 53 when it is missing.
  virtual std::string ReadWhole(const std::string& dosName) = 0;
  // Replaces the file with `bytes` so that a crash leaves either the old or
  // the new contents: temporary file, fsync, rename, fsync of the directory.
  virtual void ReplaceWhole(const std::string& dosName, std::string_view bytes) = 0;
  // Writes `bytes` as the new contents of `dosName` beside it (the host:
  // a temporary file, its writing back started) without putting them in
  // its place yet: the first step of ReplaceWholeInOrder (below), which
  // lets the data flushes of several files wait together. The default
  // keeps the bytes and replaces the file whole when it lands.
  virtual std::unique_ptr<StagedFile> StageWhole(const std::string& dosName, std::string_view bytes);
  // Replaces a scratch file (FILEDAT, made again for every capture): whole
  // or old as ReplaceWhole, but not flushed to the disk, as a crash loses
  // nothing that matters.
  virtual void WriteScratch(const std::string& dosName, std::string_view bytes) { ReplaceWhole(dosName, bytes); }
  // Writes `bytes` over the file in place, its length then theirs (the file
  // made, and its directory entry flushed, when there is none); with
  // `flush`, makes them durable with one data flush (fdatasync). Not
  // atomic: a crash may leave any mixture of old and new bytes, so it is
  // only for a file whose contents are checked when read (the update
  // journal) or that a journal covers. Without `flush` nothing is promised
  // until a later flush of the same file (the host starts writing them to
  // the disk, so that a flush soon after has less to wait for). The default
  // replaces the file whole, which promises more.
  virtual void OverwriteInPlace(const std::string& dosName, std::string_view bytes, bool /*flush*/) {
    ReplaceWhole(dosName, bytes);
  }
  // Makes a new file for OverwriteInPlace or OverwriteKeepingLength to
  // write over later and returns true; a file that is there already is
  // left as it is (false). The new file's directory entry is durable
  // before anything is written through it, but the caller need not wait
  // for the disk: a file system may flush the directory in the background
  // and wait for that flush at its next change of a file. Where it pays (a
  // host directory) the file holds `room` zero bytes, flushed as its
  // directory entry is (the host in the background): a later
  // OverwriteKeepingLength within them writes over blocks the file has, so
  // its flush records no new blocks or length. The room is a saving, not a
  // promise: the file may hold any part of it (none, the default; or a
  // part, after a crash), so it is only for a file whose contents say
  // where they end. The default makes an empty file at once, through
  // OverwriteInPlace.
  virtual bool MakeFileWithRoom(const std::string& dosName, std::uint64_t /*room*/) {
    if (Exists(dosName)) return false;
    OverwriteInPlace(dosName, "", false);
    return true;
  }
  // Writes `bytes` over the start of the file in place as OverwriteInPlace
  // does, but a longer file keeps its length (its bytes after them stay as
  // they were). Only for a file whose contents say where they end. The
  // default is OverwriteInPlace, which cuts the file to them.
  virtual void OverwriteKeepingLength(const std::string& dosName, std::string_view bytes, bool flush) {
    OverwriteInPlace(dosName, bytes, flush);
  }

  // Writes `bytes` over the start of the file in place, its length kept
  // (the file is longer), without a flush: nothing is promised until a
  // later flush of the same file. The default replaces the file whole with
  // its start so changed, which promises more.
  virtual void OverwriteStart(const std::string& dosName, std::string_view bytes) {
    std::string file = ReadWhole(dosName);
    file.replace(0, std::min(file.size(), bytes.size()), bytes);
    ReplaceWhole(dosName, file);
  }
  // Makes what was written to the file so far durable (one data flush).
  // The default does nothing: a file system whose writes are durable at once.
  virtual void Flush(const std::string& /*dosName*/) {}
  // Opens for random access, creating an empty file when there is none.
  virtual std::unique_ptr<RandomFile> OpenRandom(const std::string& dosName) = 0;
  virtual void Remove(const std::string& dosName) = 0;
  // Removes a file without flushing its directory: a crash may bring it
  // back. For a file whose coming back does no harm (an emptied journal).
  virtual void Discard(const std::string& dosName) { Remove(dosName); }
  // Renames a file over another on the same drive (atomically on the host).
  // The fallback copies and removes.
  virtual void Rename(const std::string& fromDosName, const std::string& toDosName) {
    ReplaceWhole(toDosName, ReadWhole(fromDosName));
    Remove(fromDosName);
  }
  // Raises DosError 70 when `dosName` is there and this user may not
  // replace it (write-protected, another user's, or a symbolic link, which
  // is never followed), or when it is missing and cannot be made. Writers
  // ask before they change anything, so a refusal leaves every file as it was.
  virtual void CheckWritable(const std::string& /*dosName*/) {}
  // CheckWritable of a name known not to be there (in any letter case):
  // raises DosError 70 when `dosName` could not be made, its directory
  // taking no new files. A file system may answer without looking for the
  // name (the host asks the directory's permissions alone); the default
  // asks CheckWritable. A wrapper that refuses a name overrides both.
  virtual void CheckCanMake(const std::string& dosName) { CheckWritable(dosName); }
  // Removes what a replacement of `dosName` cut short by a crash left behind
  // (its temporary files).
  virtual void RemoveLeftovers(const std::string& /*dosName*/) {}
  // RemoveLeftovers of each of `dosNames`; a file system may look for them
  // all at once.
  virtual void RemoveLeftoversOf(const std::vector<std::string>& dosNames) {
    for (const std::string& name : dosNames) RemoveLeftovers(name);
  }
  // The stamp of `dosName` (one with `exists` false when it is not there),
  // or nullopt when this file system cannot tell one: then a reader
  // compares the bytes of two readings instead.
  virtual std::optional<FileStamp> Stamp(const std::string& /*dosName*/) { return std::nullopt; }
  // Free bytes on the drive of `dosName` (its directory or image).
  virtual std::uint64_t FreeBytes(const std::string& dosName) = 0;
  // A host path naming the same place as `dosName`'s drive, used to tell
  // whether two drives are the same (for XFERDISK).
  virtual std::string DriveIdentity(char drive) = 0;
  // The host directory `dosName` is in, for a file a host library opens by
  // its path (the side store's database); nothing when the drive is no
  // host directory (an image, a file system in memory).
  virtual std::optional<std::string> HostDirectoryOf(const std::string& /*dosName*/) { return std::nullopt; }
  // Takes the exclusive lock `dosName` names on its drive without waiting
  // (see catalogue_lock.h): nullptr when another process holds it, with
  // the place and the holder's pid in `holder` when known. A file system
  // that no other process sees (one in memory) grants every lock.
  virtual std::unique_ptr<HeldLock> TryLock(const std::string& dosName, LockHolder& holder);
};

// Replaces each of `files` whole, in their order, each as ReplaceWhole
// does: a cut leaves every file old or new, and none new while one before
// it is old. `landed` is told the index of each file once it is in place;
// a DosError ends the replacing at the file that failed, the ones before
// it in place. Every file is staged first, then every one flushed, then
// each landed in order, so that their data flushes wait together.
void ReplaceWholeInOrder(FileSystem& files, const std::vector<WholeFile>& wholeFiles,
                         const std::function<void(std::size_t)>& landed);

// MakeFileWithRoom without room: an empty file for OverwriteInPlace to
// write over later; false when one is there already.
bool MakeEmptyFile(FileSystem& files, const std::string& dosName);

// Removes what an update or a replacement cut short by a crash left
// behind: each of `strays` that is there as a file (one written whole
// before it was to take another's place), as Remove removes it, then
// RemoveLeftoversOf(`replaced`).
void RemoveCrashLeftovers(FileSystem& files, const std::vector<std::string>& strays,
                          const std::vector<std::string>& replaced);

inline std::unique_ptr<HeldLock> FileSystem::TryLock(const std::string&, LockHolder& holder) {
  holder = LockHolder{};
  return std::make_unique<HeldLock>();
}

}  // namespace korv
