// The directory flush made in the background: its failure is not lost but
// reported when it is waited for, and tried again until it works.
#include "platform/host/directory_flush.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/dos_error.h"
#include "tests/support/dos_error_code.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryFlush, FinishWaitsAndThenHasNothingLeftToDo) {
  std::string dir = fs::temp_directory_path() / "korv-flush-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  DirectoryFlush flush(dir, "KORVANE.JNL");
  EXPECT_NO_THROW(flush.Finish());
  fs::remove(dir);
  EXPECT_NO_THROW(flush.Finish()) << "made once, the entry stays durable";
}

TEST(DirectoryFlush, AFailureIsReportedAtTheWaitAndTriedAgain) {
  std::string dir = fs::temp_directory_path() / "korv-flush-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  fs::remove(dir);
  DirectoryFlush flush(dir, "KORVANE.JNL");  // the directory is not there
  EXPECT_NE(test::CodeOf([&] { flush.Finish(); }), 0);
  EXPECT_NE(test::CodeOf([&] { flush.Finish(); }), 0) << "still not made";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_NO_THROW(flush.Finish());
  fs::remove(dir);
}

// The file flushed before the directory is a saving: a file that is not
// there (removed meanwhile) makes no failure; the directory's still does.
TEST(DirectoryFlush, TheFileFlushedFirstFailsNothing) {
  std::string dir = fs::temp_directory_path() / "korv-flush-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  {
    std::ofstream(dir + "/KORVANE.JNL") << std::string(100, '\0');
    DirectoryFlush flush(dir, "KORVANE.JNL", dir + "/KORVANE.JNL");
    EXPECT_NO_THROW(flush.Finish());
  }
  DirectoryFlush missing(dir, "KORVANE.JNL", dir + "/MISSING.JNL");
  EXPECT_NO_THROW(missing.Finish());
  fs::remove_all(dir);
  DirectoryFlush gone(dir, "KORVANE.JNL", dir + "/KORVANE.JNL");
  EXPECT_NE(test::CodeOf([&] { gone.Finish(); }), 0);
}

TEST(DirectoryFlush, GoesWithoutBeingWaitedFor) {
  std::string dir = fs::temp_directory_path() / "korv-flush-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  { DirectoryFlush flush(dir, "KORVANE.JNL"); }
  { DirectoryFlush flush(dir + "/missing", "KORVANE.JNL"); }
  fs::remove(dir);
}

}  // namespace
}  // namespace korv
