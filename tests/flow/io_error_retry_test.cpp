// A transient I/O error (EIO) from the flush of the record file as it is
// closed: the trap shows it, and the retry succeeds once the fault is gone,
// for F10 and for ALT F10 (whose compress flushes the record file as its
// journal is carried out).
//
// The fault is injected at the system call itself: this test binary defines
// fsync, which the programs' code (linked statically into it) calls instead
// of the C library's. It fails the next flushes of a file whose name ends as
// asked, and passes every other call straight to the kernel.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "tests/support/catalogue_fixture.h"

namespace {

std::atomic<int> fsyncFailures{0};
char fsyncFailingName[64] = "";

bool NamesFailingFile(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  std::size_t name = std::strlen(fsyncFailingName);
  return static_cast<std::size_t>(n) >= name && std::strcmp(target + n - name, fsyncFailingName) == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (fsyncFailures.load() > 0 && NamesFailingFile(fd)) {
    --fsyncFailures;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

// The record file is flushed with fdatasync: the same fault there.
extern "C" int fdatasync(int fd) {
  if (fsyncFailures.load() > 0 && NamesFailingFile(fd)) {
    --fsyncFailures;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

namespace korv::test {
namespace {

struct IoErrorRetry : ::testing::Test, CatalogueFixture {
  void SetUp() override {
    data.AddDisk({.number = 1, .volume = "GAMES", .files = {{"CHESS", "EXE"}}});
    int gone = data.AddDisk({.number = 2, .volume = "GONE", .files = {{"OLD", "TXT"}}});
    data.AddDisk({.number = 3, .volume = "TOOLS", .files = {{"EDIT", "COM"}}});
    data.settings.recordCapacity = 30;
    data.pointers.Set(2, 0, 0);
    for (int r = gone; r < gone + 4; ++r) data.records[static_cast<std::size_t>(r - 1)] = std::string(32, ' ');
    WriteData();
  }
  void TearDown() override { fsyncFailures = 0; }
  void FailNextFlushOf(const char* name, int times) {
    std::snprintf(fsyncFailingName, sizeof fsyncFailingName, "/%s", name);
    fsyncFailures = times;
  }
};

TEST_F(IoErrorRetry, FailedFlushAtTheRecordFilesCloseIsRetriedByTheTrap) {
  struct Case {
    const char* name;
    std::string key;
  };
  for (const Case& c : {Case{"F10", keys::F(10)}, Case{"ALT F10", keys::kAltF10}}) {
    SCOPED_TRACE(c.name);
    WriteData();
    const std::string records = File("RFILE.DAT");
    FailNextFlushOf("RFILE.DAT", 1);
    vm.Press(c.key);
    RunResult stopped = RunFrom({MainMenu});
    EXPECT_FALSE(stopped.ended);
    EXPECT_NE(ScreenText().find("DEVICE I/O ERROR"), std::string::npos) << ScreenText();
    EXPECT_NE(ScreenText().find("Error =  57"), std::string::npos) << ScreenText();
    EXPECT_EQ(fsyncFailures.load(), 0) << "the fault was met";
    EndRun();
    for (const char* left : {"KORVANE.JNL", "RFILE.NEW"}) std::remove((vm.dir() + "/" + left).c_str());

    // The same run once more, the key after the error retrying the step.
    WriteData();
    FailNextFlushOf("RFILE.DAT", 1);
    vm.Press(c.key);
    vm.Type(" ");
    RunResult run = RunFrom({MainMenu});
    ASSERT_TRUE(run.ended) << ScreenText();
    EXPECT_EQ(run.exitCode, 0);
    EndRun();
    EXPECT_NE(File("FIUSE.DAT"), data.SettingsBytes()) << "saved with the day's date";
    if (c.key == keys::kAltF10) {
      EXPECT_EQ(File("RFILE.DAT").size(), records.size());
      EXPECT_NE(File("RFILE.DAT"), records) << "compressed";
    } else {
      EXPECT_EQ(File("RFILE.DAT"), records);
    }
    EXPECT_FALSE(vm.HasFile("KORVANE.JNL"));
    EXPECT_FALSE(vm.HasFile("RFILE.NEW"));
  }
}

}  // namespace
}  // namespace korv::test
