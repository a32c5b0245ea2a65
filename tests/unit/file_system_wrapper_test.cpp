// The file system wrapper passes every operation on to the file system it
// wraps, with its arguments and its answer; the operations made of several
// (ReplaceWholeInOrder, MakeEmptyFile, RemoveCrashLeftovers) reach the
// wrapped file system as their steps.
#include "platform/host/file_system_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/dos_error.h"

namespace korv {
namespace {

// Every operation overridden: it notes its name and arguments and answers
// something no default would.
class RecordingFileSystem : public FileSystem {
 public:
  // One entry per call, in order: the operation's name, then its arguments with blanks between.
  // The tests compare the whole list, so a call that is missing, doubled, out of order or changed
  // in an argument shows.
  std::vector<std::string> calls;

  // Notes its steps in the list of the file system that made it, so staging, flushing and landing
  // appear in one order across all staged files. It holds only a reference, so that file system
  // must outlive it.
  class Staged : public StagedFile {
   public:
    Staged(RecordingFileSystem& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    // Worded differently from the plain Flush below, so that flushing a staged file cannot pass
    // for flushing a file by name.
    void Flush() override { owner_.calls.push_back("Flush staged " + name_); }
    void Land() override { owner_.calls.push_back("Land " + name_); }

   private:
    RecordingFileSystem& owner_;
    std::string name_;
  };

  bool Exists(const std::string& n) override {
    calls.push_back("Exists " + n);
    // One name is answered with false, so the tests can have both answers without any stored
    // files.
    return n != "MISSING";
  }
  std::string ReadWhole(const std::string& n) override {
    calls.push_back("ReadWhole " + n);
    // The answer contains the name asked for, so it shows both that the right file was asked for
    // and that the bytes came back.
    return "bytes of " + n;
  }
  void ReplaceWhole(const std::string& n, std::string_view b) override {
    calls.push_back("ReplaceWhole " + n + " " + std::string(b));
  }
  std::unique_ptr<StagedFile> StageWhole(const std::string& n, std::string_view b) override {
    calls.push_back("StageWhole " + n + " " + std::string(b));
    return std::make_unique<Staged>(*this, n);
  }
  void WriteScratch(const std::string& n, std::string_view b) override {
    calls.push_back("WriteScratch " + n + " " + std::string(b));
  }
  void OverwriteInPlace(const std::string& n, std::string_view b, bool flush) override {
    // The flag is noted only when it is set: "J j" with true ends in " flush", and with false
    // nothing is added. A wrapper that dropped or fixed the flag would be seen.
    calls.push_back("OverwriteInPlace " + n + " " + std::string(b) + (flush ? " flush" : ""));
  }
  bool MakeFileWithRoom(const std::string& n, std::uint64_t room) override {
    calls.push_back("MakeFileWithRoom " + n + " " + std::to_string(room));
    return true;
  }
  void OverwriteKeepingLength(const std::string& n, std::string_view b, bool flush) override {
    calls.push_back("OverwriteKeepingLength " + n + " " + std::string(b) + (flush ? " flush" : ""));
  }
  void OverwriteStart(const std::string& n, std::string_view b) override {
    calls.push_back("OverwriteStart " + n + " " + std::string(b));
  }
  void Flush(const std::string& n) override { calls.push_back("Flush " + n); }
  std::unique_ptr<RandomFile> OpenRandom(const std::string& n) override {
    calls.push_back("OpenRandom " + n);
    // No file is opened here; the null pointer only has to come back as it is.
    return nullptr;
  }
  void Remove(const std::string& n) override { calls.push_back("Remove " + n); }
  void Discard(const std::string& n) override { calls.push_back("Discard " + n); }
  void Rename(const std::string& from, const std::string& to) override {
    calls.push_back("Rename " + from + " " + to);
  }
  // The answer of this operation is its exception. The call is noted before the throw, so both the
  // call and the error code can be checked.
  void CheckWritable(const std::string& n) override {
    calls.push_back("CheckWritable " + n);
    throw DosError(kPermissionDenied, n);
  }
  void CheckCanMake(const std::string& n) override {
    calls.push_back("CheckCanMake " + n);
    throw DosError(kPathNotFound, n);
  }
  void RemoveLeftovers(const std::string& n) override { calls.push_back("RemoveLeftovers " + n); }
  void RemoveLeftoversOf(const std::vector<std::string>& names) override {
    // All names go into one entry, so a single call with two names looks different from two calls
    // with one each.
    std::string joined;
    for (const std::string& n : names) joined += " " + n;
    calls.push_back("RemoveLeftoversOf" + joined);
  }
  std::optional<FileStamp> Stamp(const std::string& n) override {
    calls.push_back("Stamp " + n);
    FileStamp stamp;
    stamp.exists = true;
    // The wrapper must hand the stamp back with its content, and a size of 77 would not be found
    // in a stamp filled with defaults.
    stamp.size = 77;
    return stamp;
  }
  std::uint64_t FreeBytes(const std::string& n) override {
    calls.push_back("FreeBytes " + n);
    return 4242;
  }
  std::string DriveIdentity(char drive) override {
    // The literal is made a std::string first, because adding a char to a plain literal would move
    // a pointer instead of appending the letter.
    calls.push_back(std::string("DriveIdentity ") + drive);
    return "identity";
  }
  std::optional<std::string> HostDirectoryOf(const std::string& n) override {
    calls.push_back("HostDirectoryOf " + n);
    return "/somewhere";
  }
  std::unique_ptr<HeldLock> TryLock(const std::string& n, LockHolder& holder) override {
    calls.push_back("TryLock " + n);
    // The holder is filled in although the lock is refused, which shows that the wrapper passes on
    // the caller's own object and not a copy of it.
    holder.pid = 99;
    return nullptr;
  }
};

// Turns a thrown DosError into its code, with 0 for a step that throws nothing; an exception of
// another type passes through and fails the test.
int CodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const DosError& e) {
    return e.code();
  }
  return 0;
}

// One case per operation of FileSystem: the call made on the wrapper, the
// calls the wrapped file system saw, and the answer checked.
TEST(FileSystemWrapper, ForwardsEveryOperationWithItsAnswer) {
  struct Case {
    const char* operation;
    // The call is made through the base class, so it reaches whatever the wrapper overrides; an
    // operation the wrapper left to a default would show in the calls or in the answer.
    std::function<void(FileSystem&)> call;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"Exists", [](FileSystem& f) { EXPECT_FALSE(f.Exists("MISSING")); }, {"Exists MISSING"}},
      {"ReadWhole", [](FileSystem& f) { EXPECT_EQ(f.ReadWhole("A.DAT"), "bytes of A.DAT"); }, {"ReadWhole A.DAT"}},
      {"ReplaceWhole", [](FileSystem& f) { f.ReplaceWhole("A.DAT", "new"); }, {"ReplaceWhole A.DAT new"}},
      {"StageWhole",
       [](FileSystem& f) {
         // The staged file that comes back must be the inner one, since Flush and Land are noted
         // only if they reach it.
         auto staged = f.StageWhole("A.DAT", "new");
         staged->Flush();
         staged->Land();
       },
       {"StageWhole A.DAT new", "Flush staged A.DAT", "Land A.DAT"}},
      {"WriteScratch", [](FileSystem& f) { f.WriteScratch("FILEDAT", "list"); }, {"WriteScratch FILEDAT list"}},
      {"OverwriteInPlace", [](FileSystem& f) { f.OverwriteInPlace("J", "j", true); }, {"OverwriteInPlace J j flush"}},
      {"MakeFileWithRoom", [](FileSystem& f) { EXPECT_TRUE(f.MakeFileWithRoom("J", 512)); }, {"MakeFileWithRoom J 512"}},
      {"OverwriteKeepingLength",
       [](FileSystem& f) { f.OverwriteKeepingLength("J", "k", false); },
       {"OverwriteKeepingLength J k"}},
      {"OverwriteStart", [](FileSystem& f) { f.OverwriteStart("R", "s"); }, {"OverwriteStart R s"}},
      {"Flush", [](FileSystem& f) { f.Flush("R"); }, {"Flush R"}},
      {"OpenRandom", [](FileSystem& f) { EXPECT_EQ(f.OpenRandom("R"), nullptr); }, {"OpenRandom R"}},
      {"Remove", [](FileSystem& f) { f.Remove("R"); }, {"Remove R"}},
      {"Discard", [](FileSystem& f) { f.Discard("J"); }, {"Discard J"}},
      {"Rename", [](FileSystem& f) { f.Rename("N", "R"); }, {"Rename N R"}},
      {"CheckWritable",
       [](FileSystem& f) { EXPECT_EQ(CodeOf([&] { f.CheckWritable("R"); }), kPermissionDenied); },
       {"CheckWritable R"}},
      {"CheckCanMake",
       [](FileSystem& f) { EXPECT_EQ(CodeOf([&] { f.CheckCanMake("N"); }), kPathNotFound); },
       {"CheckCanMake N"}},
      {"RemoveLeftovers", [](FileSystem& f) { f.RemoveLeftovers("R"); }, {"RemoveLeftovers R"}},
      {"RemoveLeftoversOf", [](FileSystem& f) { f.RemoveLeftoversOf({"R", "S"}); }, {"RemoveLeftoversOf R S"}},
      {"Stamp", [](FileSystem& f) { EXPECT_EQ(f.Stamp("R")->size, 77u); }, {"Stamp R"}},
      {"FreeBytes", [](FileSystem& f) { EXPECT_EQ(f.FreeBytes("B:"), 4242u); }, {"FreeBytes B:"}},
      {"DriveIdentity", [](FileSystem& f) { EXPECT_EQ(f.DriveIdentity('B'), "identity"); }, {"DriveIdentity B"}},
      {"HostDirectoryOf",
       [](FileSystem& f) { EXPECT_EQ(f.HostDirectoryOf("KORVANE.DB"), "/somewhere"); },
       {"HostDirectoryOf KORVANE.DB"}},
      {"TryLock",
       [](FileSystem& f) {
         LockHolder holder;
         EXPECT_EQ(f.TryLock("KORVANE.LCK", holder), nullptr);
         EXPECT_EQ(holder.pid, 99);
       },
       {"TryLock KORVANE.LCK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Built anew for each case, so the list holds the calls of that case alone.
    RecordingFileSystem recorded;
    FileSystemWrapper wrapper(recorded);
    // The cast picks the constructor that wraps a file system. Given the wrapper under its own
    // type, the compiler would choose the copy constructor, and the result would not be a wrapper
    // of a wrapper.
    FileSystemWrapper outer(static_cast<FileSystem&>(wrapper));  // a wrapper of a wrapper passes them on too
    c.call(outer);
    EXPECT_EQ(recorded.calls, c.seen);
  }
}

// The operations made of several are their steps, so the wrapped file
// system's own steps run (the host's staged replacement among them).
TEST(FileSystemWrapper, OperationsMadeOfSeveralReachItAsTheirSteps) {
  RecordingFileSystem recorded;
  FileSystemWrapper wrapper(recorded);
  std::vector<std::size_t> landed;
  // Every file is staged and flushed before the first one lands, so an error while the bytes are
  // being written comes before any file has been replaced. Landing then keeps the order of the
  // list, and the callback is given the index of each, here 0 and 1.
  ReplaceWholeInOrder(wrapper, {{"P.DAT", "p"}, {"S.DAT", "s"}}, [&](std::size_t i) { landed.push_back(i); });
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"StageWhole P.DAT p", "StageWhole S.DAT s", "Flush staged P.DAT",
                                                      "Flush staged S.DAT", "Land P.DAT", "Land S.DAT"}));
  EXPECT_EQ(landed, (std::vector<std::size_t>{0, 1}));

  // Emptied between the parts so that each comparison sees only the calls of its own operation.
  recorded.calls.clear();
  // An empty file is asked for as a file with room for 0 bytes, and the answer true comes from the
  // recorder.
  EXPECT_TRUE(MakeEmptyFile(wrapper, "J"));
  EXPECT_EQ(recorded.calls, std::vector<std::string>{"MakeFileWithRoom J 0"});

  recorded.calls.clear();
  // The two lists are treated differently. Names in the first are removed one by one if they
  // exist, so N is removed and MISSING is only asked about; the second list is handed on whole in
  // one call.
  RemoveCrashLeftovers(wrapper, {"N", "MISSING"}, {"N", "R"});
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"Exists N", "Remove N", "Exists MISSING", "RemoveLeftoversOf N R"}));
}

}  // namespace
}  // namespace korv
