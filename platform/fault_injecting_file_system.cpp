// The power-cut file system wrapper.
#include "platform/fault_injecting_file_system.h"

namespace korv {

namespace {

// Brackets each changing call between BeforeWrite, which counts it, and AfterWrite, which may cut.
// Files from OpenRandom report to the wrapper that opened them, so all share one count and one
// cut, and the wrapper must outlive them.
class CuttableFile : public RandomFile {
 public:
  CuttableFile(std::unique_ptr<RandomFile> inner, FaultInjectingFileSystem& owner)
      : inner_(std::move(inner)), owner_(owner) {}
  std::uint64_t Size() override {
    Check();
    return inner_->Size();
  }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    Check();
    return inner_->ReadAt(offset, out, n);
  }
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    owner_.BeforeWrite();
    inner_->WriteAt(offset, bytes);
    owner_.AfterWrite();
  }
  void Sync() override {
    Check();
    inner_->Sync();
  }
  void Close() override {
    // Returning quietly, not throwing, lets cleanup close files while PowerCut is already
    // unwinding.
    if (owner_.cut()) return;  // the machine is off: nothing more reaches the disk
    inner_->Close();
  }

 private:
  void Check() {
    if (owner_.cut()) throw PowerCut{};
  }
  std::unique_ptr<RandomFile> inner_;
  FaultInjectingFileSystem& owner_;
};

}  // namespace

void FaultInjectingFileSystem::BeforeWrite() {
  // Checked before counting, so a write refused after the cut leaves the count alone.
  Check();
  ++writes_;
}

void FaultInjectingFileSystem::AfterWrite() {
  // With a limit of 2, the second write reaches `inner_` and then throws. If that write itself
  // fails, this is skipped, and >= cuts after the third.
  if (cutAfter_ > 0 && writes_ >= cutAfter_) {
    cut_ = true;
    throw PowerCut{};
  }
}

void FaultInjectingFileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  BeforeWrite();
  inner_.ReplaceWhole(name, bytes);
  AfterWrite();
}

std::unique_ptr<RandomFile> FaultInjectingFileSystem::OpenRandom(const std::string& name) {
  // Opening is not counted as a write.
  Check();
  return std::make_unique<CuttableFile>(inner_.OpenRandom(name), *this);
}

void FaultInjectingFileSystem::Remove(const std::string& name) {
  BeforeWrite();
  inner_.Remove(name);
  AfterWrite();
}

void FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  BeforeWrite();
  inner_.Rename(from, to);
  AfterWrite();
}

}  // namespace korv
