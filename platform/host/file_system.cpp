// The file system's default staging, and the operations made of several of
// its steps.
#include "platform/host/file_system.h"

#include <exception>

#include "platform/host/dos_error.h"

namespace korv {

namespace {

// The default staging: the bytes kept, and the file replaced whole when
// they land (nothing to flush before).
class KeptBytes : public StagedFile {
 public:
  KeptBytes(FileSystem& files, std::string dosName, std::string_view bytes)
      : files_(files), dosName_(std::move(dosName)), bytes_(bytes) {}
  void Flush() override {}
  void Land() override { files_.ReplaceWhole(dosName_, bytes_); }

 private:
  FileSystem& files_;
  std::string dosName_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<StagedFile> FileSystem::StageWhole(const std::string& dosName, std::string_view bytes) {
  return std::make_unique<KeptBytes>(*this, dosName, bytes);
}

// A failure on the way puts in place the files before the one that failed
// (each was flushed), as replacing them one by one would have, and leaves
// nothing else behind (a staged file dropped removes itself).
void ReplaceWholeInOrder(FileSystem& files, const std::vector<WholeFile>& wholeFiles,
                         const std::function<void(std::size_t)>& landed) {
  std::vector<std::unique_ptr<StagedFile>> staged;
  staged.reserve(wholeFiles.size());
  std::exception_ptr failure;
  try {
    for (const WholeFile& file : wholeFiles) staged.push_back(files.StageWhole(file.dosName, file.bytes));
  } catch (const DosError&) {
    failure = std::current_exception();
  }
  std::size_t flushed = 0;
  for (; flushed < staged.size(); ++flushed) {
    try {
      staged[flushed]->Flush();
    } catch (const DosError&) {
      failure = std::current_exception();  // the first step that fails one by one
      break;
    }
  }
  for (std::size_t i = 0; i < flushed; ++i) {
    staged[i]->Land();
    landed(i);
  }
  if (failure) std::rethrow_exception(failure);
}

bool MakeEmptyFile(FileSystem& files, const std::string& dosName) { return files.MakeFileWithRoom(dosName, 0); }

void RemoveCrashLeftovers(FileSystem& files, const std::vector<std::string>& strays,
                          const std::vector<std::string>& replaced) {
  for (const std::string& name : strays) {
    if (files.Exists(name)) files.Remove(name);
  }
  files.RemoveLeftoversOf(replaced);
}

}  // namespace korv
