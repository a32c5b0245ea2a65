// Child processes by a bare name: the program is the first of that name on
// PATH, as posix_spawnp finds it, also when PATH changes between two runs
// and when the file found before has gone since.
#include "platform/host/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_images.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

class ProgramOnPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    for (const char* dir : {"first", "second", "empty"}) fs::create_directory(scratch_ / dir);
    Script("first", "first");
    Script("second", "second");
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  // An executable "korv-which" in `dir` that prints `says`.
  void Script(const std::string& dir, const std::string& says) {
    std::string file = scratch_ / (dir + "/korv-which");
    test::WriteHostFile(file, "#!/bin/sh\necho " + says + "\n");
    chmod(file.c_str(), 0755);
  }
  std::string Run() {
    ProcessResult run = RunProcess({"korv-which"});
    return run.started ? run.out : "(not started)";
  }
  void SetPath(const std::string& dirs) { setenv("PATH", dirs.c_str(), 1); }

  test::ScratchDirectory scratch_;
  std::string oldPath_;
};

TEST_F(ProgramOnPath, TheFirstDirectoryThatHoldsItWins) {
  SetPath(scratch_ / "empty" + ":" + scratch_ / "first" + ":" + scratch_ / "second" + ":/usr/bin:/bin");
  EXPECT_EQ(Run(), "first\n");
  EXPECT_EQ(Run(), "first\n");
  // A file that is not executable, or a directory of the name, is passed over.
  test::WriteHostFile(scratch_ / "empty/korv-which", "#!/bin/sh\necho not executable\n");
  SetPath(scratch_ / "empty" + ":" + scratch_ / "second" + ":/usr/bin:/bin");
  EXPECT_EQ(Run(), "second\n");
  fs::remove(scratch_ / "empty/korv-which");
  fs::create_directory(scratch_ / "empty/korv-which");
  SetPath(scratch_ / "empty" + ":" + scratch_ / "first" + ":/usr/bin:/bin");
  EXPECT_EQ(Run(), "first\n");
}

TEST_F(ProgramOnPath, AnotherPathOrAFileGoneSinceIsSearchedAgain) {
  SetPath(scratch_ / "first" + ":" + scratch_ / "second" + ":/usr/bin:/bin");
  EXPECT_EQ(Run(), "first\n");
  SetPath(scratch_ / "second" + ":" + scratch_ / "first" + ":/usr/bin:/bin");
  EXPECT_EQ(Run(), "second\n");
  fs::remove(scratch_ / "second/korv-which");
  EXPECT_EQ(Run(), "first\n");
  EXPECT_EQ(Run(), "first\n");
  fs::remove(scratch_ / "first/korv-which");
  EXPECT_EQ(Run(), "(not started)");
  Script("second", "back");
  EXPECT_EQ(Run(), "back\n");
}

TEST_F(ProgramOnPath, ARelativeDirectoryOfPathIsLeftToTheSearchOfEachRun) {
  // An empty entry is the current directory, whatever it is at the run.
  fs::path before = fs::current_path();
  SetPath(":/usr/bin:/bin");
  fs::current_path(scratch_ / "first");
  EXPECT_EQ(Run(), "first\n");
  fs::current_path(scratch_ / "second");
  EXPECT_EQ(Run(), "second\n");
  // Also when the program is found further on, in a directory of its own.
  SetPath(":" + scratch_ / "first" + ":/usr/bin:/bin");
  fs::current_path(scratch_ / "empty");
  EXPECT_EQ(Run(), "first\n");
  fs::current_path(scratch_ / "second");
  EXPECT_EQ(Run(), "second\n");
  fs::current_path(before);
}

// Output nobody reads goes to /dev/null: none is collected, the child is
// not held up by a pipe nobody drains (here 4 MB, far more than a pipe
// holds), and its standard error and status still come back.
TEST(ProcessOutput, DroppedOutputIsNotCollectedAndDoesNotHoldTheChild) {
  ProcessResult run = RunProcess({"sh", "-c", "head -c 4000000 /dev/zero; echo why >&2; exit 3"}, {}, {},
                                 std::chrono::seconds(20), 0, OutputKept::Dropped);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "why\n");
  ProcessResult kept = RunProcess({"sh", "-c", "printf out; printf err >&2"});
  EXPECT_EQ(kept.out, "out");
  EXPECT_EQ(kept.err, "err");
}

// A limit on the files a child may write is the child's: runs with limits
// on several threads at once (the tool's readers convert images at once)
// each get theirs, and the process's own limit is as it was after them.
TEST(ProcessFileLimit, RunsWithLimitsOnManyThreadsLeaveTheProcesssOwnLimit) {
  rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 10; ++i) {
        // dash's ulimit counts 512-byte blocks.
        ProcessResult run = RunProcess({"sh", "-c", "ulimit -f"}, {}, {}, std::chrono::seconds(20), 1u << 20);
        if (run.exitStatus != 0 || run.out != "2048\n") ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  rlimit after {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
}

// A request to end (the terminal's SIGHUP, the tool's Ctrl-C) ends a wait
// that a reading makes, at once and for good, and leaves a wait that a save
// depends on to its end. Run in a child process: the request is for the
// whole process.
TEST(ProcessWaits, ARequestToEndEndsTheWaitsOfReadingsOnly) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::thread request([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EndChildWaits();
    });
    const auto start = std::chrono::steady_clock::now();
    ProcessResult reading = RunProcess({"sleep", "30"}, {}, {}, std::chrono::seconds(60), 0, OutputKept::Kept,
                                       WaitEnds::OnRequestToEnd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    request.join();
    ProcessResult later = RunProcess({"sleep", "30"}, {}, {}, std::chrono::seconds(60), 0, OutputKept::Kept,
                                     WaitEnds::OnRequestToEnd);
    ProcessResult save = RunProcess({"sh", "-c", "sleep 0.3; echo done"});
    bool ok = reading.ended && !reading.timedOut && seconds < 5 && later.ended && !save.ended &&
              save.exitStatus == 0 && save.out == "done\n";
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace korv
