// The hardware configuration dialogue: each screen's keys, the M exits that
// keep earlier choices, the return to the status screen, and the new values
// in FIUSE.DAT after F10.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

// The column counts from 1, so the text gets column - 1 spaces in front: Pad(12, "X") puts X
// behind 11 spaces. A column of 0 would turn into a huge length, so pass at least 1.
std::string Pad(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// Ends in a blank because the tests append the current drive letter, as in kReadDriveRow + "A".
const std::string kReadDriveRow = Pad(12, "PRESENT FLOPPY READ DIRECTORY DRIVE IS: ");
const std::string kMenuRow = Pad(15, "KORVANE MENU OF OPTIONS");

// One scripted run through the dialogue and the state it must leave. The table fills the members
// by position, so a new member has to be added to each row in the same place.
struct Walk {
  const char* name;
  std::vector<std::string> keys;
  // Settings afterwards.
  std::string readDrive, driveSize, printerCode, monitorCode;
  // One beep for each refused key: "wrong size keys" presses 4 and F10 on the drive size screen,
  // which gives 2, and the 3 after them is still taken.
  int beeps;
  int row;              // a row that tells where the dialogue ended
  std::string rowText;
};

// Start: drive A, 5.25, MX-80, CLR.
TEST(ConfigurationDialogue, KeysOfEachScreen) {
  const std::string status = Pad(15, "KORVANE SYSTEM STATUS ON:  05JAN89");
  // M depends on the screen. On the first three it leaves for the menu and keeps what was chosen
  // before, so d then m ends with drive D and size 5.25. On the monitor screen it selects
  // monochrome, so a, 5, a, m stores BW and goes on to the status screen.
  const Walk walks[] = {
      {"all four", {"b", "3", "s", "m"}, "B", "3.5", "DIABLO", "BW", 0, 5, status},
      {"upper case", {"E", "5", "A", "C"}, "E", "5.25", "ANY", "CLR", 0, 5, status},
      {"C is no read drive", {"c", "C", keys::F(1)}, "A", "5.25", "MX-80", "CLR", 3, 12, kReadDriveRow + "A"},
      {"M on read drive", {"m"}, "A", "5.25", "MX-80", "CLR", 0, 5, kMenuRow},
      {"m on drive size keeps the drive", {"d", "m"}, "D", "5.25", "MX-80", "CLR", 0, 5, kMenuRow},
      {"wrong size keys", {"b", "4", keys::F(10), "3"}, "B", "3.5", "MX-80", "CLR", 2, 12,
       Pad(13, "Present printer selected is EPSON / IBM DOT MATRIX")},
      {"M on printer keeps both", {"b", "3", "M"}, "B", "3.5", "MX-80", "CLR", 0, 5, kMenuRow},
      {"printer I after S", {"a", "5", "x", "i", keys::kUp}, "A", "5.25", "MX-80", "CLR", 2, 12,
       Pad(12, "COLOR MONITOR SELECTED")},
      {"m on monitor is monochrome", {"a", "5", "a", "m"}, "A", "5.25", "ANY", "BW", 0, 5, status},
      {"keys the monitor screen refuses", {"a", "5", "a", keys::F(2), "x", keys::kAltF10, "c"}, "A", "5.25", "ANY",
       "CLR", 3, 5, status},
  };
  // Each walk gets a fixture of its own, as beeps and changed settings would otherwise carry over
  // into the next one.
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.name);
    CatalogueFixture f;
    for (const std::string& key : w.keys) f.vm.Press(key);
    RunResult run = f.RunFrom({ConfigurationDialogue});
    // Being an ASSERT, a failure here leaves the whole test, and the walks after this one are not
    // run.
    ASSERT_FALSE(run.ended);
    const SettingsRecord& s = f.catalogue().files.settings;
    EXPECT_EQ(s.readDrive, w.readDrive);
    EXPECT_EQ(s.driveSize, w.driveSize);
    EXPECT_EQ(s.printerCode, w.printerCode);
    EXPECT_EQ(s.monitorCode, w.monitorCode);
    EXPECT_EQ(f.vm.beeps(), w.beeps);
    EXPECT_EQ(f.Row(w.row), w.rowText);
  }
}

// Each case presses one key more than the case before, so the four cases stop at the read drive,
// drive size, printer and monitor screens in turn. Rows expected to be "" check that nothing is
// left there from the screen before.
TEST(ConfigurationDialogue, Screens) {
  struct Case { std::vector<std::string> keys; std::vector<std::pair<int, std::string>> rows; };
  const Case cases[] = {
      {{},
       {{12, kReadDriveRow + "A"}, {13, ""}, {14, Pad(12, "Press letter of desired READ DRIVE or M for MENU")}}},
      {{"a"},
       {{12, Pad(12, "PRESENT FLOPPY DRIVE SIZE IS = 5.25")}, {13, ""},
        {14, Pad(12, "3 - For 3.5 inch drives")}, {15, Pad(12, "5 - For 5.25 inch drives")},
        {16, Pad(12, "M - Exit to Main Menu")}, {17, Pad(12, std::string(22, '\xCD'))},
        {18, Pad(12, "Press selection of desired drive size")}, {19, ""}}},
      {{"a", "5"},
       {{12, Pad(13, "Present printer selected is EPSON / IBM DOT MATRIX")},
        {13, Pad(13, "____________________________________")}, {14, ""},
        {15, Pad(13, "I - IBM / Epson dot matrix")}, {16, Pad(13, "S - Starwriter / Diablo daisy wheel")},
        {17, Pad(13, "A - Any printer")}, {18, Pad(13, "M - Return to Main Menu")},
        {19, Pad(13, "____________________________________")}, {20, ""},
        {21, Pad(13, "Press key for selection")}}},
      {{"a", "5", "i"},
       {{12, Pad(12, "COLOR MONITOR SELECTED")}, {13, Pad(13, "________________________")}, {14, ""},
        {15, Pad(13, "C - COLOR MONITOR")}, {16, Pad(13, "M - MONOCHROME MONITOR")},
        {17, Pad(13, "_______________________")}, {18, ""}, {19, Pad(13, "Press key for selection.")}}},
  };
  for (const Case& k : cases) {
    // The number of keys, 0 to 3, is enough to tell which screen failed.
    SCOPED_TRACE(k.keys.size());
    CatalogueFixture f;
    for (const std::string& key : k.keys) f.vm.Press(key);
    ASSERT_FALSE(f.RunFrom({ConfigurationDialogue}).ended);
    for (const auto& [row, text] : k.rows) EXPECT_EQ(f.Row(row), text) << "row " << row;
  }
}

// EGA is neither CLR nor BW, so no line names the selected monitor and everything below moves up
// one row: the rule from row 13 to 12, the prompt from 19 to 18.
TEST(ConfigurationDialogue, MonitorScreenWithAnUnknownCodeStartsOnRow12) {
  CatalogueFixture f;
  f.data.settings.monitorCode = "EGA";
  for (const char* key : {"a", "5", "i"}) f.vm.Press(key);
  ASSERT_FALSE(f.RunFrom({ConfigurationDialogue}).ended);
  EXPECT_EQ(f.Row(12), Pad(13, "________________________"));
  EXPECT_EQ(f.Row(18), Pad(13, "Press key for selection."));
}

TEST(ConfigurationDialogue, NewSettingsShowOnTheStatusAndReachTheFileOnF10) {
  CatalogueFixture f;
  // The start is monochrome so that the colour checks below can only pass if the C typed in the
  // dialogue took effect.
  f.data.settings.monitorCode = "BW";
  // Status: Y; dialogue; status again in colour; any key; F10.
  for (const char* key : {"Y", "d", "3", "s", "c", "n"}) f.vm.Press(key);
  f.vm.Press(keys::F(10));
  CatalogueFixture probe;  // the same walk, stopped at the second status screen
  probe.data.settings.monitorCode = "BW";
  for (const char* key : {"Y", "d", "3", "s", "c"}) probe.vm.Press(key);
  // The probe has no key left for the second status screen, so the run stops there and its rows
  // can still be read.
  ASSERT_FALSE(probe.RunFrom({StatusScreen}).ended);
  EXPECT_EQ(probe.Row(15), Pad(20, "DIRECTORY READ DRIVE IS DRIVE: D"));
  EXPECT_EQ(probe.Row(16), Pad(20, "FLOPPY DRIVE SIZE IS = 3.5"));
  EXPECT_EQ(probe.Row(17), Pad(20, "DIABLO / STARWRITER F-10 DAISY WHEEL PRINTER"));
  EXPECT_EQ(probe.Row(18), Pad(20, "COLOR MONITOR"));
  EXPECT_EQ(probe.vm.Video().At(1, 1).attr, MakeAttribute(14, 1));
  EXPECT_TRUE(probe.vm.Video().colourOn);

  RunResult run = f.RunFrom({StatusScreen});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(f.File("FIUSE.DAT"), "05JAN89\r\nD\r\n0\r\nDIABLO\r\nCLR\r\n 0 \r\n4000\r\n3.5\r\n");
}

}  // namespace
}  // namespace korv::test
