// The screens that wait for one key block until it comes: none of them
// asks the keyboard for a reading with a time limit, so a program left at
// a prompt does not wake up to poll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

struct KeyWaitCase {
  const char* screen;
  std::vector<std::string> keys;  // from the main menu
  const char* shown;              // a text of the screen that waits
};

TEST(KeyWaits, EverySingleKeyScreenBlocksWithoutATimeLimit) {
  const KeyWaitCase cases[] = {
      {"main menu", {}, "PRESS FUNCTION KEY FOR SELECTION"},
      {"status screen", {keys::F(9)}, "DO YOU WISH TO CHANGE CONFIGURATION?"},
      {"read drive", {keys::F(9), "y"}, "Press letter of desired READ DRIVE or M for MENU"},
      {"search menu", {keys::F(4)}, "PRESS FUNCTION KEY TO SELECT"},
      {"search end prompt", {keys::F(4), keys::F(4), "COM", keys::kEnter},
       "FOUND FILES SHOWN, PRESS (M) MENU OR (+) KEY FOR ANOTHER"},
      {"labels", {keys::F(6)}, "Press `M' for main menu, or any other key to continue."},
      {"volume lists", {keys::F(8)}, "PRESS FUNCTION KEY TO SELECT"},
      {"drive error", {keys::F(1)}, "OR PRESS `A' TO ABORT"},
  };
  for (const KeyWaitCase& k : cases) {
    CatalogueFixture f;
    f.data.AddDisk({1, "TOOLS", "123456", "", {{"AB", "COM"}}});
    for (const std::string& key : k.keys) {
      if (key.size() > 1 && key[0] != '\0') {
        f.vm.Type(key);
      } else {
        f.vm.Press(key);
      }
    }
    RunResult run = f.RunFrom({MainMenu});
    ASSERT_FALSE(run.ended) << k.screen;
    EXPECT_NE(f.ScreenText().find(k.shown), std::string::npos) << k.screen << "\n" << f.ScreenText();
    EXPECT_EQ(f.vm.timedKeyPolls(), 0) << k.screen;
  }
}

}  // namespace
}  // namespace korv::test
