// A FileSystem wrapper that stops the program dead after its N-th write, as
// a power cut would: that write happens, every later one does not, and
// PowerCut is thrown so the program unwinds without running another step.
// With no limit set it only counts, so a test can learn how many writes an
// operation makes and then cut it at each of them.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace korv {

// Not a DosError: no error trap handles it.
struct PowerCut {};

class FaultInjectingFileSystem : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(FileSystem& inner) : inner_(inner) {}
  // A copy would count apart from the original: wrapping one wrapper in
  // another must go through the FileSystem& constructor.
  FaultInjectingFileSystem(const FaultInjectingFileSystem&) = delete;
  FaultInjectingFileSystem& operator=(const FaultInjectingFileSystem&) = delete;

  // Cut after write number `n` (from 1); 0 means never.
  void CutAfter(long n) { cutAfter_ = n; }
  long writes() const { return writes_; }
  bool cut() const { return cut_; }

  bool Exists(const std::string& name) override { Check(); return inner_.Exists(name); }
  std::string ReadWhole(const std::string& name) override { Check(); return inner_.ReadWhole(name); }
  void ReplaceWhole(const std::string& name, std::string_view bytes) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CheckWritable(const std::string& name) override { Check(); inner_.CheckWritable(name); }
  void RemoveLeftovers(const std::string& name) override { Check(); inner_.RemoveLeftovers(name); }
  std::uint64_t FreeBytes(const std::string& name) override { Check(); return inner_.FreeBytes(name); }
  std::string DriveIdentity(char drive) override { return inner_.DriveIdentity(drive); }

  // Counts one write; throws PowerCut once the limit is passed. Called
  // before every write, the write itself happening only when it returns.
  void BeforeWrite();
  void AfterWrite();

 private:
  void Check() const {
    if (cut_) throw PowerCut{};
  }
  FileSystem& inner_;
  long cutAfter_ = 0;
  long writes_ = 0;
  bool cut_ = false;
};

}  // namespace korv
