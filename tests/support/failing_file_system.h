// A FileSystem wrapper for tests of the error trap: the steps on one file
// fail with a chosen DosError code a given number of times, then work. Each
// failing step uses up one failure, so a retry after the last one succeeds.
#pragma once

#include <memory>
#include <string>

#include "platform/host/dos_error.h"
#include "platform/host/file_system_wrapper.h"

namespace korv::test {

class FailingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  // The next `times` steps on `dosName` (any letter case, with or without a
  // drive) raise `code`. With code 53 the file also looks missing to Exists.
  void Fail(const std::string& dosName, int code, int times);
  // The next `times` writes of an update's journal (not the empty journal
  // file a start makes) raise `code`: a disk without room for it.
  void FailJournals(int code, int times);
  int failuresLeft() const { return times_; }
  int failed() const { return failed_; }

  bool Exists(const std::string& name) override;
  std::string ReadWhole(const std::string& name) override;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override;
  // The staging is the step on the file.
  std::unique_ptr<StagedFile> StageWhole(const std::string& name, std::string_view bytes) override;
  void WriteScratch(const std::string& name, std::string_view bytes) override;
  void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override;
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override;
  bool MakeFileWithRoom(const std::string& name, std::uint64_t room) override;
  void OverwriteStart(const std::string& name, std::string_view bytes) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;

 private:
  // Throws when `name` is the failing file and failures are left.
  void Step(const std::string& name);
  void JournalStep(const std::string& name, std::string_view bytes);
  std::string name_;
  int code_ = 0;
  int times_ = 0;
  int journalCode_ = 0;
  int journalTimes_ = 0;
  int failed_ = 0;
};

}  // namespace korv::test
