// The search for the files that ship with the programs.
#include "platform/host/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/dos_error.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next statement looks for it. Binary mode keeps "\r\n" as two bytes, so the
// comparisons see just what was written.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ProgramFiles, FirstPlaceThatHoldsTheFileWins) {
  test::ScratchDirectory first, second, third;
  // The first place stays empty for now, so the search has to go on past it, and must then stop at
  // the second place without reaching the third.
  Write(second / "korv3-0.ttl", "SECOND\r\n");
  Write(third / "korv3-0.ttl", "THIRD\r\n");
  EXPECT_EQ(ReadProgramFileFrom({first.path(), second.path(), third.path()}, "korv3-0.ttl"), "SECOND\r\n");
  Write(first / "korv3-0.ttl", "FIRST\r\n");
  EXPECT_EQ(ReadProgramFileFrom({first.path(), second.path(), third.path()}, "korv3-0.ttl"), "FIRST\r\n");
}

TEST(ProgramFiles, FoundWhateverItsLetterCase) {
  test::ScratchDirectory first, second;
  Write(first / "KORV3-0.TTL", "FROM A FLOPPY\r\n");
  Write(second / "korv3-0.ttl", "SHIPPED\r\n");
  // The order of the places counts before the spelling: a match in capitals in an earlier place
  // beats an exact match in a later one.
  EXPECT_EQ(ReadProgramFileFrom({first.path(), second.path()}, "korv3-0.ttl"), "FROM A FLOPPY\r\n");
  // Within one place the exact spelling is preferred to one that differs in case.
  Write(first / "korv3-0.ttl", "EXACT\r\n");
  EXPECT_EQ(ReadProgramFileFrom({first.path(), second.path()}, "korv3-0.ttl"), "EXACT\r\n");
}

TEST(ProgramFiles, MissingEverywhereNamesTheFileAndThePlaces) {
  test::ScratchDirectory first, second;
  try {
    ReadProgramFileFrom({first.path(), second.path()}, "korv3-0.ttl");
    // Reached only if nothing was thrown. An exception of another type passes the handler and
    // fails the test as well.
    FAIL() << "no place holds the file";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
    std::string what = error.what();
    EXPECT_NE(what.find("korv3-0.ttl"), std::string::npos) << what;
    EXPECT_NE(what.find(first.path()), std::string::npos) << what;
    EXPECT_NE(what.find(second.path()), std::string::npos) << what;
  }
}

TEST(ProgramFiles, SearchOrderIsCurrentDirectoryExecutableThenDataDirectory) {
  std::vector<std::string> dirs = ProgramFileDirectories();
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], ".");
  // This compares the directories themselves, not their spelling, so a symbolic link or a relative
  // path to the same place also passes.
  EXPECT_TRUE(std::filesystem::equivalent(dirs[1], KORV_BIN_DIR)) << dirs[1];  // beside the programs
  EXPECT_NE(dirs[2].find("share/korvane"), std::string::npos) << dirs[2];
}

}  // namespace
}  // namespace korv
