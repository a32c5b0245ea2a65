// Reading a catalogue without the lock: the three files as one picture, an
// update in progress applied in memory and never written, a reading that a
// writer disturbs read again, and the disks as values.
#include "index/catalogue_snapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "store/file_steps.h"
#include "store/update_journal.h"
#include "index/catalogue_writers.h"
#include "index/compress.h"
#include "index/disk_block.h"
#include "index/open_catalogue.h"
#include "index/search_rules.h"
#include "index/store_disk.h"
#include "platform/host/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/full_catalogue.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

using test::CatalogueData;
using test::DiskSpec;

// Disk 3 is added before disk 1, so block order and number order differ. Disk 3 takes records 1 to
// 5 (a header, two comment records, two files) and disk 1 takes 6 to 9. Number 2 is left as a gap,
// and the record numbers the tests expect rest on this layout.
CatalogueData TwoDisks() {
  CatalogueData data;
  data.settings.recordCapacity = 50;
  data.AddDisk({.number = 3, .volume = "TOOLS", .freeBytes = "  1024", .comment = "Editors",
                .files = {{"EDIT", "COM", "the editor       "}, {"SORT", "EXE"}}});
  data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "123456", .files = {{"PACMAN", "EXE"}}});
  return data;
}

// Replaces the three data files whole and leaves other names, such as a journal, as they are. That
// lets a test call it a second time from inside a reading to play the writer.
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
  // The count follows the record capacity of 50, not the nine records the two blocks fill.
  EXPECT_EQ(c.RecordCount(), 50);
  std::vector<Disk> disks = DisksOf(c);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].number, 1);
  EXPECT_EQ(disks[0].firstRecord, 6);
  EXPECT_EQ(disks[0].volume, "GAMES               ");
  EXPECT_EQ(disks[0].freeBytes, "123456");
  // A disk given no comment has two comment records full of shading, 2 x 32 = 64 bytes. This
  // differs from a disk with no comment records at all, whose comment is an empty string.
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
  // Two ways for a disk to be missing: number 2 lies below the last disk number but has no block,
  // and number 4 lies beyond the last number, 3.
  EXPECT_FALSE(DiskOf(c, 2));
  EXPECT_FALSE(DiskOf(c, 4));
}

TEST(CatalogueSnapshot, AWholeJournalIsAppliedInMemoryAndNothingIsWritten) {
  MemoryFileSystem fs;
  CatalogueData before = TwoDisks();
  Put(fs, before);
  // The update of adding disk 2 (one file), journalled but not carried out.
  CatalogueData after = before;
  // The new block starts after the nine records in use, so it is records 10 to 13: the header, two
  // comment records and one file.
  int first = after.AddDisk({.number = 2, .volume = "NEW", .files = {{"A", "TXT"}}});
  UpdateJournal journal;
  // Record numbers count from 1 and the vector from 0, hence n - 1. With the settings and pointers
  // journalled as well, the update is complete although the three files on disk still hold the old
  // catalogue.
  for (int n = first; n <= after.pointers.lastRecord(2); ++n)
    journal.records.push_back({n, after.records[static_cast<std::size_t>(n - 1)]});
  journal.files.push_back({"FIUSE.DAT", after.SettingsBytes()});
  journal.files.push_back({"DSKPRT.DAT", after.PointerBytes()});
  fs["KORVANE.JNL"] = EncodeJournal(journal);
  // Copied after the journal is in place, so the comparison at the end also shows that the reader
  // neither emptied nor removed the journal.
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

TEST(CatalogueSnapshot, AJournalNamingTheFilesWithoutTheirDriveIsApplied) {
  // XFERDISK journals the destination's files by their bare names.
  MemoryFileSystem fs;
  CatalogueData data = TwoDisks();
  fs["B:FIUSE.DAT"] = data.SettingsBytes();
  fs["B:DSKPRT.DAT"] = data.PointerBytes();
  fs["B:RFILE.DAT"] = data.RecordFileBytes();
  // Clears disk 1's range after the files were stored, so this change exists in the journal alone.
  // Disk 1 therefore disappears from a reading exactly when the journal was applied.
  data.pointers.Set(1, 0, 0);
  UpdateJournal journal;
  // The name has no drive and is in lower case, yet it has to match B:DSKPRT.DAT.
  journal.files.push_back({"dskprt.dat", data.PointerBytes()});
  fs["B:KORVANE.JNL"] = EncodeJournal(journal);
  CatalogueSnapshot c = ReadCatalogue(fs, "B:");
  EXPECT_FALSE(DiskOf(c, 1));
  EXPECT_TRUE(DiskOf(c, 3));

  // A journal that names anything but the data files is no update of the
  // catalogue: KORVANE3 carries none of it out, so a reader takes none of it.
  journal.files.push_back({"NOTES.TXT", "not a data file"});
  fs["B:KORVANE.JNL"] = EncodeJournal(journal);
  c = ReadCatalogue(fs, "B:");
  // Disk 1 is back although the pointer part of the journal is the same as before: one foreign
  // name makes the reader pass over the whole journal, not just that entry.
  EXPECT_TRUE(DiskOf(c, 1));
  EXPECT_TRUE(DiskOf(c, 3));
}

TEST(CatalogueSnapshot, AJournalCutShortIsAnUpdateThatNeverBeganAndIsLeftAlone) {
  MemoryFileSystem fs;
  Put(fs, TwoDisks());
  UpdateJournal journal;
  // These pointers hold nothing but zeros and so give no range for either disk. Finding both disks
  // afterwards shows that the part of the journal that did arrive was not used.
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
  // Record 4 starts at byte 3 x 32 = 96, and its first three bytes are the disk number, so the
  // name begins at 99. Four bytes replace the four of EDIT, which keeps every later record at its
  // place.
  compressed.replace(3 * kRecordSize + 3, 4, "VI  ");  // disk 3's first file renamed
  fs["RFILE.NEW"] = compressed;
  UpdateJournal journal;
  // The journal carries the rename alone. RFILE.DAT still says EDIT, so the name VI can come only
  // from RFILE.NEW being read in its place.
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
  // Runs the hook before handing over to the base class, so the bytes returned are already the new
  // ones while anything read earlier is old. The hook is moved out and cleared before it is
  // called, because a moved-from std::function need not be empty. It therefore fires once, and the
  // repeated reading finds the files at rest.
  std::string ReadWhole(const std::string& name) override {
    if (Key(name) == "RFILE.DAT" && duringFirstRecordRead) {
      auto writer = std::move(duringFirstRecordRead);
      duringFirstRecordRead = nullptr;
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
  after.AddDisk({.number = 2, .volume = "NEW"});
  // The writer changes all three files in one go and leaves no journal, so the reader can notice
  // the change only from the files themselves.
  fs.duringFirstRecordRead = [&] { Put(fs, after); };
  CatalogueSnapshot c = ReadCatalogue(fs);
  // Without the second reading, the old pointers would be read with the new
  // records (or the reverse).
  EXPECT_EQ(c.settings.usedRecords, after.settings.usedRecords);
  ASSERT_TRUE(DiskOf(c, 2));
  EXPECT_EQ(DiskOf(c, 2)->volume.substr(0, 3), "NEW");
}

// A file system that tells stamps (taken from the bytes, so every change
// shows) and counts the readings of the record file.
class StampedFileSystem : public BusyFileSystem {
 public:
  bool settled = true;
  int recordReads = 0;
  std::function<void()> onNewRecordsLookup;
  // A missing file still gets a stamp, with exists left as it was made, so a file appearing or
  // going away shows as a difference too. The settled flag is the test's own switch and applies to
  // every name alike.
  std::optional<FileStamp> Stamp(const std::string& name) override {
    FileStamp stamp;
    stamp.settled = settled;
    auto it = files.find(Key(name));
    if (it == files.end()) return stamp;
    stamp.exists = true;
    stamp.size = it->second.size();
    stamp.modifiedNs = static_cast<std::int64_t>(std::hash<std::string>{}(it->second));
    return stamp;
  }
  // Fires the hook before looking, so the answer is that of the moment after the writer has
  // finished. std::exchange clears the hook before the call, so later lookups are plain ones.
  bool Exists(const std::string& name) override {
    if (Key(name) == "RFILE.NEW" && onNewRecordsLookup) std::exchange(onNewRecordsLookup, nullptr)();
    return MemoryFileSystem::Exists(name);
  }
  // Counts before handing over to BusyFileSystem, so a reading disturbed by its hook counts as
  // well, and both hooks can be used on one file system.
  std::string ReadWhole(const std::string& name) override {
    if (Key(name) == "RFILE.DAT") ++recordReads;
    return BusyFileSystem::ReadWhole(name);
  }
};

TEST(CatalogueSnapshot, SettledStampsThatStayTheSameTakeTheFirstReading) {
  struct Case {
    const char* name;
    bool settled;
    int recordReads;
  };
  // Settled stamps that match let one reading of the record file stand. With unsettled stamps a
  // change may not show in them, so the record file is read a second time to confirm the first.
  for (const Case& k : {Case{"settled", true, 1}, Case{"changed lately", false, 2}}) {
    SCOPED_TRACE(k.name);
    StampedFileSystem fs;
    fs.settled = k.settled;
    Put(fs, TwoDisks());
    EXPECT_EQ(DisksOf(ReadCatalogue(fs)).size(), 2u);
    EXPECT_EQ(fs.recordReads, k.recordReads);
  }
  MemoryFileSystem plain;  // no stamps: two readings that agree, as before
  Put(plain, TwoDisks());
  EXPECT_EQ(DisksOf(ReadCatalogue(plain)).size(), 2u);
}

TEST(CatalogueSnapshot, AWriterBetweenTheStampsHasTheReadingTakenAgain) {
  StampedFileSystem fs;
  CatalogueData before = TwoDisks();
  Put(fs, before);
  CatalogueData after = before;
  after.AddDisk({.number = 2, .volume = "NEW"});
  // The stamps are settled here, which would normally let the first reading stand. The writer
  // comes between the stamps taken before and after, so their difference alone has to cause the
  // repeat.
  fs.duringFirstRecordRead = [&] { Put(fs, after); };
  CatalogueSnapshot c = ReadCatalogue(fs);
  EXPECT_EQ(c.settings.usedRecords, after.settings.usedRecords);
  ASSERT_TRUE(DiskOf(c, 2));
  EXPECT_EQ(DiskOf(c, 2)->volume.substr(0, 3), "NEW");
  // At least two, since the disturbed reading must be thrown away. How many more the reader takes
  // is left open.
  EXPECT_GE(fs.recordReads, 2);
}

TEST(CatalogueSnapshot, ACompressRenamedWhileItsJournalIsReadIsSeenWhole) {
  // The journal of a compress is there; the writer carries it out (rename,
  // pointers, journal emptied) just as the reader looks for RFILE.NEW.
  CatalogueData data = TwoDisks();
  std::string compressed = data.RecordFileBytes();
  compressed.replace(3 * kRecordSize + 3, 4, "VI  ");
  for (bool stamps : {false, true}) {
    SCOPED_TRACE(stamps ? "with stamps" : "without stamps");
    StampedFileSystem fs;
    // The false case still gives stamps, but unsettled ones, so the reader cannot rely on them and
    // takes the path of two agreeing readings.
    fs.settled = stamps;
    Put(fs, data);
    fs["RFILE.NEW"] = compressed;
    UpdateJournal journal;
    journal.renames.push_back({"RFILE.NEW", "RFILE.DAT"});
    journal.files.push_back({"DSKPRT.DAT", data.PointerBytes()});
    fs["KORVANE.JNL"] = EncodeJournal(journal);
    // Plays the end of a compress in its order: the new records take the old name, RFILE.NEW goes,
    // and the journal is emptied last. A reader that already holds the journal now finds no
    // RFILE.NEW and must not fall back on record bytes it read before the rename.
    fs.onNewRecordsLookup = [&] {
      fs["RFILE.DAT"] = fs["RFILE.NEW"];
      fs.files.erase("RFILE.NEW");
      fs["KORVANE.JNL"] = "";
    };
    CatalogueSnapshot c = ReadCatalogue(fs);
    // The whole record file is compared, so a reading that kept the old records fails here on the
    // name EDIT.
    EXPECT_EQ(c.recordFile, compressed);
  }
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
      // Reached only when no error was thrown. Without it a reading that wrongly succeeded would
      // pass the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const DosError& error) {
      EXPECT_EQ(error.code(), k.code);
      EXPECT_NE(std::string(error.what()).find(k.removed), std::string::npos) << error.what();
    }
  }
  MemoryFileSystem fs;
  Put(fs, TwoDisks());
  // A file that is there but empty is told apart from a missing one: the error is a read past the
  // end, and it still names the file.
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
  // Raises the last number so that disk 4 lies within the index. It is then refused because the
  // header it points at belongs to disk 3, not because its number is too high.
  data.settings.lastDiskNumber = 4;
  data.pointers.Set(4, data.pointers.firstRecord(3), data.pointers.lastRecord(3));
  MemoryFileSystem fs;
  Put(fs, data);
  CatalogueSnapshot c = ReadCatalogue(fs);
  std::optional<Disk> alone = DiskOf(c, 1);
  ASSERT_TRUE(alone);
  // With no comment records there is nothing to read, so the comment is empty rather than 64 bytes
  // of shading.
  EXPECT_EQ(alone->comment, "");
  EXPECT_TRUE(alone->files.empty());
  ASSERT_TRUE(DiskOf(c, 2));
  // The widened range also covers disk 3's header, comment and file, and none of them may be
  // counted as files of disk 2.
  EXPECT_EQ(DiskOf(c, 2)->files.size(), 2u);
  EXPECT_FALSE(DiskOf(c, 4));
}

// Declared ahead because the next test uses it before its definition.
void ExpectViewsAgreeWithValues(const CatalogueSnapshot& c, const std::string& what);

// A record with a blank name inside a block is no file, and the files after
// it are the disk's as much as those before (the review counts them so);
// only the search's scan stops there.
TEST(CatalogueSnapshot, ARecordWithABlankNameIsPassedOver) {
  CatalogueData data;
  data.AddDisk({.number = 1, .volume = "V", .files = {{"A", "TXT"}, {"", ""}, {"B", "TXT"}}});
  data.AddDisk({.number = 2, .volume = "W", .files = {{"", ""}, {"C", "COM"}, {"", ""}}});
  MemoryFileSystem fs;
  Put(fs, data);
  CatalogueSnapshot c = ReadCatalogue(fs);
  std::optional<Disk> one = DiskOf(c, 1);
  ASSERT_EQ(one->files.size(), 2u);
  EXPECT_EQ(one->files[0].name, "A       ");
  EXPECT_EQ(one->files[1].name, "B       ");
  // Disk 1 has its header at 1, comment at 2 and 3, A at 4, the blank name at 5 and B at 6. The
  // blank record is skipped but keeps its place, so a file's record number cannot be worked out
  // from its position in the list.
  EXPECT_EQ(one->files[1].record, 6);
  ASSERT_EQ(DiskOf(c, 2)->files.size(), 1u);
  // Disk 2 starts at record 7, so its files begin at 10. The blank at 10 and the one at 12 are
  // passed over, leaving C at 11.
  EXPECT_EQ(DiskOf(c, 2)->files[0].record, 11);
  ExpectViewsAgreeWithValues(c, "blank names inside blocks");
  EXPECT_TRUE(SearchCatalogue(c, SearchKind::FileName, PrepareSearchText(SearchKind::FileName, "B")).empty());
}


// The disks seen in place carry exactly the fields of the disks as values,
// on whole catalogues and on damaged ones.
void ExpectViewsAgreeWithValues(const CatalogueSnapshot& c, const std::string& what) {
  std::vector<Disk> values = DisksOf(c);
  std::vector<DiskView> views = DiskViewsOf(c);
  // Must stop here on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(views.size(), values.size()) << what;
  // Counted from the headers alone, and one by one: the same disks.
  EXPECT_EQ(DiskCountOf(c), static_cast<int>(values.size())) << what;
  std::vector<int> oneByOne;
  // Goes one below and one above the valid numbers, so 0 and kMaxDiskNumber + 1 are also shown to
  // give no disk.
  for (int n = 0; n <= kMaxDiskNumber + 1; ++n)
    if (DiskViewOf(c, n)) oneByOne.push_back(n);
  std::vector<int> numbers;
  for (const Disk& value : values) numbers.push_back(value.number);
  EXPECT_EQ(oneByOne, numbers) << what;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Disk& value = values[i];
    const DiskView& view = views[i];
    SCOPED_TRACE(what + ", disk " + std::to_string(value.number));
    EXPECT_EQ(view.number, value.number);
    EXPECT_EQ(view.firstRecord, value.firstRecord);
    EXPECT_EQ(view.lastRecord, value.lastRecord);
    EXPECT_EQ(view.volume, value.volume);
    EXPECT_EQ(view.freeBytes, value.freeBytes);
    EXPECT_EQ(view.comment, value.comment);
    // A view looked up by its number must list the same file records as the one that came with the
    // whole list.
    EXPECT_EQ(DiskViewOf(c, value.number)->fileRecords, view.fileRecords);
    // The fingerprints' text of the file names (side file, side store).
    EXPECT_EQ(FileNamesText(view), FileNamesText(value));
    ASSERT_EQ(static_cast<std::size_t>(view.FileCount()), value.files.size());
    for (int k = 0; k < view.FileCount(); ++k) {
      DiskFileView file = view.File(k);
      const DiskFileEntry& entry = value.files[static_cast<std::size_t>(k)];
      EXPECT_EQ(file.record, entry.record);
      EXPECT_EQ(file.name, entry.name);
      EXPECT_EQ(file.extension, entry.extension);
      EXPECT_EQ(file.description, entry.description);
    }
    std::size_t visited = 0;
    view.ForEachFile([&](const DiskFileView& file) {
      // Guards the index should the walk visit more files than there are values. The count still
      // goes up, so the check after the walk reports the surplus.
      if (visited < value.files.size()) {
        EXPECT_EQ(file.record, value.files[visited].record);
      }
      ++visited;
    });
    EXPECT_EQ(visited, value.files.size());
  }
}

TEST(CatalogueSnapshot, DisksSeenInPlaceAreTheDisksAsValues) {
  std::vector<std::pair<std::string, CatalogueData>> cases;
  cases.emplace_back("two disks", TwoDisks());
  {
    CatalogueData data;
    data.AddDisk({.number = 1, .volume = "ALONE", .headerOnly = true});
    data.AddDisk({.number = 2, .volume = "TWO", .files = {{"A", "TXT"}, {"B", "TXT"}}});
    data.AddDisk({.number = 3, .volume = "THREE", .files = {{"C", "TXT"}}});
    data.AddDisk({.number = 6, .volume = "SIX", .comment = "six", .files = {{"D", "TXT"}}});
    data.pointers.Set(2, data.pointers.firstRecord(2), data.pointers.lastRecord(3));
    data.pointers.Set(4, data.pointers.firstRecord(3), data.pointers.lastRecord(3));
    data.pointers.Set(5, data.pointers.lastRecord(3), data.pointers.firstRecord(3));  // reversed
    // The range ends after the header and the first of two comment records, so half the comment
    // and the file are cut off.
    data.pointers.Set(6, data.pointers.firstRecord(6), data.pointers.firstRecord(6) + 1);  // one comment record
    cases.emplace_back("ranges that overrun, point elsewhere, run backwards or stop short", data);
  }
  {
    CatalogueData data;
    data.AddDisk({.number = 1, .volume = "V", .files = {{"A", "TXT"}, {"", ""}, {"B", "TXT"}}});
    data.AddDisk({.number = 2, .volume = "NONE"});
    cases.emplace_back("a blank name inside, a disk without files", data);
  }
  {
    CatalogueData data;
    std::vector<test::DiskFile> many;
    // With the header and two comment records this makes a block of 133 records, 4256 bytes.
    for (int i = 0; i < 130; ++i) many.push_back({"F" + std::to_string(i), "DAT"});
    data.AddDisk({.number = 7, .volume = "LONG", .files = many});
    cases.emplace_back("a block longer than the buffer", data);
  }
  cases.emplace_back("a full catalogue", *test::FullCatalogue());
  for (const auto& [what, data] : cases) {
    MemoryFileSystem fs;
    Put(fs, data);
    // The snapshot is a temporary that lives until the call returns, which covers the views made
    // inside it.
    ExpectViewsAgreeWithValues(ReadCatalogue(fs), what);
  }
  // A record file cut inside a block: at the header, inside the comment,
  // inside the files, and in the middle of a record.
  CatalogueData data;
  data.settings.recordCapacity = 0;
  data.AddDisk({.number = 1, .volume = "FIRST", .files = {{"A", "TXT"}}});
  data.AddDisk({.number = 2, .volume = "CUT", .comment = "cut here", .files = {{"B", "TXT"}, {"C", "TXT"}}});
  const std::string records = data.RecordFileBytes();
  // Disk 1 fills records 1 to 4, so disk 2's header is record 5 and starts at byte 4 x 32 = 128.
  const std::size_t second = static_cast<std::size_t>(data.pointers.firstRecord(2) - 1) * kRecordSize;
  // Counted from disk 2's header, the cuts leave nothing of the block, the header, the header and
  // half the comment, the header and whole comment, one file as well, and lastly 12 bytes of the
  // second file. The pointers go on claiming the full block each time.
  for (std::size_t end : {second, second + 32, second + 64, second + 96, second + 128, second + 140}) {
    MemoryFileSystem fs;
    Put(fs, data);
    fs["RFILE.DAT"] = records.substr(0, end);
    ExpectViewsAgreeWithValues(ReadCatalogue(fs), "a record file of " + std::to_string(end) + " bytes");
  }
}


// What a stored field means, taken eight bytes at a time where it can be,
// against the rule byte by byte, for every field of up to 9 bytes of blanks,
// shading, padding and a letter, and for longer ones of each kind.
TEST(CatalogueSnapshot, TheMeantPartOfAFieldIsItsTextWithoutTheFill) {
  // The plain rule the fast one is held to. Blanks, shading and \xFF are dropped from the end, but
  // only blanks and \xFF from the start: shading before text is kept, so \xB0 followed by a and a
  // blank gives \xB0a. A field of nothing but fill comes out empty.
  auto byByte = [](std::string_view s) {
    auto fill = [](char c) { return c == ' ' || c == '\xB0' || c == '\xFF'; };
    std::size_t end = s.size();
    while (end > 0 && fill(s[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && (s[begin] == ' ' || s[begin] == '\xFF')) ++begin;
    return s.substr(begin, end - begin);
  };
  const char alphabet[] = {' ', '\xB0', '\xFF', 'a'};
  // Length 9 is one more than a step of eight bytes, so both a full step and a byte left over are
  // covered. Length 0 has one combination, the empty field.
  for (std::size_t length = 0; length <= 9; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= 4;
    std::string field(length, ' ');
    for (std::size_t n = 0; n < combinations; ++n) {
      // Reads n as a number in base 4, lowest digit first. For length 2 and n = 6 the digits are 2
      // and 1, which gives \xFF and then \xB0.
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= 4) field[i] = alphabet[rest % 4];
      ASSERT_EQ(MeantPart(field), byByte(field)) << field;
    }
  }
  // 17 and 64 bytes are the widths of a description and a comment. The last two fields put a byte
  // that is no fill right after, or at the end of, a group of eight: the first must keep all 17
  // bytes, the second its first eight.
  for (std::string field : {std::string(17, '\xB0'), "text" + std::string(13, '\xB0'), std::string(64, '\xFF'),
                            "  typed" + std::string(57, '\xFF'), std::string(20, ' '), "x" + std::string(63, ' '),
                            std::string(16, '\xB0') + "x", std::string("\xB0\xB0\xB0\xB0\xB0\xB0\xB0\x01") +
                            std::string(8, '\xB0')}) {
    EXPECT_EQ(MeantPart(field), byByte(field)) << field;
    EXPECT_EQ(MeantText(field), std::string(byByte(field)));
  }
}


// Keeps the files as they stand after every write, so that a reader can be
// run between any two writes of an update.
class RecordingFileSystem : public MemoryFileSystem {
 public:
  std::vector<std::map<std::string, std::string>> states;

  // Each change is made first and recorded after, so a state shows the files as a reader coming
  // just then would find them.
  void ReplaceWhole(const std::string& name, std::string_view bytes) override {
    MemoryFileSystem::ReplaceWhole(name, bytes);
    Record();
  }
  void Remove(const std::string& name) override {
    MemoryFileSystem::Remove(name);
    Record();
  }
  void Rename(const std::string& from, const std::string& to) override {
    MemoryFileSystem::Rename(from, to);
    Record();
  }
  // Wraps the handle so that writes at an offset are recorded as well as whole replacements.
  // Reads, Sync and Close pass straight through without a state. The wrapper holds a reference to
  // this file system, which must therefore outlive the handle.
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override {
    struct Recorded : RandomFile {
      Recorded(std::unique_ptr<RandomFile> inner, RecordingFileSystem& fs) : inner(std::move(inner)), fs(fs) {}
      std::uint64_t Size() override { return inner->Size(); }
      std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override { return inner->ReadAt(offset, out, n); }
      void WriteAt(std::uint64_t offset, std::string_view bytes) override {
        inner->WriteAt(offset, bytes);
        fs.Record();
      }
      void Sync() override { inner->Sync(); }
      void Close() override { inner->Close(); }
      std::unique_ptr<RandomFile> inner;
      RecordingFileSystem& fs;
    };
    return std::make_unique<Recorded>(MemoryFileSystem::OpenRandom(name), *this);
  }
  void Record() { states.push_back(files); }
};

// The disks as a reader sees them: number, range, volume, comment, files.
std::vector<std::string> Seen(const CatalogueSnapshot& c) {
  std::vector<std::string> seen;
  for (const Disk& d : DisksOf(c)) {
    // The text holds no record numbers, so a block that is moved with its contents unchanged
    // compares equal.
    std::string text = std::to_string(d.number) + ":" + d.volume + d.comment;
    for (const DiskFileEntry& f : d.files) text += "|" + f.name + f.extension + f.description;
    seen.push_back(text);
  }
  return seen;
}

// The files are copied into a fresh file system, so the reader gets any journal of that moment too
// and applies it as it would after a crash there.
std::vector<std::string> SeenIn(const std::map<std::string, std::string>& files) {
  MemoryFileSystem fs;
  fs.files = files;
  return Seen(ReadCatalogue(fs));
}

TEST(CatalogueSnapshot, AReaderBetweenAnyTwoWritesOfAnUpdateSeesItWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::function<void(CatalogueFiles&)> before;  // not watched
    std::function<void(CatalogueFiles&)> update;
  };
  const Case cases[] = {
      {"a disk added again", {}, [](CatalogueFiles& files) {
         NewDisk again{3, "AGAIN", "  4096", std::string(64, '\xB0'),
                       {"  3NEW     TXT" + std::string(18, '\xB0')}};
         StoreDiskNow(files, again);
       }},
      {"a delete", {}, [](CatalogueFiles& files) { DeleteDisk(files, 1); }},
      {"a compress", [](CatalogueFiles& files) { DeleteDisk(files, 3); },
       [](CatalogueFiles& files) { CompressCatalogue(files); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecordingFileSystem fs;
    Put(fs, TwoDisks());
    PlainFileSteps steps(fs, [] { return std::string("12-25-2026"); });
    std::vector<std::string> before;
    {
      WritableCatalogue open(steps);
      if (k.before) k.before(open.files());
      // Taken after the preparing step, then the recorded states are cleared, so writes made by
      // the opening or the preparation are not judged against this update.
      before = Seen(ReadCatalogue(fs));
      fs.states.clear();
      k.update(open.files());
      // Closed while states are still being recorded, so the writes of the closing are watched
      // too.
      open.Close();
    }
    const std::vector<std::string> after = Seen(ReadCatalogue(fs));
    // Without recorded states the loop below would pass without checking anything.
    ASSERT_GT(fs.states.size(), 2u);
    for (std::size_t i = 0; i < fs.states.size(); ++i) {
      std::vector<std::string> seen = SeenIn(fs.states[i]);
      EXPECT_TRUE(seen == before || seen == after) << "after write " << i + 1 << " a reader saw half an update";
    }
    // The compress moves records but keeps the disks as they are.
    if (k.before) EXPECT_EQ(before.size(), after.size());
    else EXPECT_NE(before, after);
  }
}

}  // namespace
}  // namespace korv
