// Start-up and the two exits of KORVANE3 on the virtual machine: the title
// file, the not-initialised record file, the data files written back on F10,
// ALT F10 and on a request to end.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

struct StartUpOfACatalogue : ::testing::Test, CatalogueFixture {
  void SetUp() override {
    data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "123456", .comment = "Old games",
                  .files = {{"CHESS", "EXE"}, {"README", ""}}});
    data.AddDisk({.number = 3, .volume = "TOOLS", .freeBytes = "  1024", .comment = "", .files = {{"EDIT", "COM"}}});
  }
};

TEST_F(StartUpOfACatalogue, MissingTitleFileEndsBeforeTheTrapWithAReportNamingIt) {
  vm.SetProgramDirectory(vm.dir() + "/nowhere");
  skipDataFiles = true;  // no data files at all: nothing may ask for them
  RunResult run = RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(vm.report().find("korv3-0.ttl"), std::string::npos) << vm.report();
  EXPECT_NE(vm.report().find("file not found"), std::string::npos) << vm.report();
  EXPECT_EQ(vm.sleptSeconds(), 0);
  EXPECT_FALSE(vm.HasFile("RFILE.DAT"));
  EXPECT_EQ(catalogue().console.trap(), nullptr);
}

TEST_F(StartUpOfACatalogue, TitleFromTheCurrentDirectoryIsShownLineByLine) {
  vm.WriteFile("korv3-0.ttl", "FIRST LINE, WITH A COMMA\r\n  SECOND\nLAST WITHOUT END");
  data.records.clear();
  data.settings.recordCapacity = 0;  // an empty record file: start-up stops after the title
  RunResult run = RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(Row(1), "FIRST LINE, WITH A COMMA");
  EXPECT_EQ(Row(2), "  SECOND");
  EXPECT_EQ(Row(3), "LAST WITHOUT END");
  const Cell& cell = vm.Video().At(1, 1);
  EXPECT_EQ(cell.attr, MakeAttribute(14, 0));  // yellow on black
}

// A title file saved by a DOS editor ends with the end-of-file mark ^Z:
// nothing from the mark on is shown.
TEST_F(StartUpOfACatalogue, TitleEndsAtTheDosEndOfFileMark) {
  vm.WriteFile("korv3-0.ttl", "TOP\r\nBOTTOM\r\n\x1a\x1aJUNK\r\n");
  data.records.clear();
  data.settings.recordCapacity = 0;
  ASSERT_TRUE(RunProgram().ended);
  EXPECT_EQ(Row(1), "TOP");
  EXPECT_EQ(Row(2), "BOTTOM");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "");
}

TEST_F(StartUpOfACatalogue, RecordFileEmptyOrMissingIsNotInitialised) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    CatalogueFixture f;
    f.data = data;
    f.WriteData();
    if (missing) std::filesystem::remove(f.vm.dir() + "/RFILE.DAT");
    else f.vm.WriteFile("RFILE.DAT", "");
    RunResult run = f.RunProgram();
    ASSERT_TRUE(run.ended);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(f.At(12, 12, 44), "DATA DISK NOT INITIALIZED, SEE DOCUMENTATION");
    EXPECT_EQ(f.vm.sleptSeconds(), 4);  // after the title's wait
    ASSERT_TRUE(f.vm.HasFile("RFILE.DAT"));
    EXPECT_EQ(f.File("RFILE.DAT"), "");
    EXPECT_EQ(f.File("FIUSE.DAT"), data.SettingsBytes());  // nothing written back
    EXPECT_FALSE(f.catalogue().files.recordFileOpen());
  }
}

TEST_F(StartUpOfACatalogue, NormalStartShowsTheTitleForFourSecondsThenTheStatus) {
  RunResult run = RunProgram();
  EXPECT_FALSE(run.ended);  // waiting at the status screen
  EXPECT_EQ(vm.sleptSeconds(), 4);
  EXPECT_EQ(Row(5), "              KORVANE SYSTEM STATUS ON:  05JAN89");
  EXPECT_EQ(Row(7), "              LAST DATE USED WAS : 01JAN89");
  EXPECT_NE(catalogue().console.trap(), nullptr);
  EXPECT_TRUE(catalogue().files.recordFileOpen());
  EXPECT_EQ(catalogue().files.pointers.firstRecord(3), 6);
  EXPECT_EQ(catalogue().files.settings.usedRecords, 9);
}

// F10 and ALT F10 from the menu; a request to end (hang-up) at the menu.
TEST_F(StartUpOfACatalogue, ExitsWriteTheSettingsAndPointersInTheCatalogueForm) {
  struct Case { const char* name; std::string key; bool signal; };
  const Case cases[] = {{"F10", keys::F(10), false}, {"ALT F10", keys::kAltF10, false}, {"signal", "", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CatalogueFixture f;
    f.data = data;
    f.vm.WriteFile("FIUSE.DAT", data.SettingsBytes(/*preparerForm=*/true));
    f.vm.WriteFile("DSKPRT.DAT", data.PointerBytes());
    f.vm.WriteFile("RFILE.DAT", data.RecordFileBytes());
    f.skipDataFiles = true;
    f.vm.SetDate(2026, 12, 23);
    f.vm.Type("n");
    if (k.signal) f.vm.Signal(1);
    else f.vm.Press(k.key);
    RunResult run = f.RunProgram();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    CatalogueData expected = data;
    expected.settings.lastDateUsed = "23DEC26";
    // The compress keeps every record and counts the blank one after them.
    if (k.key == keys::kAltF10) expected.settings.usedRecords += 1;
    EXPECT_EQ(f.File("FIUSE.DAT"), expected.SettingsBytes());
    EXPECT_EQ(f.File("DSKPRT.DAT"), "1\r\n5\r\n0\r\n0\r\n6\r\n9\r\n");
    EXPECT_EQ(f.File("RFILE.DAT"), data.RecordFileBytes());
    EXPECT_FALSE(f.catalogue().files.recordFileOpen());
  }
}

TEST_F(StartUpOfACatalogue, ExitWithNoDiskWritesThePairOfDiskOne) {
  data = CatalogueData();
  vm.Type("n");
  vm.Press(keys::F(10));
  RunResult run = RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(File("DSKPRT.DAT"), "0\r\n0\r\n");
  EXPECT_EQ(File("FIUSE.DAT"), "05JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n4000\r\n5.25\r\n");
}

// A screen holding unsaved edits registers a write-back; a request to end
// runs it before saving. Once the feature is back at the menu it is gone.
Screen HoldsEdits(Catalogue& c) {
  c.writeBackOnEnd = [&c] { c.files.settings.driveSize = "3.5"; };
  c.console.WaitKey();
  return {MainMenu};
}

TEST_F(StartUpOfACatalogue, RequestToEndRunsTheWriteBackOfTheScreenInForce) {
  vm.Signal(15);
  RunResult run = RunFrom({HoldsEdits});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(File("FIUSE.DAT").find("\r\n3.5\r\n"), std::string::npos);
}

TEST_F(StartUpOfACatalogue, WriteBackEndsWithItsFeature) {
  vm.Type("x");  // leaves HoldsEdits for the menu
  vm.Signal(1);
  RunResult run = RunFrom({HoldsEdits});
  ASSERT_TRUE(run.ended);
  EXPECT_NE(File("FIUSE.DAT").find("\r\n5.25\r\n"), std::string::npos);
}

// A write-back that fails on the way out is reported; the settings and
// pointers are saved all the same, and the exit status tells of the failure.
Screen HoldsEditsThatCannotBeWritten(Catalogue& c) {
  c.writeBackOnEnd = [&c] {
    c.files.settings.driveSize = "3.5";
    throw DosError(kDriveNotReady, "RFILE.DAT");
  };
  c.console.WaitKey();
  return {MainMenu};
}

TEST_F(StartUpOfACatalogue, FailedWriteBackOnEndIsReportedAndTheSettingsSaved) {
  vm.Signal(1);
  RunResult run = RunFrom({HoldsEditsThatCannotBeWritten});
  ASSERT_TRUE(run.ended);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(vm.report().find("RFILE.DAT"), std::string::npos) << vm.report();
  EXPECT_NE(File("FIUSE.DAT").find("\r\n3.5\r\n"), std::string::npos);
}

// An end requested while a feature holds an unfinished update: the update's
// writes are dropped, the settings and pointers saved as on F10.
Screen WaitsInsideAnUpdate(Catalogue& c) {
  c.files.BeginUpdate();
  c.files.WriteRecordText(1, std::string(32, 'X'));
  c.files.settings.readDrive = "E";
  c.console.WaitKey();
  c.files.CommitUpdate();
  return {MainMenu};
}

TEST_F(StartUpOfACatalogue, RequestToEndDropsAnUnfinishedUpdate) {
  vm.Signal(1);
  RunResult run = RunFrom({WaitsInsideAnUpdate});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(File("RFILE.DAT"), data.RecordFileBytes());
  EXPECT_EQ(File("FIUSE.DAT").substr(0, 12), "05JAN89\r\nE\r\n");
}

// Deletes disk 2 in memory, as a delete before the exit would, then exits.
Screen DropDiskTwoAndExit(Catalogue& c) {
  c.files.pointers.Set(2, 0, 0);
  c.files.settings.lastDiskNumber = 1;
  return {SaveAndExit};
}

// A power cut at any write of the exit leaves, after the next start-up, the
// settings and the pointers both old or both new.
TEST(StartUpExitAcrossAPowerCut, SettingsAndPointersLandTogether) {
  CatalogueData data;
  data.AddDisk({.number = 1, .volume = "ONE", .freeBytes = "", .comment = "", .files = {{"A", "TXT"}, {"B", ""}}});
  data.AddDisk({.number = 2, .volume = "TWO", .freeBytes = "", .comment = "", .files = {{"C", "COM"}}});
  CatalogueData after = data;
  after.settings.lastDateUsed = "05JAN89";
  after.settings.lastDiskNumber = 1;
  after.pointers.Set(2, 0, 0);

  long writes = 0;
  {
    CatalogueFixture f;
    f.data = data;
    f.WriteData();
    auto counting = std::make_unique<FaultInjectingFileSystem>(f.vm.HostFiles());
    FaultInjectingFileSystem& fs = *counting;
    f.vm.SetFileSystem(std::move(counting));
    ASSERT_TRUE(f.RunFrom({DropDiskTwoAndExit}).ended);
    writes = fs.writes();
    EXPECT_EQ(f.File("FIUSE.DAT"), after.SettingsBytes());
    EXPECT_EQ(f.File("DSKPRT.DAT"), after.PointerBytes());
  }
  ASSERT_GT(writes, 1);
  for (long cut = 1; cut <= writes; ++cut) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE("cut after write " + std::to_string(cut) + ", crash state " + std::to_string(state));
      CatalogueFixture f;
      f.data = data;
      f.WriteData();
      auto cutting = std::make_unique<FaultInjectingFileSystem>(f.vm.HostFiles());
      cutting->CutAfter(cut);
      cutting->LoseUnflushed(state);
      FaultInjectingFileSystem* cutter = cutting.get();
      f.vm.SetFileSystem(std::move(cutting));
      EXPECT_THROW(f.RunFrom({DropDiskTwoAndExit}), PowerCut);
      states = cutter->crashStates();

      f.vm.SetFileSystem(nullptr);  // the power is back
      ASSERT_FALSE(f.RunProgram().ended);
      const bool settingsNew = f.File("FIUSE.DAT") == after.SettingsBytes();
      EXPECT_TRUE(settingsNew || f.File("FIUSE.DAT") == data.SettingsBytes());
      EXPECT_EQ(f.File("DSKPRT.DAT"), settingsNew ? after.PointerBytes() : data.PointerBytes());
      EXPECT_EQ(f.File("RFILE.DAT"), data.RecordFileBytes());
    }
  }
}

}  // namespace
}  // namespace korv::test
