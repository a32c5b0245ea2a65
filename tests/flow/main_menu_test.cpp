// The main menu: its screen, the dispatch of the function keys, and the
// keys it refuses (a character redraws the menu, another extended key not).
#include <gtest/gtest.h>

#include "catalog/error_trap.h"
#include "platform/host/dos_error.h"
#include "platform/host/printer_port.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

std::string Pad(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

TEST(MainMenu, Screen) {
  CatalogueFixture f;
  RunResult run = f.RunFrom({MainMenu});
  ASSERT_FALSE(run.ended);
  const std::pair<int, std::string> rows[] = {
      {5, Pad(15, "KORVANE MENU OF OPTIONS")},
      {6, std::string(80, '\xF0')},
      {7, Pad(15, "F1  =  DISPLAY FLOPPY DISK DIRECTORY")},
      {8, Pad(15, "F2  =  ADD / CHANGE DISK IN INDEX")},
      {9, Pad(15, "F3  =  REVIEW OR COMMENT DISK INDEX FILE")},
      {10, Pad(15, "F4  =  SEARCH FOR VOLUME / COMMENT / EXT / KEYWORD")},
      {11, Pad(15, "F5  =  DELETE DISK FROM INDEX")},
      {12, Pad(15, "F6  =  PRINT DISK LABEL")},
      {13, Pad(15, "F7  =  PRINT FILES BY DISK")},
      {14, Pad(15, "F8  =  LIST DISKS BY VOLUME NAME")},
      {15, Pad(15, "F9  =  CHANGE HARDWARE CONFIGURATION")},
      {16, Pad(14, "F10  =  NORMAL PROGRAM EXIT")},
      {17, Pad(10, "ALT F10  =  COMPRESS AND EXIT")},
      {18, std::string(79, '\xC4')},
      {19, Pad(20, "PRESS FUNCTION KEY FOR SELECTION")},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(f.Row(row), text) << "row " << row;
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(f.At(row, 19, 1), "=") << "row " << row;
  const VideoBuffer& v = f.vm.Video();
  EXPECT_EQ(v.cursorRow(), 19);
  EXPECT_EQ(v.cursorCol(), 15);
  EXPECT_TRUE(v.cursorVisible);
  EXPECT_EQ(v.cursorStart, 1);
  EXPECT_EQ(v.cursorStop, 13);
  EXPECT_EQ(v.At(5, 20).attr, MakeAttribute(14, 1));  // the status screen's colours stay
}

TEST(MainMenu, DispatchOfEveryKey) {
  struct Case { std::string key; Screen::Fn screen; };
  const Case cases[] = {
      {keys::F(1), ShowDirectory},       {keys::F(2), AddDiskDialogue},  {keys::F(3), ReviewIndex},
      {keys::F(4), SearchMenu},          {keys::F(5), DeleteDiskDialogue}, {keys::F(6), PrintDiskLabels},
      {keys::F(7), PrintFilesByDisk},    {keys::F(8), VolumeListMenu},   {keys::F(9), StatusScreen},
      {keys::F(10), SaveAndExit},        {keys::kAltF10, CompressAndExit},
      {keys::kPgDn, nullptr},            {keys::kHome, nullptr},         {keys::Extended(30), nullptr},  // Alt-A
      {"a", nullptr},                    {keys::kEnter, nullptr},        {"", nullptr},
  };
  for (const Case& k : cases) EXPECT_EQ(MenuChoice(k.key), k.screen) << testing::PrintToString(k.key);
}

// The video buffer's generation tells whether the menu was drawn again.
TEST(MainMenu, CharacterKeyBeepsAndRedrawsOtherExtendedKeyOnlyBeeps) {
  CatalogueFixture baseline;
  ASSERT_FALSE(baseline.RunFrom({MainMenu}).ended);
  const auto drawn = baseline.vm.Video().generation();

  struct Case { std::string key; bool redraw; };
  const Case cases[] = {{"x", true}, {"7", true}, {keys::kEnter, true}, {keys::kPgDn, false},
                        {keys::kHome, false}, {keys::Extended(30), false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.key));
    CatalogueFixture f;
    f.vm.Press(k.key);
    ASSERT_FALSE(f.RunFrom({MainMenu}).ended);
    EXPECT_EQ(f.vm.beeps(), 1);
    EXPECT_EQ(f.vm.Video().generation() > drawn, k.redraw);
    EXPECT_EQ(f.Row(5), Pad(15, "KORVANE MENU OF OPTIONS"));
  }
}

TEST(MainMenu, F9ShowsTheStatusWithTodaysDate) {
  CatalogueFixture f;
  f.vm.SetDate(1999, 12, 31);
  f.vm.Press(keys::F(9));
  ASSERT_FALSE(f.RunFrom({MainMenu}).ended);
  EXPECT_EQ(f.Row(5), Pad(15, "KORVANE SYSTEM STATUS ON:  31DEC99"));
}

TEST(MainMenu, F10ClearsTheScreenAndEnds) {
  CatalogueFixture f;
  f.vm.Press(keys::F(10));
  RunResult run = f.RunFrom({MainMenu});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.Row(row), "") << "row " << row;
  EXPECT_EQ(f.File("FIUSE.DAT").substr(0, 9), "05JAN89\r\n");
}

// A printer whose every job end fails, as a print command that keeps
// failing would.
class JobEndFails : public VirtualMachine {
 public:
  struct Port : PrinterPort {
    int ends = 0;
    void Write(std::string_view) override {}
    void EndJob() override {
      ++ends;
      throw DosError(kPrinterFault, "LPT1");
    }
  };
  PrinterPort& Printer() override { return port; }
  Port port;
};

Screen PrintsALine(Catalogue& c) {
  c.console.Printer().PrintText("LINE", true);
  return {MainMenu};
}

// The job a feature printed ends at the menu. When that end fails and the
// user gives it up with A, the menu comes up and F10 ends the program; the
// given-up job is not tried again at every later return to the menu.
TEST(MainMenu, JobEndGivenUpWithAReachesTheMenu) {
  JobEndFails vm;
  CatalogueData().WriteTo(vm);
  Catalogue c(vm);
  c.console.InstallTrap(c.trap.get());
  c.files.LoadSettings();
  c.files.LoadDiskPointers();
  c.dataFilesLoaded = true;
  vm.Type("a");
  vm.Press(keys::F(9));
  vm.Type("n");
  vm.Press(keys::F(10));
  int exitCode = -1;
  try {
    exitCode = RunScreens(c, {PrintsALine});
  } catch (const ScriptExhausted&) {
    ADD_FAILURE() << vm.Screen();
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(vm.port.ends, 1);
}

}  // namespace
}  // namespace korv::test
