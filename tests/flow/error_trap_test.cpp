// The error trap: the data-disk handler, the drive handler with retry and
// abort, the directory trap, and the trap at work during start-up.
#include "store/text_rules.h"
#include "catalog/error_trap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/catalogue_fixture.h"
#include "tests/support/failing_file_system.h"

namespace korv::test {
namespace {

std::string Pad(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// A catalogue with its trap installed and a step that fails `failures`
// times with `code` before it succeeds.
struct ErrorTrap : ::testing::Test {
  VirtualMachine vm;
  Catalogue c{vm};
  int attempts = 0;
  void SetUp() override { c.console.InstallTrap(c.trap.get()); }
  // Runs the step; true when it succeeded, false when the script ran out.
  bool RunStep(int code, int failures) {
    try {
      c.console.Run([&] {
        ++attempts;
        if (attempts <= failures) throw DosError(code, "step");
      });
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  std::string Row(int r) {
    std::string text = vm.Row(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

TEST_F(ErrorTrap, DataDiskHandlerAsksForTheDiskAndRetriesOnAnyKey) {
  EXPECT_FALSE(RunStep(kFileNotFound, 1));
  EXPECT_EQ(Row(12), Pad(15, "Insert DATA disk in active drive."));
  EXPECT_EQ(Row(13), Pad(15, "Press any key when ready."));
  vm.Press(keys::F(3));  // any key, extended too
  attempts = 0;
  EXPECT_TRUE(RunStep(kFileNotFound, 1));
  EXPECT_EQ(attempts, 2);
}

// The drive handler writes below whatever is on the screen.
TEST_F(ErrorTrap, DriveHandlerHeadlinesByCode) {
  struct Case { int code; std::string headline; };
  const Case cases[] = {{kDriveNotReady, "DISK DRIVE DOOR OPEN OR DISK MISSING"},
                        {kMediaError, "DISK MEDIA ERROR"},
                        {kDeviceIoError, "DEVICE I/O ERROR"},
                        {kPrinterTimeout, ""},
                        {kReadPastEnd, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    VirtualMachine m;
    Catalogue cat(m);
    cat.console.InstallTrap(cat.trap.get());
    cat.console.ClearScreen();
    cat.console.PrintText("SCREEN OF THE FEATURE", true);
    try {
      cat.console.Run([&] { throw DosError(k.code, "step"); });
      FAIL() << "the step cannot succeed";
    } catch (const ScriptExhausted&) {
    }
    int row = 2;
    EXPECT_EQ(m.Row(1).substr(0, 21), "SCREEN OF THE FEATURE");
    if (!k.headline.empty()) {
      EXPECT_EQ(m.Row(row++).substr(0, k.headline.size()), k.headline);
    }
    EXPECT_EQ(m.Row(row++), std::string(80, ' '));
    std::string number = PrintForm(k.code);
    EXPECT_EQ(m.Row(row++).substr(0, 27 + number.size()), Pad(20, "Error = ") + number);
    EXPECT_EQ(m.Row(row++), std::string(80, ' '));
    EXPECT_EQ(m.Row(row++).substr(0, 55), Pad(20, "CORRECT THEN PRESS ANY KEY TO RESUME"));
    EXPECT_EQ(m.Row(row++).substr(0, 40), Pad(20, "OR PRESS `A' TO ABORT"));
  }
}

TEST_F(ErrorTrap, DriveHandlerRetriesUntilTheStepWorksAndClearsItsRows) {
  vm.NoKey();
  vm.Press("x");
  vm.Press(keys::F(1));  // a function key retries as well
  ASSERT_TRUE(RunStep(kDriveNotReady, 2));
  EXPECT_EQ(attempts, 3);
  for (int row = 12; row <= 14; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
  EXPECT_EQ(vm.Video().cursorRow(), 3);
  EXPECT_EQ(vm.Video().cursorCol(), 1);
  EXPECT_FALSE(vm.Video().cursorVisible);
}

TEST_F(ErrorTrap, DriveHandlerAbandonsOnAInEitherCase) {
  for (const char* key : {"a", "A"}) {
    attempts = 0;
    vm.Press(key);
    EXPECT_THROW(RunStep(kMediaError, 5), AbandonToMenu) << key;
    EXPECT_EQ(attempts, 1);
  }
}

TEST_F(ErrorTrap, DirectoryTrapDuringACaptureReportsNoVisibleFiles) {
  c.trap->ArmDirectoryTrap();
  c.trap->SetCaptureInProgress(true);
  EXPECT_THROW(RunStep(kFileNotFound, 1), NoVisibleFiles);
  EXPECT_EQ(Row(12), Pad(15, "Disk you are reading contains no visible files or"));
  EXPECT_EQ(Row(13), Pad(15, "it is formated under a copy protection scheme."));
  EXPECT_EQ(Row(14), Pad(15, "Title and number will be added without filenames."));
  EXPECT_EQ(vm.sleptSeconds(), 6);
}

// Any other code, and 53 outside a capture, go to the drive handler on a
// cleared screen from row 12, column 15.
TEST_F(ErrorTrap, DirectoryTrapHandsOtherFailuresToTheDriveHandler) {
  struct Case { int code; bool capturing; std::string row12; int errorRow; };
  const Case cases[] = {{kDriveNotReady, true, Pad(15, "DISK DRIVE DOOR OPEN OR DISK MISSING"), 14},
                        {kMediaError, false, Pad(15, "DISK MEDIA ERROR"), 14},
                        {kFileNotFound, false, "", 13}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    VirtualMachine m;
    Catalogue cat(m);
    cat.console.InstallTrap(cat.trap.get());
    cat.trap->ArmDirectoryTrap();
    cat.trap->SetCaptureInProgress(k.capturing);
    cat.console.PrintText("OLD SCREEN", true);
    try {
      cat.console.Run([&] { throw DosError(k.code, "step"); });
      FAIL() << "the step cannot succeed";
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(m.Row(1), std::string(80, ' '));
    EXPECT_EQ(m.Row(12).substr(0, k.row12.size() + 1), k.row12 + " ");
    std::string number = PrintForm(k.code);
    EXPECT_EQ(m.Row(k.errorRow).substr(0, 27 + number.size()), Pad(20, "Error = ") + number);
    EXPECT_EQ(m.Row(k.errorRow + 2).substr(0, 55), Pad(20, "CORRECT THEN PRESS ANY KEY TO RESUME"));
  }
}

// A feature that fails half-way through an update and is abandoned leaves
// no trace of the update's writes, and the next update can begin.
Screen FailsInsideAnUpdate(Catalogue& c) {
  c.files.BeginUpdate();
  c.files.WriteRecordText(1, std::string(32, 'X'));
  c.console.Run([] { throw DosError(kDriveNotReady, "step"); });
  c.files.CommitUpdate();
  return {MainMenu};
}

TEST(ErrorTrapFlow, AbandonedUpdateIsDropped) {
  CatalogueFixture f;
  f.vm.Press("a");
  ASSERT_FALSE(f.RunFrom({FailsInsideAnUpdate}).ended);  // at the menu
  EXPECT_EQ(f.Row(5), Pad(15, "KORVANE MENU OF OPTIONS"));
  EXPECT_FALSE(f.catalogue().files.updating());
  EXPECT_EQ(f.catalogue().files.RecordView(1), std::string(32, ' '));
  EXPECT_EQ(f.RecordOnDisk(1), std::string(32, ' '));
}

// The trap at work in a whole run.
TEST(ErrorTrapFlow, MissingSettingsFileAsksForTheDataDiskThenLoads) {
  CatalogueFixture f;
  f.data.settings.lastDateUsed = "17MAR87";
  f.WriteData();
  auto failing = std::make_unique<FailingFileSystem>(f.vm.HostFiles());
  failing->Fail("FIUSE.DAT", kFileNotFound, 1);
  FailingFileSystem& files = *failing;
  f.vm.SetFileSystem(std::move(failing));

  ASSERT_FALSE(f.RunProgram().ended);  // waits at the data-disk prompt
  EXPECT_EQ(f.Row(12), Pad(15, "Insert DATA disk in active drive."));
  EXPECT_EQ(files.failed(), 1);

  CatalogueFixture g;
  g.data.settings.lastDateUsed = "17MAR87";
  g.WriteData();
  auto again = std::make_unique<FailingFileSystem>(g.vm.HostFiles());
  again->Fail("FIUSE.DAT", kFileNotFound, 1);
  g.vm.SetFileSystem(std::move(again));
  g.vm.Press(" ");
  ASSERT_FALSE(g.RunProgram().ended);
  EXPECT_EQ(g.Row(7), Pad(15, "LAST DATE USED WAS : 17MAR87"));
}

TEST(ErrorTrapFlow, RecordFileDriveNotReadyRetriesTheOpen) {
  CatalogueFixture f;
  f.WriteData();
  auto failing = std::make_unique<FailingFileSystem>(f.vm.HostFiles());
  failing->Fail("RFILE.DAT", kDriveNotReady, 2);
  f.vm.SetFileSystem(std::move(failing));
  f.vm.Press("x");
  f.vm.Press("x");
  ASSERT_FALSE(f.RunProgram().ended);
  EXPECT_EQ(f.Row(5), Pad(15, "KORVANE SYSTEM STATUS ON:  05JAN89"));
  EXPECT_TRUE(f.catalogue().files.recordFileOpen());
}

// A settings file cut short (error 62) can be retried, and A reaches the
// menu with what was loaded. The exits then leave the damaged file alone:
// writing back settings that were never read would lose the catalogue.
TEST(ErrorTrapFlow, DamagedSettingsFileOfferRetryAndAbortToTheMenu) {
  CatalogueFixture f;
  f.WriteData();
  const std::string damaged = "01JAN89\r\nA\r\n3\r\nMX-80\r\n";
  f.vm.WriteFile("FIUSE.DAT", damaged);
  f.vm.Press("x");  // retry: fails again
  f.vm.Press("a");
  ASSERT_FALSE(f.RunProgram().ended);
  EXPECT_EQ(f.Row(5), Pad(15, "KORVANE MENU OF OPTIONS"));

  CatalogueFixture g;
  g.WriteData();
  g.vm.WriteFile("FIUSE.DAT", damaged);
  g.vm.Press("x");
  g.vm.Press("a");
  g.vm.Press(keys::F(10));
  RunResult run = g.RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(g.File("FIUSE.DAT"), damaged);
}

TEST(ErrorTrapFlow, DamagedSettingsScreenShowsErrorSixtyTwo) {
  CatalogueFixture f;
  f.WriteData();
  f.vm.WriteFile("FIUSE.DAT", "01JAN89\r\nA\r\n");
  ASSERT_FALSE(f.RunProgram().ended);
  EXPECT_NE(f.ScreenText().find(Pad(20, "Error =  62")), std::string::npos) << f.ScreenText();
  EXPECT_NE(f.ScreenText().find("OR PRESS `A' TO ABORT"), std::string::npos);
}

}  // namespace
}  // namespace korv::test
