// The failing file system wrapper of the error-trap tests.
#include "tests/support/failing_file_system.h"

#include <algorithm>
#include <cctype>

namespace korv::test {

namespace {

// The bare file name in upper case: "b:rfile.dat" -> "RFILE.DAT".
std::string BareUpper(const std::string& name) {
  // Only a one-character drive prefix is dropped; a directory path would stay part of the name.
  std::string bare = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
  std::transform(bare.begin(), bare.end(), bare.begin(), [](unsigned char ch) { return std::toupper(ch); });
  return bare;
}

}  // namespace

// Arms one file at a time: a new call replaces the name, code and count of the last one, while
// failed_ keeps adding up. A count of 0 turns the failures off.
void FailingFileSystem::Fail(const std::string& dosName, int code, int times) {
  name_ = BareUpper(dosName);
  code_ = code;
  times_ = times;
}

void FailingFileSystem::FailJournals(int code, int times) {
  journalCode_ = code;
  journalTimes_ = times;
}

// Counts apart from Step, which the writers call first, so a failure armed by Fail for the
// journal's own name is used up before one of these.
void FailingFileSystem::JournalStep(const std::string& name, std::string_view bytes) {
  if (journalTimes_ <= 0 || bytes.empty() || BareUpper(name) != "KORVANE.JNL") return;
  --journalTimes_;
  ++failed_;
  throw DosError(journalCode_, name + ": injected failure");
}

// Throws before the target is called, so a failed step leaves the real file as it was. With times
// 2 the first two steps throw and the third goes through.
void FailingFileSystem::Step(const std::string& name) {
  if (times_ <= 0 || BareUpper(name) != name_) return;
  --times_;
  ++failed_;
  throw DosError(code_, name + ": injected failure");
}

bool FailingFileSystem::Exists(const std::string& name) {
  // Answers false instead of throwing, and uses up a failure just as a step does; with other codes
  // the answer is the target's.
  if (code_ == kFileNotFound && times_ > 0 && BareUpper(name) == name_) {
    --times_;
    ++failed_;
    return false;
  }
  return target().Exists(name);
}

std::string FailingFileSystem::ReadWhole(const std::string& name) {
  Step(name);
  return target().ReadWhole(name);
}

void FailingFileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  Step(name);
  JournalStep(name, bytes);
  target().ReplaceWhole(name, bytes);
}

std::unique_ptr<StagedFile> FailingFileSystem::StageWhole(const std::string& name, std::string_view bytes) {
  Step(name);
  return target().StageWhole(name, bytes);
}

void FailingFileSystem::WriteScratch(const std::string& name, std::string_view bytes) {
  Step(name);
  target().WriteScratch(name, bytes);
}

void FailingFileSystem::OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) {
  Step(name);
  JournalStep(name, bytes);
  target().OverwriteInPlace(name, bytes, flush);
}

void FailingFileSystem::OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) {
  Step(name);
  JournalStep(name, bytes);
  target().OverwriteKeepingLength(name, bytes, flush);
}

// As MakeFileWithRoom's default: only a file that is missing is made, and the
// making is a step on it.
bool FailingFileSystem::MakeFileWithRoom(const std::string& name, std::uint64_t room) {
  // This is the class's own Exists, so with code 53 the question takes one failure and the Step
  // below a second.
  if (Exists(name)) return false;
  Step(name);
  return target().MakeFileWithRoom(name, room);
}

void FailingFileSystem::OverwriteStart(const std::string& name, std::string_view bytes) {
  Step(name);
  target().OverwriteStart(name, bytes);
}

std::unique_ptr<RandomFile> FailingFileSystem::OpenRandom(const std::string& name) {
  Step(name);
  // The target's own file is handed back unwrapped, so reads and writes through it are not steps.
  return target().OpenRandom(name);
}

void FailingFileSystem::Remove(const std::string& name) {
  Step(name);
  target().Remove(name);
}

void FailingFileSystem::Rename(const std::string& from, const std::string& to) {
  // Both names are checked before the target moves anything, so a failure on either leaves both
  // files alone.
  Step(from);
  Step(to);
  target().Rename(from, to);
}

}  // namespace korv::test
