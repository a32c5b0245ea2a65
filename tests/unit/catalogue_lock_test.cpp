// The catalogue lock between real processes: whichever takes it first holds
// it, the other is refused and told the holder's pid, and a holder killed
// outright frees it (the kernel releases a flock with its last descriptor).
#include "index/catalogue_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

class CatalogueLockInATempDirectory : public ::testing::Test {
 protected:
  CatalogueLockInATempDirectory() {
    char pattern[] = "/tmp/korv-lock-XXXXXX";
    dir_ = mkdtemp(pattern);
    drives_.SetCurrentDirectory(dir_);
  }
  ~CatalogueLockInATempDirectory() override { fs::remove_all(dir_); }

  // A child process that takes the lock, says on the pipe whether it got
  // it ('y' or 'n'), then waits until killed.
  pid_t HoldingChild(char& answer) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      HostFileSystem files(drives_);
      char got = 'n';
      std::unique_ptr<HeldLock> lock;
      try {
        lock = LockCatalogue(files);
        got = 'y';
      } catch (...) {
      }
      if (write(pipeEnds[1], &got, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(pipeEnds[1]);
    answer = 0;
    EXPECT_EQ(read(pipeEnds[0], &answer, 1), 1);
    close(pipeEnds[0]);
    return child;
  }

  static void Kill(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }

  std::string dir_;
  DriveMap drives_;
};

TEST_F(CatalogueLockInATempDirectory, AnotherProcessHoldingItRefusesAndNamesItsPid) {
  char answer = 0;
  pid_t child = HoldingChild(answer);
  ASSERT_EQ(answer, 'y');
  HostFileSystem files(drives_);
  try {
    LockCatalogue(files);
    ADD_FAILURE() << "the lock was given twice";
  } catch (const CatalogueInUse& inUse) {
    EXPECT_EQ(inUse.holder().pid, child);
    EXPECT_EQ(inUse.holder().place, fs::canonical(dir_).string());
    EXPECT_NE(std::string(inUse.what()).find("process " + std::to_string(child)), std::string::npos) << inUse.what();
  }
  Kill(child);
  // Killed outright, the holder leaves no stale lock.
  EXPECT_NO_THROW(LockCatalogue(files));
}

TEST_F(CatalogueLockInATempDirectory, HeldHereTheOtherProcessIsRefused) {
  HostFileSystem files(drives_);
  {
    std::unique_ptr<HeldLock> lock = LockCatalogue(files);
    char answer = 0;
    pid_t child = HoldingChild(answer);
    EXPECT_EQ(answer, 'n');
    Kill(child);
    EXPECT_TRUE(fs::exists(dir_ + "/KORVANE.LCK"));
  }
  // The lock file goes with the lock: nothing is left beside the data files.
  EXPECT_FALSE(fs::exists(dir_ + "/KORVANE.LCK"));
  // Released here, the other process gets it.
  char answer = 0;
  pid_t child = HoldingChild(answer);
  EXPECT_EQ(answer, 'y');
  Kill(child);
}

// A lock file left by a killed holder is reused and holds the new holder's
// pid alone, whether the old pid was longer or shorter.
TEST_F(CatalogueLockInATempDirectory, ALeftLockFileHoldsTheNewPidAlone) {
  const std::string pid = std::to_string(getpid()) + "\n";
  for (const std::string& left : {std::string("123456789012345678\n"), std::string("7\n"), std::string()}) {
    SCOPED_TRACE(left);
    std::ofstream(dir_ + "/KORVANE.LCK", std::ios::binary) << left;
    HostFileSystem files(drives_);
    {
      std::unique_ptr<HeldLock> lock = LockCatalogue(files);
      std::ifstream in(dir_ + "/KORVANE.LCK", std::ios::binary);
      std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(held, pid);
    }
    EXPECT_FALSE(fs::exists(dir_ + "/KORVANE.LCK"));
  }
}

TEST_F(CatalogueLockInATempDirectory, AFileSystemInMemoryGrantsIt) {
  struct NoDisk : FileSystem {
    bool Exists(const std::string&) override { return false; }
    std::string ReadWhole(const std::string&) override { return {}; }
    void ReplaceWhole(const std::string&, std::string_view) override {}
    std::unique_ptr<RandomFile> OpenRandom(const std::string&) override { return nullptr; }
    void Remove(const std::string&) override {}
    std::uint64_t FreeBytes(const std::string&) override { return 0; }
    std::string DriveIdentity(char) override { return {}; }
  } files;
  EXPECT_TRUE(LockCatalogue(files));
}

}  // namespace
}  // namespace korv
