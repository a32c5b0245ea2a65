// FileSystem on the host: bare names in the current directory (any letter
// case), drive names on directory drives or, through mtools, on FAT images
// and floppies. Shared by the real and the virtual machine.
#pragma once

#include <chrono>
#include <memory>

#include "platform/drives/drive_map.h"
#include "platform/host/file_system.h"
#include "platform/drives/mtools_files.h"

namespace korv {

class DirectoryFlush;

// A new file made by MakeFileWithRoom has its directory
// (and its room) flushed in the background; every later change of a name
// or of a file's bytes through this file system (a RandomFile's own writes
// aside) first waits for that flush, so nothing is ever written through an
// entry that a power cut could still take away.
class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(const DriveMap& drives);
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  bool Exists(const std::string& dosName) override;
  std::string ReadWhole(const std::string& dosName) override;
  void ReplaceWhole(const std::string& dosName, std::string_view bytes) override;
  // On a directory drive: the temporary file written, its writing back
  // started (ReplaceWholeInOrder then flushes them all before it renames
  // any into place, so that their data flushes wait together).
  std::unique_ptr<StagedFile> StageWhole(const std::string& dosName, std::string_view bytes) override;
  void WriteScratch(const std::string& dosName, std::string_view bytes) override;
  void OverwriteInPlace(const std::string& dosName, std::string_view bytes, bool flush) override;
  bool MakeFileWithRoom(const std::string& dosName, std::uint64_t room) override;
  void OverwriteKeepingLength(const std::string& dosName, std::string_view bytes, bool flush) override;
  void OverwriteStart(const std::string& dosName, std::string_view bytes) override;
  void Flush(const std::string& dosName) override;
  void Discard(const std::string& dosName) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& dosName) override;
  void Remove(const std::string& dosName) override;
  // rename(2) on a directory drive; on an image, mtools' own rename.
  void Rename(const std::string& fromDosName, const std::string& toDosName) override;
  void CheckWritable(const std::string& dosName) override;
  // The directory's permissions alone (the name is not looked for).
  void CheckCanMake(const std::string& dosName) override;
  void RemoveLeftovers(const std::string& dosName) override;
  // One reading of each directory for all of the names.
  void RemoveLeftoversOf(const std::vector<std::string>& dosNames) override;
  std::optional<FileStamp> Stamp(const std::string& dosName) override;
  std::uint64_t FreeBytes(const std::string& dosName) override;
  std::string DriveIdentity(char drive) override;
  std::optional<std::string> HostDirectoryOf(const std::string& dosName) override;
  // A lock file on a directory drive; on an image, the image file itself
  // (nothing is written into it); an mtools drive letter has no host file
  // to lock and grants the lock.
  std::unique_ptr<HeldLock> TryLock(const std::string& dosName, LockHolder& holder) override;

  // Limit for one mtools run; a run that takes longer counts as not ready.
  std::chrono::milliseconds mtoolsLimit{20000};

 private:
  // The drive a DOS name is on and the file name there. A bare name is in
  // the current directory. With `driveOnly` a drive alone ("B:") is
  // accepted, for questions about the drive.
  struct Where {
    DriveTarget target;
    std::string file;
  };
  Where Locate(const std::string& dosName, bool driveOnly = false) const;
  // The mtools side of an Image or MtoolsDrive drive.
  MtoolsFiles OnImage(const Where& where) const { return MtoolsFiles(where.target, mtoolsLimit); }

  // Waits for the directory flush of the last new file made, if one is
  // still running (DosError when it cannot be made).
  void FinishEntryFlush();

  const DriveMap& drives_;
  std::unique_ptr<DirectoryFlush> entryFlush_;
};

}  // namespace korv
