// The directory flush made in the background: its failure is not lost but
// reported when it is waited for, and tried again until it works.
#include "platform/directory_flush.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_error.h"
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

TEST(DirectoryFlush, GoesWithoutBeingWaitedFor) {
  std::string dir = fs::temp_directory_path() / "korv-flush-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir.data()));
  { DirectoryFlush flush(dir, "KORVANE.JNL"); }
  { DirectoryFlush flush(dir + "/missing", "KORVANE.JNL"); }
  fs::remove(dir);
}

}  // namespace
}  // namespace korv
