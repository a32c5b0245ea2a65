// A FileSystem that forwards every call to another one, as LevelDB's
// EnvWrapper does. A wrapper that changes a few operations (fault
// injection, failures on one file, counting) derives from it and overrides
// only those, so an operation added to FileSystem later reaches the
// wrapped file system without being forgotten. What is made of several
// operations (ReplaceWholeInOrder, MakeEmptyFile, RemoveCrashLeftovers) is
// a free function over them, so a wrapper sees each of its steps, and the
// wrapped file system's own steps are the ones that run. A wrapper that
// watches or fails the writes of a file overrides every operation that
// writes one (ReplaceWhole and StageWhole, the overwrites, MakeFileWithRoom),
// and one that refuses a name both CheckWritable and CheckCanMake.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_system.h"

namespace korv {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  // A copy would share the target while keeping its own state apart:
  // wrapping one wrapper in another goes through the FileSystem& constructor.
  FileSystemWrapper(const FileSystemWrapper&) = delete;
  FileSystemWrapper& operator=(const FileSystemWrapper&) = delete;

  FileSystem& target() { return target_; }

  bool Exists(const std::string& name) override { return target_.Exists(name); }
  std::string ReadWhole(const std::string& name) override { return target_.ReadWhole(name); }
  void ReplaceWhole(const std::string& name, std::string_view bytes) override { target_.ReplaceWhole(name, bytes); }
  std::unique_ptr<StagedFile> StageWhole(const std::string& name, std::string_view bytes) override {
    return target_.StageWhole(name, bytes);
  }
  void WriteScratch(const std::string& name, std::string_view bytes) override { target_.WriteScratch(name, bytes); }
  void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override {
    target_.OverwriteInPlace(name, bytes, flush);
  }
  bool MakeFileWithRoom(const std::string& name, std::uint64_t room) override {
    return target_.MakeFileWithRoom(name, room);
  }
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override {
    target_.OverwriteKeepingLength(name, bytes, flush);
  }
  void OverwriteStart(const std::string& name, std::string_view bytes) override {
    target_.OverwriteStart(name, bytes);
  }
  void Flush(const std::string& name) override { target_.Flush(name); }
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override { return target_.OpenRandom(name); }
  void Remove(const std::string& name) override { target_.Remove(name); }
  void Discard(const std::string& name) override { target_.Discard(name); }
  void Rename(const std::string& from, const std::string& to) override { target_.Rename(from, to); }
  void CheckWritable(const std::string& name) override { target_.CheckWritable(name); }
  void CheckCanMake(const std::string& name) override { target_.CheckCanMake(name); }
  void RemoveLeftovers(const std::string& name) override { target_.RemoveLeftovers(name); }
  void RemoveLeftoversOf(const std::vector<std::string>& names) override { target_.RemoveLeftoversOf(names); }
  std::optional<FileStamp> Stamp(const std::string& name) override { return target_.Stamp(name); }
  std::uint64_t FreeBytes(const std::string& name) override { return target_.FreeBytes(name); }
  std::string DriveIdentity(char drive) override { return target_.DriveIdentity(drive); }
  std::optional<std::string> HostDirectoryOf(const std::string& name) override {
    return target_.HostDirectoryOf(name);
  }
  std::unique_ptr<HeldLock> TryLock(const std::string& name, LockHolder& holder) override {
    return target_.TryLock(name, holder);
  }

 private:
  FileSystem& target_;
};

}  // namespace korv
