// The writers of the core on a catalogue in memory, without a Console: a
// batch of disks in one update (one journal), an update abandoned half-way
// (nothing written, memory put back), the carry-over of a disk added again,
// delete, and the catalogue sound after each.
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/file_steps.h"
#include "store/text_rules.h"
#include "store/update_journal.h"
#include "index/catalogue_snapshot.h"
#include "index/catalogue_update.h"
#include "index/catalogue_writers.h"
#include "index/integrity_check.h"
#include "index/open_catalogue.h"
#include "index/store_disk.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

using test::CatalogueData;

// Counts the journals written (an update's journal, not the empty file the
// opening makes or the emptying after an update), so a batch can be seen to
// be one update. The memory file system writes in place by replacing the
// file whole, so every journal passes through ReplaceWhole.
class CountingFiles : public MemoryFileSystem {
 public:
  int journals = 0;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override {
    Count(name, bytes);
    MemoryFileSystem::ReplaceWhole(name, bytes);
  }
  // Whether a journal that a start would carry out is there.
  bool HoldsJournal() { return Has("KORVANE.JNL") && DecodeJournal((*this)["KORVANE.JNL"]).has_value(); }

 private:
  void Count(const std::string& name, std::string_view bytes) {
    if (Key(name) == "KORVANE.JNL" && DecodeJournal(bytes)) ++journals;
  }
};

struct MemoryCatalogue {
  MemoryCatalogue() {
    CatalogueData data;
    data.settings.recordCapacity = 300;
    data.AddDisk({.number = 1, .volume = "ONE", .comment = "kept",
                  .files = {{"KEEP", "TXT", "written once     "}, {"GONE", "COM", "was here         "}}});
    fs["FIUSE.DAT"] = data.SettingsBytes();
    fs["DSKPRT.DAT"] = data.PointerBytes();
    fs["RFILE.DAT"] = data.RecordFileBytes();
  }
  CountingFiles fs;
  PlainFileSteps steps{fs, [] { return std::string("12-25-2026"); }};
};

// A file entry as the listing parser builds it.
std::string Entry(int disk, const std::string& name, const std::string& ext) {
  return DiskNumberText(disk) + Fit(name, 8) + " " + Fit(ext, 3) + std::string(17, '\xB0');
}

NewDisk Fresh(int number, const std::string& volume, std::vector<std::string> files) {
  return NewDisk{number, volume, "123456", std::string(64, '\xB0'), std::move(files)};
}

void ExpectSound(MemoryFileSystem& fs) {
  CatalogueSnapshot c = ReadCatalogue(fs);
  for (const CatalogueProblem& p : CheckCatalogue(c)) ADD_FAILURE() << p.text;
}

TEST(CatalogueUpdate, ABatchOfDisksIsOneUpdate) {
  MemoryCatalogue cat;
  WritableCatalogue open(cat.steps);
  CatalogueFiles& files = open.files();
  {
    CatalogueUpdate update(files);
    for (int n = 2; n <= 4; ++n) StoreDisk(files, Fresh(n, "BATCH" + std::to_string(n), {Entry(n, "F", "TXT")}));
    EXPECT_EQ(cat.fs.journals, 0);  // nothing reaches a file before the commit
    update.Commit();
  }
  EXPECT_EQ(cat.fs.journals, 1);
  EXPECT_FALSE(cat.fs.HoldsJournal());
  open.Close();
  CatalogueSnapshot c = ReadCatalogue(cat.fs);
  EXPECT_EQ(c.settings.lastDiskNumber, 4);
  EXPECT_EQ(c.settings.lastDateUsed, "25DEC26");
  ASSERT_EQ(DisksOf(c).size(), 4u);
  EXPECT_EQ(DiskOf(c, 3)->firstRecord, 10);
  EXPECT_EQ(MeantText(DiskOf(c, 4)->volume), "BATCH4");
  ExpectSound(cat.fs);
}

TEST(CatalogueUpdate, AnUpdateAbandonedBeforeItsCommitWritesNothingAndPutsMemoryBack) {
  MemoryCatalogue cat;
  const auto before = cat.fs.files;
  WritableCatalogue open(cat.steps);
  CatalogueFiles& files = open.files();
  const SettingsRecord settings = files.settings;
  try {
    CatalogueUpdate update(files);
    StoreDisk(files, Fresh(2, "TWO", {}));
    StoreDisk(files, Fresh(1, "ONE AGAIN", {}));
    throw std::runtime_error("the user gave up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(files.settings.usedRecords, settings.usedRecords);
  EXPECT_EQ(files.settings.lastDiskNumber, 1);
  EXPECT_EQ(files.pointers.firstRecord(1), 1);
  EXPECT_FALSE(files.pointers.InIndex(2));
  // What is read now is the old catalogue, and so are the files.
  EXPECT_EQ(files.RecordView(1).substr(0, 6), "  1ONE");
  open.Close();
  EXPECT_EQ(cat.fs.files, before);
}

TEST(StoreDisk, ADiskAddedAgainKeepsTheDescriptionsOfFilesStillOnIt) {
  MemoryCatalogue cat;
  WritableCatalogue open(cat.steps);
  CatalogueFiles& files = open.files();
  NewDisk again = Fresh(1, "ONE", {Entry(1, "KEEP", "TXT"), Entry(1, "NEW", "TXT"), Entry(1, "GONE", "EXE")});
  std::optional<Disk> old = DiskOnFile(files, 1);
  ASSERT_TRUE(old);
  EXPECT_EQ(CarryOverDescriptions(*old, again), 1);
  EXPECT_EQ(again.files[0].substr(15), "written once     ");
  EXPECT_EQ(again.files[1].substr(15), std::string(17, '\xB0'));
  EXPECT_EQ(again.files[2].substr(15), std::string(17, '\xB0'));  // another extension: another file
  ASSERT_TRUE(StoredComment(*old));
  EXPECT_EQ(MeantText(*StoredComment(*old)), "kept");
  StoreDiskNow(files, again);
  open.Close();
  CatalogueSnapshot c = ReadCatalogue(cat.fs);
  std::optional<Disk> stored = DiskOf(c, 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->firstRecord, 6);
  EXPECT_EQ(stored->files[0].description, "written once     ");
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(c.Record(r), std::string(32, ' ')) << r;
  ExpectSound(cat.fs);
}

TEST(CatalogueWriters, DeleteBlanksTheDiskOrOnlyLowersTheLastNumber) {
  MemoryCatalogue cat;
  WritableCatalogue open(cat.steps);
  CatalogueFiles& files = open.files();
  StoreDiskNow(files, Fresh(3, "THREE", {}));
  const int journals = cat.fs.journals;
  EXPECT_FALSE(DeleteDisk(files, 2));  // not there: nothing written
  EXPECT_EQ(cat.fs.journals, journals);
  EXPECT_TRUE(DeleteDisk(files, 3));
  EXPECT_EQ(files.settings.lastDiskNumber, 2);
  EXPECT_EQ(cat.fs.journals, journals + 1);
  EXPECT_EQ(files.RecordView(6), std::string(32, ' '));
  open.Close();
  ExpectSound(cat.fs);
  EXPECT_FALSE(DiskOf(ReadCatalogue(cat.fs), 3));
}

TEST(StoreDisk, RoomRules) {
  SettingsRecord s;
  s.recordCapacity = 200;
  s.usedRecords = 85;
  EXPECT_TRUE(HasRoomForADisk(s));
  s.usedRecords = 86;
  EXPECT_FALSE(HasRoomForADisk(s));
  EXPECT_EQ(RecordsLeft(s), 114);
  EXPECT_TRUE(BlockFits(s, 111));
  EXPECT_FALSE(BlockFits(s, 112));
  s.recordCapacity = 32767;
  s.usedRecords = 32760;
  EXPECT_EQ(RecordsLeft(s), 7);
  EXPECT_FALSE(DiskNumberInRange(0));
  EXPECT_TRUE(DiskNumberInRange(999));
  EXPECT_FALSE(DiskNumberInRange(1000));
}

}  // namespace
}  // namespace korv
