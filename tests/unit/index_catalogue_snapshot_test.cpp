// Reading a catalogue without the lock: the three files as one picture, an
// update in progress applied in memory and never written, a reading that a
// writer disturbs read again, and the disks as values.
#include "index/catalogue_snapshot.h"

#include <gtest/gtest.h>

#include "common/update_journal.h"
#include "platform/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

using test::CatalogueData;
using test::DiskSpec;

// Disk 3 is added before disk 1, so record order differs from number order: disk 3 takes records
// 1-5 (header, two comment records, two files) and disk 1 takes 6-9. Number 2 stays free, a gap
// the tests ask for and fill.
CatalogueData TwoDisks() {
  CatalogueData data;
  data.settings.recordCapacity = 50;
  data.AddDisk({.number = 3, .volume = "TOOLS", .freeBytes = "  1024", .comment = "Editors",
                .files = {{"EDIT", "COM", "the editor       "}, {"SORT", "EXE"}}});
  data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "123456", .files = {{"PACMAN", "EXE"}}});
  return data;
}

// Replaces the three catalogue files whole and leaves a journal alone. A second call on the same
// file system stands for a writer's finished update.
void Put(MemoryFileSystem& fs, const CatalogueData& data) {
  fs["FIUSE.DAT"] = data.SettingsBytes();
  fs["DSKPRT.DAT"] = data.PointerBytes();
  fs["RFILE.DAT"] = data.RecordFileBytes();
}

TEST(CatalogueSnapshot, ReadsTheThreeFilesAndGivesTheDisksInNumberOrder) {
  MemoryFileSystem fs;
  Put(fs, TwoDisks());
  CatalogueSnapshot c = ReadCatalogue(fs);
  EXPECT_EQ(c.settings.lastDiskNumber, 3);
  EXPECT_EQ(c.RecordCount(), 50);
  std::vector<Disk> disks = DisksOf(c);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].number, 1);
  EXPECT_EQ(disks[0].firstRecord, 6);
  EXPECT_EQ(disks[0].volume, "GAMES               ");
  EXPECT_EQ(disks[0].freeBytes, "123456");
  // Disk 1 was given no comment, so its comment records hold filler, which the reader hands on
  // unstripped.
  EXPECT_EQ(disks[0].comment, std::string(64, '\xB0'));
  const Disk& tools = disks[1];
  EXPECT_EQ(tools.number, 3);
  EXPECT_EQ(tools.freeBytes, "  1024");
  EXPECT_EQ(MeantText(tools.comment), "Editors");
  ASSERT_EQ(tools.files.size(), 2u);
  EXPECT_EQ(tools.files[0].record, 4);
  EXPECT_EQ(tools.files[0].name, "EDIT    ");
  EXPECT_EQ(tools.files[0].extension, "COM");
  EXPECT_EQ(tools.files[0].description, "the editor       ");
  EXPECT_EQ(tools.files[1].description, std::string(17, '\xB0'));
  // No disk for two different reasons: 2 lies within lastDiskNumber 3 but has no records, 4 lies
  // above it.
  EXPECT_FALSE(DiskOf(c, 2));
  EXPECT_FALSE(DiskOf(c, 4));
}

TEST(CatalogueSnapshot, AWholeJournalIsAppliedInMemoryAndNothingIsWritten) {
  MemoryFileSystem fs;
  CatalogueData before = TwoDisks();
  Put(fs, before);
  // The update of adding disk 2 (one file), journalled but not carried out.
  CatalogueData after = before;
  int first = after.AddDisk({.number = 2, .volume = "NEW", .files = {{"A", "TXT"}}});
  UpdateJournal journal;
  // Disk 2 gets records 10-13, after the nine in use. Record numbers start at 1 and the vector at
  // 0, so record 10 is records[9].
  for (int n = first; n <= after.pointers.lastRecord(2); ++n)
    journal.records.push_back({n, after.records[static_cast<std::size_t>(n - 1)]});
  journal.files.push_back({"FIUSE.DAT", after.SettingsBytes()});
  journal.files.push_back({"DSKPRT.DAT", after.PointerBytes()});
  fs["KORVANE.JNL"] = EncodeJournal(journal);
  // Copied once the journal is in place, so the comparison at the end also catches a reader that
  // spends or deletes the journal.
  const auto filesBefore = fs.files;

  CatalogueSnapshot c = ReadCatalogue(fs);
  std::optional<Disk> added = DiskOf(c, 2);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->volume, "NEW                 ");
  ASSERT_EQ(added->files.size(), 1u);
  EXPECT_EQ(c.settings.usedRecords, after.settings.usedRecords);
  EXPECT_EQ(DisksOf(c).size(), 3u);
  EXPECT_EQ(fs.files, filesBefore);
}

TEST(CatalogueSnapshot, AJournalCutShortIsAnUpdateThatNeverBeganAndIsLeftAlone) {
  MemoryFileSystem fs;
  Put(fs, TwoDisks());
  UpdateJournal journal;
  // Applied, this would leave the pointer file with two zero lines and lose both disks, so finding
  // two shows it was not.
  journal.files.push_back({"DSKPRT.DAT", "0\r\n0\r\n"});
  std::string bytes = EncodeJournal(journal);
  fs["KORVANE.JNL"] = bytes.substr(0, bytes.size() - 3);
  CatalogueSnapshot c = ReadCatalogue(fs);
  EXPECT_EQ(DisksOf(c).size(), 2u);
  EXPECT_TRUE(fs.Has("KORVANE.JNL"));
}

TEST(CatalogueSnapshot, ACompressedRecordFileNotYetRenamedIsRead) {
  MemoryFileSystem fs;
  CatalogueData data = TwoDisks();
  Put(fs, data);
  std::string compressed = data.RecordFileBytes();
  // Record 4 starts at byte 3 * 32 = 96 and its name follows a three-character field, so EDIT lies
  // at 99-102. RFILE.DAT keeps the old name, so VI can come only from RFILE.NEW.
  compressed.replace(3 * kRecordSize + 3, 4, "VI  ");  // disk 3's first file renamed
  fs["RFILE.NEW"] = compressed;
  UpdateJournal journal;
  journal.renames.push_back({"RFILE.NEW", "RFILE.DAT"});
  fs["KORVANE.JNL"] = EncodeJournal(journal);
  CatalogueSnapshot c = ReadCatalogue(fs);
  EXPECT_EQ(DiskOf(c, 3)->files[0].name, "VI      ");
}

// A writer that carries out a whole update while the reader is between
// the settings file and the record file.
class BusyFileSystem : public MemoryFileSystem {
 public:
  std::function<void()> duringFirstRecordRead;
  std::string ReadWhole(const std::string& name) override {
    if (Key(name) == "RFILE.DAT" && duringFirstRecordRead) {
      // Moved out and cleared before it runs, so a repeated reading is not disturbed again. The
      // explicit nullptr is needed because a moved-from std::function need not be empty.
      auto writer = std::move(duringFirstRecordRead);
      duringFirstRecordRead = nullptr;
      // Runs before the bytes are fetched, so the first reading pairs old settings with new
      // records.
      writer();
    }
    return MemoryFileSystem::ReadWhole(name);
  }
};

TEST(CatalogueSnapshot, AReadingThatAWriterChangedIsTakenAgain) {
  BusyFileSystem fs;
  CatalogueData before = TwoDisks();
  Put(fs, before);
  CatalogueData after = before;
  // Without files disk 2 takes three records, so usedRecords goes from 9 to 12 and tells the two
  // states apart.
  after.AddDisk({.number = 2, .volume = "NEW"});
  fs.duringFirstRecordRead = [&] { Put(fs, after); };
  CatalogueSnapshot c = ReadCatalogue(fs);
  // Without the second reading, the old pointers would be read with the new
  // records (or the reverse).
  EXPECT_EQ(c.settings.usedRecords, after.settings.usedRecords);
  ASSERT_TRUE(DiskOf(c, 2));
  EXPECT_EQ(DiskOf(c, 2)->volume.substr(0, 3), "NEW");
}

TEST(CatalogueSnapshot, AMissingOrNeverPreparedCatalogueNamesTheFile) {
  struct Case {
    const char* name;
    const char* removed;
    int code;
  };
  for (const Case& k : {Case{"no settings", "FIUSE.DAT", kFileNotFound}, Case{"no pointers", "DSKPRT.DAT", kFileNotFound},
                        Case{"no records", "RFILE.DAT", kFileNotFound}}) {
    SCOPED_TRACE(k.name);
    MemoryFileSystem fs;
    Put(fs, TwoDisks());
    fs.files.erase(k.removed);
    try {
      ReadCatalogue(fs);
      ADD_FAILURE() << "no error";
    } catch (const DosError& error) {
      EXPECT_EQ(error.code(), k.code);
      EXPECT_NE(std::string(error.what()).find(k.removed), std::string::npos) << error.what();
    }
  }
  MemoryFileSystem fs;
  Put(fs, TwoDisks());
  // The file exists but has no first record, so the error is a read past the end, not a missing
  // file.
  fs["RFILE.DAT"] = "";
  try {
    ReadCatalogue(fs);
    ADD_FAILURE() << "no error";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), kReadPastEnd);
    EXPECT_NE(std::string(error.what()).find("RFILE.DAT"), std::string::npos);
  }
}

TEST(CatalogueSnapshot, ADiskIsReadAsFarAsItsRecordsBearItOut) {
  CatalogueData data;
  data.AddDisk({.number = 1, .volume = "ALONE", .headerOnly = true});
  data.AddDisk({.number = 2, .volume = "TWO", .files = {{"A", "TXT"}, {"B", "TXT"}}});
  data.AddDisk({.number = 3, .volume = "THREE", .files = {{"C", "TXT"}}});
  // Disk 2's range runs on into disk 3's block; disk 4 points at disk 3's header.
  data.pointers.Set(2, data.pointers.firstRecord(2), data.pointers.lastRecord(3));
  // Without raising this from 3, disk 4 would be refused for its number alone and the mismatch
  // with the header's number would go untested.
  data.settings.lastDiskNumber = 4;
  data.pointers.Set(4, data.pointers.firstRecord(3), data.pointers.lastRecord(3));
  MemoryFileSystem fs;
  Put(fs, data);
  CatalogueSnapshot c = ReadCatalogue(fs);
  std::optional<Disk> alone = DiskOf(c, 1);
  ASSERT_TRUE(alone);
  // With no comment records there is nothing to read, so the comment is empty and not 64 filler
  // characters.
  EXPECT_EQ(alone->comment, "");
  EXPECT_TRUE(alone->files.empty());
  ASSERT_TRUE(DiskOf(c, 2));
  // Disk 3's header, two comment records and file also lie in this range; counting them would give
  // six.
  EXPECT_EQ(DiskOf(c, 2)->files.size(), 2u);
  EXPECT_FALSE(DiskOf(c, 4));
}

TEST(CatalogueSnapshot, TheFileScanEndsAtABlankName) {
  CatalogueData data;
  // B stands behind the blank record and is not reached, so the count is 1, not 2 or 3.
  data.AddDisk({.number = 1, .volume = "V", .files = {{"A", "TXT"}, {"", ""}, {"B", "TXT"}}});
  MemoryFileSystem fs;
  Put(fs, data);
  EXPECT_EQ(DiskOf(ReadCatalogue(fs), 1)->files.size(), 1u);
}

}  // namespace
}  // namespace korv
