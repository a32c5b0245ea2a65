// The review and comment mode inside the whole program: F3 from the main
// menu and back, and a request to end the program (SIGHUP, SIGTERM) while
// comment mode holds edits, which writes them back before saving.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

CatalogueData TwoDisks() {
  CatalogueData data;
  data.AddDisk({.number = 1, .volume = "TOOLS", .freeBytes = "360000", .comment = "", .files = {{"EDIT", "COM"}}});
  data.AddDisk({.number = 2, .volume = "GAMES", .freeBytes = "123456", .comment = "", .files = {}});
  return data;
}

TEST(ReviewProgram, F3ReviewsAndMReturnsToTheMenu) {
  CatalogueFixture f;
  f.data = TwoDisks();
  f.vm.Press(keys::F(3));
  f.vm.Type("1\rN+M");
  ASSERT_FALSE(f.RunFrom({MainMenu}).ended);
  EXPECT_EQ(f.Row(5), std::string(14, ' ') + "KORVANE MENU OF OPTIONS");
  EXPECT_EQ(f.File("RFILE.DAT"), f.data.RecordFileBytes());
  EXPECT_EQ(f.vm.beeps(), 0);
}

TEST(ReviewProgram, EndRequestInCommentModeWritesTheEditsBack) {
  for (int signal : {1, 15}) {
    SCOPED_TRACE(signal);
    CatalogueFixture f;
    f.data = TwoDisks();
    f.vm.Press(keys::F(3));
    f.vm.Type("1\rYC\r\r");
    f.vm.Press(keys::kIns);
    f.vm.Type("Text editor\r");
    f.vm.Signal(signal);
    const RunResult result = f.RunFrom({MainMenu});
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(f.catalogue().writeBackOnEnd);
    EXPECT_EQ(f.RecordOnDisk(4), "  1EDIT    .COMText editor      ");
    // The empty comment, walked with Enter, keeps its stored form.
    EXPECT_EQ(f.RecordOnDisk(2), std::string(32, '\xB0'));
    EXPECT_EQ(f.RecordOnDisk(5), f.data.records[4]);
    EXPECT_EQ(f.File("FIUSE.DAT").substr(0, 9), "05JAN89\r\n");
  }
}

}  // namespace
}  // namespace korv::test
