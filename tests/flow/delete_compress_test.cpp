// Deleting a disk (F5) and the compressing exit (ALT F10) on the virtual
// machine, with the data files compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"
#include "tests/support/failing_file_system.h"

namespace korv {
namespace {

using test::CatalogueData;
using test::CatalogueFixture;
using test::DiskFile;
using test::DiskSpec;

const std::string kBlank(32, ' ');
const std::string kNotFound = "Disk not found!  Already deleted?     ";

std::vector<DiskFile> Files(int count) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= count; ++i) files.push_back({"FILE" + std::to_string(i), "DAT"});
  return files;
}

// Disks 1, 2 and 3 with one, three and two files.
void ThreeDisks(CatalogueData& data) {
  data.AddDisk({1, "FIRST", "100000", "one", Files(1)});
  data.AddDisk({2, "SECOND", "200000", "two", Files(3)});
  data.AddDisk({3, "THIRD", "300000", "three", Files(2)});
}

struct DeleteCompressDeleting : ::testing::Test {
  CatalogueFixture fx;
  void SetUp() override { ThreeDisks(fx.data); }
  void Delete(const std::string& typed) {
    fx.vm.Type(typed);
    fx.RunFrom({DeleteDiskDialogue});
  }
};

TEST_F(DeleteCompressDeleting, ScreenAsksForTheNumber) {
  Delete("");
  EXPECT_EQ(fx.At(2, 25, 26), "DELETE DISK FROM INVENTORY");
  EXPECT_EQ(fx.Row(3), std::string(79, '\xCD'));
  EXPECT_EQ(fx.At(12, 20, 36), "Input disk number to be deleted  ?  ");  // "? " at columns 53 and 54
  EXPECT_EQ(fx.Row(14), std::string(19, ' ') + "(Input zero to exit without deleting)");
}

TEST_F(DeleteCompressDeleting, ZeroChangesNothing) {
  Delete("0\r");
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
  EXPECT_EQ(fx.File("RFILE.DAT"), fx.data.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), fx.data.PointerBytes());
  EXPECT_EQ(fx.File("FIUSE.DAT"), fx.data.SettingsBytes());
}

TEST_F(DeleteCompressDeleting, DeleteIsSavedAtOnce) {
  Delete("2\r");
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
  CatalogueData expected = fx.data;
  for (int r = 5; r <= 10; ++r) expected.records[static_cast<std::size_t>(r - 1)] = kBlank;
  expected.pointers.Set(2, 0, 0);
  expected.settings.lastDateUsed = "05JAN89";
  EXPECT_EQ(fx.File("RFILE.DAT"), expected.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), expected.PointerBytes());
  EXPECT_EQ(fx.File("FIUSE.DAT"), expected.SettingsBytes());  // usedRecords unchanged: 15
  EXPECT_EQ(fx.catalogue().files.settings.lastDiskNumber, 3);
}

TEST_F(DeleteCompressDeleting, LastDiskLowersLastDiskNumberOnce) {
  Delete("2\r");
  fx.vm.Type("3\r");
  fx.Continue({DeleteDiskDialogue});
  const SettingsRecord& s = fx.catalogue().files.settings;
  EXPECT_EQ(s.lastDiskNumber, 2);  // not 1, although disk 2 is gone too
  EXPECT_EQ(s.usedRecords, 15);
  EXPECT_EQ(fx.File("DSKPRT.DAT"), "1\r\n4\r\n0\r\n0\r\n");
}

TEST_F(DeleteCompressDeleting, NotFoundShowsTheMessageForThreeSecondsAndAsksAgain) {
  struct Case {
    const char* typed;
    int lastDiskNumber;
  };
  // 4 is not in the index; 1500 and -3 are outside the table.
  const Case cases[] = {{"4\r", 3}, {"1500\r", 3}, {"-3\r", 3}};
  for (const Case& c : cases) {
    CatalogueFixture f;
    ThreeDisks(f.data);
    f.vm.Type(c.typed);
    f.RunFrom({DeleteDiskDialogue});
    SCOPED_TRACE(c.typed);
    // The message stays until the next key is asked for: the screen was then
    // drawn again.
    EXPECT_DOUBLE_EQ(f.vm.sleptSeconds(), 3.0);
    EXPECT_EQ(f.At(12, 20, 35), "Input disk number to be deleted  ? ");
    EXPECT_EQ(f.catalogue().files.settings.lastDiskNumber, c.lastDiskNumber);
    EXPECT_EQ(f.File("RFILE.DAT"), f.data.RecordFileBytes());
  }
}

TEST_F(DeleteCompressDeleting, AlreadyDeletedLastDiskLowersAndIsNotFound) {
  fx.data.pointers.Set(3, 0, 0);
  Delete("3\r");
  EXPECT_DOUBLE_EQ(fx.vm.sleptSeconds(), 3.0);
  EXPECT_EQ(fx.catalogue().files.settings.lastDiskNumber, 2);
}

TEST_F(DeleteCompressDeleting, AbandonedDeleteOfTheLastDiskKeepsItInTheIndex) {
  // The pointer file cannot be written: the delete of disk 1 is abandoned
  // while it is carried out (it counts as made and is finished later), and
  // the delete of the last disk is abandoned before it begins, when that
  // unfinished write fails again.
  fx.RunFrom({MainMenu});  // start-up reads the files while they can be read
  auto failing = std::make_unique<test::FailingFileSystem>(fx.vm.HostFiles());
  failing->Fail("DSKPRT.DAT", kDiskFull, 2);
  fx.vm.SetFileSystem(std::move(failing));
  const std::string f5 = std::string(1, '\0') + static_cast<char>(63);
  fx.vm.Type("1\r");
  fx.vm.Press("a");
  fx.vm.Press(f5);
  fx.vm.Type("3\r");
  fx.vm.Press("a");
  fx.Continue({DeleteDiskDialogue});
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
  const Catalogue& c = fx.catalogue();
  EXPECT_TRUE(c.files.pointers.InIndex(3));
  EXPECT_EQ(c.files.settings.lastDiskNumber, 3);  // disk 3 stays within the disks kept

  // The exit then writes disk 3's pointers with the finished delete of disk 1.
  fx.vm.Press(std::string(1, '\0') + static_cast<char>(68));
  EXPECT_TRUE(fx.Continue({MainMenu}).ended);
  EXPECT_EQ(fx.File("DSKPRT.DAT"), "0\r\n0\r\n5\r\n10\r\n11\r\n15\r\n");
  EXPECT_EQ(fx.RecordOnDisk(11).substr(0, 8), "  3THIRD");
}

// A machine that notes row 12 whenever the program sleeps.
struct SleepWatchingMachine : VirtualMachine {
  std::vector<std::string> rowsAtSleep;
  void Sleep(double seconds) override {
    rowsAtSleep.push_back(Row(12));
    VirtualMachine::Sleep(seconds);
  }
};

TEST(DeleteCompressMessage, IsWrittenOverTheQuestionDuringTheWait) {
  SleepWatchingMachine vm;
  vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog");
  CatalogueData data;
  ThreeDisks(data);
  data.WriteTo(vm);
  Catalogue c(vm);
  c.files.LoadSettings();
  c.files.LoadDiskPointers();
  c.files.OpenRecordFile();
  c.dataFilesLoaded = true;
  vm.Type("7\r");
  EXPECT_THROW(RunScreens(c, {DeleteDiskDialogue}), ScriptExhausted);
  ASSERT_FALSE(vm.rowsAtSleep.empty());
  std::string row = vm.rowsAtSleep.front();
  row.resize(80, ' ');
  EXPECT_EQ(row.substr(19, kNotFound.size()), kNotFound);
  EXPECT_DOUBLE_EQ(vm.sleptSeconds(), 3.0);
}

// --- the compressing exit ---------------------------------------------------

struct DeleteCompressCompressing : ::testing::Test {
  CatalogueFixture fx;
  // Runs ALT F10 from the main menu to the end of the program.
  void CompressAndEnd() {
    fx.vm.Press(std::string(1, '\0') + static_cast<char>(113));
    test::RunResult result = fx.RunFrom({MainMenu});
    EXPECT_TRUE(result.ended);
  }
};

TEST_F(DeleteCompressCompressing, DeleteThenCompressMovesTheLaterBlocksUp) {
  ThreeDisks(fx.data);
  CatalogueData expected = fx.data;
  fx.vm.Type("2\r");
  fx.RunFrom({DeleteDiskDialogue});
  CompressAndEnd();

  // Disk 1 stays at 1..4, disk 3 moves from 11..15 to 5..9; record 10 is
  // the blank record after the kept ones.
  std::vector<std::string> records(expected.records.begin(), expected.records.begin() + 4);
  records.insert(records.end(), expected.records.begin() + 10, expected.records.begin() + 15);
  expected.records = records;
  expected.pointers.Set(2, 0, 0);
  expected.pointers.Set(3, 5, 9);
  expected.settings.usedRecords = 10;
  expected.settings.lastDateUsed = "05JAN89";
  EXPECT_EQ(fx.File("RFILE.DAT"), expected.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), expected.PointerBytes());
  EXPECT_EQ(fx.File("FIUSE.DAT"), expected.SettingsBytes());
}

TEST_F(DeleteCompressCompressing, CommentsThatSpellNumbersAndDisk999StayInTheirRanges) {
  fx.data.AddDisk({1, "ONE", "", "  2 spells two and  999 nine nine nine", Files(1)});
  fx.data.AddDisk({2, "TWO", "", "", {}});
  fx.data.AddDisk({999, "LAST", "", "  1", {}});
  CatalogueData expected = fx.data;
  CompressAndEnd();
  expected.pointers.Set(1, 1, 4);
  expected.pointers.Set(2, 5, 7);
  expected.pointers.Set(999, 8, 10);
  expected.settings.usedRecords = 11;
  expected.settings.lastDateUsed = "05JAN89";
  EXPECT_EQ(fx.File("RFILE.DAT"), expected.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), expected.PointerBytes());
  EXPECT_EQ(fx.File("FIUSE.DAT"), expected.SettingsBytes());
}

// The compress alone, without the exit that follows it.
Screen CompressOnly(Catalogue& c) {
  CompressRecordFile(c);
  return {};
}

TEST_F(DeleteCompressCompressing, ScreensNameTheTwoSteps) {
  ThreeDisks(fx.data);
  fx.RunFrom({CompressOnly});
  // The second screen is the one left; it does not wait for a key.
  EXPECT_EQ(fx.Row(20), std::string(14, ' ') + "REBUILDING DATA POINTERS");
  EXPECT_EQ(fx.Row(1), "");
  EXPECT_EQ(fx.catalogue().files.settings.usedRecords, 16);
  EXPECT_FALSE(fx.catalogue().files.updating());
}

TEST_F(DeleteCompressCompressing, EmptyIndexSetsUsedRecordsToOne) {
  CompressAndEnd();
  EXPECT_EQ(fx.File("RFILE.DAT"), fx.data.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), "0\r\n0\r\n");
  CatalogueData expected = fx.data;
  expected.settings.usedRecords = 1;
  expected.settings.lastDateUsed = "05JAN89";
  EXPECT_EQ(fx.File("FIUSE.DAT"), expected.SettingsBytes());
}

TEST_F(DeleteCompressCompressing, AbandonedCompressLeavesTheCatalogueAsItWas) {
  ThreeDisks(fx.data);
  fx.data.pointers.Set(2, 0, 0);
  for (int r = 5; r <= 10; ++r) fx.data.records[static_cast<std::size_t>(r - 1)] = kBlank;
  fx.WriteData();
  auto failing = std::make_unique<test::FailingFileSystem>(fx.vm.HostFiles());
  failing->FailJournals(kDiskFull, 1);  // the compress's journal cannot be written
  fx.vm.SetFileSystem(std::move(failing));
  fx.vm.Press(std::string(1, '\0') + static_cast<char>(113));
  fx.vm.Press("a");  // abandon: back to the menu
  fx.RunFrom({MainMenu});
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
  EXPECT_EQ(fx.catalogue().files.settings.usedRecords, 15);
  EXPECT_EQ(fx.catalogue().files.pointers.firstRecord(3), 11);
  EXPECT_FALSE(fx.vm.HasFile("RFILE.NEW"));

  // The normal exit then writes the catalogue as it was.
  fx.vm.Press(std::string(1, '\0') + static_cast<char>(68));
  EXPECT_TRUE(fx.Continue({MainMenu}).ended);
  CatalogueData expected = fx.data;
  expected.settings.lastDateUsed = "05JAN89";
  EXPECT_EQ(fx.File("RFILE.DAT"), expected.RecordFileBytes());
  EXPECT_EQ(fx.File("DSKPRT.DAT"), expected.PointerBytes());
  EXPECT_EQ(fx.File("FIUSE.DAT"), expected.SettingsBytes());
}

}  // namespace
}  // namespace korv
