// The data files: exact written forms, lenient reading, records, and the
// catalogue files' all-or-nothing updates.
#include "store/catalogue_files.h"

#include "console/console.h"

#include <gtest/gtest.h>

#include "store/update_journal.h"
#include "platform/host/dos_error.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/virtual_machine.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The capacity, 4000, is the value whose written form differs between the two writers, so the
// tests of both forms can share this one record.
SettingsRecord SampleSettings() {
  SettingsRecord s;
  s.lastDateUsed = "05JAN89";
  s.readDrive = "A";
  s.lastDiskNumber = 12;
  s.printerCode = "MX-80";
  s.monitorCode = "CLR";
  s.usedRecords = 123;
  s.recordCapacity = 4000;
  s.driveSize = "5.25";
  return s;
}

// Both writers put a blank on either side of the used count, 123, and none around the disk number,
// 12. They differ in the seventh line alone: the catalogue writes 4000 bare, the preparer writes
// it between blanks.
TEST(SettingsFile, WrittenFormsOfEachWriter) {
  EXPECT_EQ(FormatSettings(SampleSettings(), SettingsWriter::Catalogue),
            "05JAN89\r\nA\r\n12\r\nMX-80\r\nCLR\r\n 123 \r\n4000\r\n5.25\r\n");
  EXPECT_EQ(FormatSettings(SampleSettings(), SettingsWriter::Preparer),
            "05JAN89\r\nA\r\n12\r\nMX-80\r\nCLR\r\n 123 \r\n 4000 \r\n5.25\r\n");
}

// Whichever program saved the file last, the other must be able to read it, so the blanks around
// the numbers may not reach the parsed values.
TEST(SettingsFile, ReadsWhatEitherWriterWrote) {
  for (auto writer : {SettingsWriter::Catalogue, SettingsWriter::Preparer}) {
    SettingsRecord s = ParseSettings(FormatSettings(SampleSettings(), writer));
    EXPECT_EQ(s.lastDateUsed, "05JAN89");
    EXPECT_EQ(s.readDrive, "A");
    EXPECT_EQ(s.lastDiskNumber, 12);
    EXPECT_EQ(s.printerCode, "MX-80");
    EXPECT_EQ(s.monitorCode, "CLR");
    EXPECT_EQ(s.usedRecords, 123);
    EXPECT_EQ(s.recordCapacity, 4000);
    EXPECT_EQ(s.driveSize, "5.25");
  }
}

TEST(SettingsFile, LenientReading) {
  // A case states four of the eight values; the other lines are there to fill the group, as a
  // short group is an error.
  struct Case { const char* what; std::string bytes; int lastDisk; int used; std::string drive; std::string printer; };
  // Quotes keep a leading blank that would otherwise be trimmed: " ANY" in quotes stays four
  // characters long, while ANY followed by a bare blank loses it. Sixteen lines are two groups,
  // and the later one gives 9, 10, B and MX-80. A disk number of 5000 comes down to kMaxDiskNumber
  // and a used count of -3 comes up to 0, neither being an error.
  const Case cases[] = {
      {"LF alone", "D\nB\n7\nDIABLO\nBW\n40\n7000\n3.5\n", 7, 40, "B", "DIABLO"},
      {"blanks around values", "  D  \n B \n  7  \nANY \nBW\n 40 \n7000\n3.5\n", 7, 40, "B", "ANY"},
      {"empty number line is 0", "D\nB\n\nANY\nBW\n\n7000\n3.5\n", 0, 0, "B", "ANY"},
      {"quoted text", "D\n\"B\"\n1\n\" ANY\"\nBW\n2\n7000\n3.5\n", 1, 2, "B", " ANY"},
      {"comma ends a text item", "D\nB,C\n1\nANY\nBW\n2\n7000\n3.5\n", 1, 2, "B", "ANY"},
      {"end-of-file mark", "D\r\nB\r\n3\r\nANY\r\nBW\r\n4\r\n7000\r\n3.5\r\n\x1a", 3, 4, "B", "ANY"},
      {"trailing empty lines", "D\r\nB\r\n3\r\nANY\r\nBW\r\n4\r\n7000\r\n3.5\r\n\r\n\r\n", 3, 4, "B", "ANY"},
      {"last group of eight wins", "D\nA\n1\nANY\nBW\n2\n7000\n3.5\nE\nB\n9\nMX-80\nCLR\n10\n4000\n5.25\n", 9, 10, "B", "MX-80"},
      {"numbers out of range kept in range", "D\nB\n5000\nANY\nBW\n-3\n99999\n3.5\n", kMaxDiskNumber, 0, "B", "ANY"},
  };
  for (const Case& c : cases) {
    SettingsRecord s = ParseSettings(c.bytes);
    EXPECT_EQ(s.lastDiskNumber, c.lastDisk) << c.what;
    EXPECT_EQ(s.usedRecords, c.used) << c.what;
    EXPECT_EQ(s.readDrive, c.drive) << c.what;
    EXPECT_EQ(s.printerCode, c.printer) << c.what;
  }
}

// The printer code starts as MX-80 in a new record, so it is emptied here on purpose: an empty
// line in the file has to replace the start value, not leave it standing.
TEST(SettingsFile, EmptyValuesRoundTrip) {
  SettingsRecord empty;
  empty.printerCode = "";
  SettingsRecord s = ParseSettings(FormatSettings(empty, SettingsWriter::Catalogue));
  EXPECT_EQ(s.printerCode, "");
  EXPECT_EQ(s.driveSize, "");
}

// No bytes at all means no group to read, which is not an error: the record comes back with the
// values it starts with.
TEST(SettingsFile, EmptyFileKeepsStartValues) {
  SettingsRecord s = ParseSettings("");
  EXPECT_EQ(s.printerCode, "MX-80");
  EXPECT_EQ(s.lastDiskNumber, 0);
  EXPECT_EQ(s.readDrive, "");
}

TEST(SettingsFile, EndingInsideAGroupIsReadPastEnd) {
  // The first text stops after three of eight lines. The second has one whole group and a ninth
  // line, which begins another group; the whole group before it does not excuse the broken one.
  for (std::string bytes : {std::string("D\nB\n7\n"), std::string("D\nA\n1\nANY\nBW\n2\n7000\n3.5\nE\n")}) {
    try {
      ParseSettings(bytes);
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), kReadPastEnd);
    }
  }
}

// The file has two lines for a disk, first record then last, and a disk's place in the file is its
// number. Disk 2 was not set but still needs its 0 and 0, or disk 3 would be read as disk 2. With
// a last disk of 0 the pair of disk 1 is written all the same.
TEST(PointerFile, WritesDisksOneToLastAndAlwaysDiskOne) {
  DiskPointerTable table;
  EXPECT_EQ(FormatPointers(table, 0), "0\r\n0\r\n");
  table.Set(1, 1, 5);
  table.Set(3, 9, 14);
  EXPECT_EQ(FormatPointers(table, 3), "1\r\n5\r\n0\r\n0\r\n9\r\n14\r\n");
}

TEST(PointerFile, EmptyFormIs999ZeroPairs) {
  std::string empty = FormatEmptyPointers();
  // A pair of zeros is "0", CR, LF twice over, 6 bytes, so the file is 5994 bytes long.
  EXPECT_EQ(empty.size(), 999u * 6);
  DiskPointerTable table;
  // Disk 5 is given records first, to show that a zero pair read from the file clears an entry
  // already in the table.
  table.Set(5, 1, 2);
  ParsePointers(empty, table);
  for (int disk = 0; disk <= 999; ++disk) EXPECT_FALSE(table.InIndex(disk)) << disk;
}

TEST(PointerFile, ReadsPairsLenientlyAndKeepsTheRest) {
  DiskPointerTable table;
  table.Set(4, 30, 40);
  // Six lines with mixed endings and stray blanks make three pairs: 1 to 5 for disk 1, 0 and 0 for
  // disk 2, 6 to 9 for disk 3. Reading does not clear the table first, so a caller who wants the
  // file's contents alone must pass a new table.
  ParsePointers(" 1 \n5\r\n0\n0\n6\n 9 \n", table);
  EXPECT_EQ(table.firstRecord(1), 1);
  EXPECT_EQ(table.lastRecord(1), 5);
  EXPECT_FALSE(table.InIndex(2));
  EXPECT_EQ(table.lastRecord(3), 9);
  EXPECT_EQ(table.firstRecord(4), 30);  // not reached by the file
}

TEST(PointerFile, MoreThanThousandPairsAndBrokenPairs) {
  std::string bytes;
  // Each disk points at the record of its own number, so a pair stored one place off would show.
  // The table ends at disk 1000; the five pairs after it are read without error and not kept.
  for (int disk = 1; disk <= 1005; ++disk) bytes += std::to_string(disk) + "\r\n" + std::to_string(disk) + "\r\n";
  DiskPointerTable table;
  ParsePointers(bytes, table);
  EXPECT_EQ(table.firstRecord(1000), 1000);
  EXPECT_EQ(table.firstRecord(1001), 0);
  try {
    // Three numbers are one pair and a half. A last record missing after a real number is an
    // error, unlike an odd blank line at the end.
    ParsePointers("1\r\n5\r\n7\r\n", table);
    ADD_FAILURE() << "no error for a broken pair";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), kReadPastEnd);
  }
}

// The pairs a reading counts are those PointerPairsIn counts in the same
// bytes: blank lines after the last pair, an end-of-file mark and pairs
// beyond disk 1000 as it has them.
TEST(PointerFile, ReadingCountsThePairsAsPointerPairsIn) {
  std::string many;
  for (int disk = 1; disk <= 1003; ++disk) many += "1\r\n2\r\n";
  // The end-of-file mark is written as a literal of its own because a hex escape takes in every
  // hex digit after it: joined to the 7, it would be read as one longer escape.
  for (const std::string& bytes : {std::string(), std::string("\r\n\r\n"), std::string("1\r\n5\r\n"),
                                   std::string("1\n5\n\n\n\n"), std::string("1\r\n5\r\n\x1a" "7\r\n"),
                                   std::string("1\r\n5\r\n \r\n"), FormatEmptyPointers(), many}) {
    // The longest text is over 6000 bytes, so a failure shows just its start.
    SCOPED_TRACE(bytes.substr(0, 20));
    DiskPointerTable table;
    EXPECT_EQ(ParsePointers(bytes, table), PointerPairsIn(bytes));
  }
  DiskPointerTable table;
  // The loop above proves only that the two counts agree; these are fixed numbers. All 1003 pairs
  // count, though the table has room for 1000 disks.
  EXPECT_EQ(ParsePointers(many, table), 1003);
  EXPECT_EQ(ParsePointers("1\n5\n\n\n\n", table), 2);  // two of the blank lines make a pair, the odd one is dropped
}

// Setting a disk outside 1 to 1000 is ignored and asking for one gives 0, both without an
// exception, so callers can pass a disk number they have not checked.
TEST(PointerFileTable, OutsideTheTable) {
  DiskPointerTable table;
  table.Set(0, 1, 2);
  table.Set(1001, 1, 2);
  table.Set(-1, 1, 2);
  EXPECT_EQ(table.firstRecord(0), 0);
  EXPECT_EQ(table.firstRecord(1001), 0);
  EXPECT_EQ(table.lastRecord(-1), 0);
}

// The text is three characters wide, filled with blanks on the left. A fourth digit does not widen
// it: 1000 becomes "000", which keeps the record's later fields in their places.
TEST(CatalogueRecord, DiskNumberText) {
  struct Case { int disk; const char* text; };
  for (Case c : {Case{5, "  5"}, Case{7, "  7"}, Case{42, " 42"}, Case{123, "123"}, Case{999, "999"}, Case{1000, "000"}}) {
    EXPECT_EQ(DiskNumberText(c.disk), c.text) << c.disk;
  }
}

// The widths are 3, 8, 4 and 17, together the 32 bytes of a record. Longer values are cut on the
// right without an error, so "12345" becomes "123". Reading back a short text fills it up with
// blanks, and the fields keep that padding instead of being trimmed.
TEST(CatalogueRecord, FieldsArePaddedOrCut) {
  CatalogueRecord r{"  7", "COMMAND", ".COM", "Command processor"};
  EXPECT_EQ(r.Text(), "  7COMMAND .COMCommand processor");
  CatalogueRecord longer{"12345", "TOOLONGNAME", ".EXTRA", "a description that goes on"};
  EXPECT_EQ(longer.Text(), "123TOOLONGN.EXTa description tha");
  CatalogueRecord back = CatalogueRecord::FromText("  7AB");
  EXPECT_EQ(back.diskNumber, "  7");
  EXPECT_EQ(back.fileName, "AB      ");
  EXPECT_EQ(back.description, Blanks(17));
}

// Entries are numbered from 1, so index 0 is as much out of range as 121. Clearing empties the
// entries but leaves all 120 usable.
TEST(CatalogueRecord, BufferHoldsEntriesOneTo120) {
  RecordBuffer buffer;
  buffer[1] = "first";
  buffer[120] = "last";
  EXPECT_EQ(buffer[1], "first");
  EXPECT_THROW(buffer[0], std::out_of_range);
  EXPECT_THROW(buffer[121], std::out_of_range);
  buffer.Clear();
  EXPECT_EQ(buffer[120], "");
}

// The catalogue files on an in-memory file system.
struct CatalogueFilesInMemory : ::testing::Test {
  // Declared before the machine, and so destroyed after it: the file system the machine owns works
  // on this memory, and the tests look into it directly to see what has reached the disk.
  MemoryFileSystem memory;
  VirtualMachine vm;
  Console console{vm};
  void SetUp() override { vm.SetFileSystem(std::make_unique<FaultInjectingFileSystem>(memory)); }
  // Records are numbered from 1, so record 3 starts at byte 64.
  std::string Record(const std::string& file, int n) { return file.substr(static_cast<std::size_t>(n - 1) * 32, 32); }
};

// The settings come in the preparer's form and go out in the catalogue's, with 4000 losing its
// blanks. Saving also puts the machine's date, 07MAR90, in place of the one loaded.
TEST_F(CatalogueFilesInMemory, LoadsAndSaves) {
  memory["FIUSE.DAT"] = FormatSettings(SampleSettings(), SettingsWriter::Preparer);
  memory["DSKPRT.DAT"] = "1\r\n5\r\n0\r\n0\r\n";
  CatalogueFiles files(console);
  files.LoadSettings();
  files.LoadDiskPointers();
  EXPECT_EQ(files.settings.recordCapacity, 4000);
  EXPECT_EQ(files.pointers.lastRecord(1), 5);
  files.settings.lastDiskNumber = 2;
  vm.SetDate(1990, 3, 7);
  files.SaveSettingsAndPointers();
  EXPECT_EQ(memory["FIUSE.DAT"], "07MAR90\r\nA\r\n2\r\nMX-80\r\nCLR\r\n 123 \r\n4000\r\n5.25\r\n");
  EXPECT_EQ(memory["DSKPRT.DAT"], "1\r\n5\r\n0\r\n0\r\n");
}

TEST(CatalogueFilesSave, SameBytesAreNotWrittenTwice) {
  MemoryFileSystem memory;
  VirtualMachine vm;
  auto counting = std::make_unique<FaultInjectingFileSystem>(memory);
  // The machine takes ownership in the next line; this plain pointer stays usable for reading the
  // count as long as the machine keeps that file system.
  FaultInjectingFileSystem* fs = counting.get();
  vm.SetFileSystem(std::move(counting));
  Console console(vm);
  CatalogueFiles files(console);
  files.SaveSettingsAndPointers();
  // One write for the settings and one for the pointers.
  EXPECT_EQ(fs->writes(), 2);
  files.SaveSettingsAndPointers();
  EXPECT_EQ(fs->writes(), 2) << "nothing changed";
  files.pointers.Set(1, 1, 3);
  files.BeginUpdate();
  files.SaveSettingsAndPointers();
  files.CommitUpdate();
  EXPECT_EQ(memory["DSKPRT.DAT"], "1\r\n3\r\n");
  // A commit makes writes of its own, so the count is taken afresh here and not assumed.
  long afterUpdate = fs->writes();
  files.SaveSettingsAndPointers();
  EXPECT_EQ(fs->writes(), afterUpdate) << "the update's bytes count as written";
  vm.SetDate(1990, 1, 1);
  files.SaveSettingsAndPointers();
  EXPECT_EQ(fs->writes(), afterUpdate + 1) << "a new date: the settings only";
}

// False means there are no records to work with, not that opening failed: the missing file has
// been created, with no bytes in it.
TEST_F(CatalogueFilesInMemory, RecordFileOpenedEmptyIsNotInitialised) {
  CatalogueFiles files(console);
  EXPECT_FALSE(files.OpenRecordFile());
  EXPECT_TRUE(memory.Has("RFILE.DAT"));
  EXPECT_EQ(memory["RFILE.DAT"], "");
}

// Room made in memory for the record file before it is loaded changes
// nothing of what is loaded: the file may have grown or shrunk meanwhile,
// and without a file nothing is made.
TEST(CatalogueFilesRecordMemory, PreparedRoomLoadsWhatTheFileHoldsThen) {
  // Room is prepared for 20 records; the file then stays at 20, grows to 41, shrinks to 3 or is
  // emptied.
  for (std::size_t records : {20u, 41u, 3u, 0u}) {
    SCOPED_TRACE(records);
    VirtualMachine vm;
    Console console(vm);
    vm.WriteFile("RFILE.DAT", std::string(32 * 20, 'a'));
    CatalogueFiles files(console);
    files.PrepareRecordMemory();
    std::string now;
    // Capital letters, changing from record to record, stand out against the small 'a' of the
    // earlier file, so stale bytes or a record read from the wrong place would fail the
    // comparison.
    for (std::size_t r = 0; r < records; ++r) now += std::string(32, static_cast<char>('A' + r % 26));
    vm.WriteFile("RFILE.DAT", now);
    EXPECT_EQ(files.OpenRecordFile(), records > 0);
    EXPECT_EQ(files.RecordCount(), static_cast<int>(records));
    for (std::size_t r = 1; r <= records; ++r) EXPECT_EQ(files.RecordView(static_cast<int>(r)), now.substr((r - 1) * 32, 32));
  }
  VirtualMachine vm;
  Console console(vm);
  CatalogueFiles files(console);
  files.PrepareRecordMemory();
  // Preparing room must not create the file, as opening it would.
  EXPECT_FALSE(vm.HasFile("RFILE.DAT"));
}

TEST_F(CatalogueFilesInMemory, ReadsWritesAndBlanksRecords) {
  memory["RFILE.DAT"] = std::string(32 * 20, ' ');
  CatalogueFiles files(console);
  ASSERT_TRUE(files.OpenRecordFile());
  EXPECT_EQ(files.RecordCount(), 20);
  // With no update begun, a record goes to the file at once.
  files.WriteRecord(3, {"  1", "A", ".TXT", "x"});
  EXPECT_EQ(files.RecordView(3), "  1A       .TXTx                ");
  EXPECT_EQ(Record(memory["RFILE.DAT"], 3), files.RecordView(3));
  // Numbers below 1 or past the last record read as a blank record, not as an error.
  EXPECT_EQ(files.RecordView(0), Blanks(32));
  EXPECT_EQ(files.RecordView(500), Blanks(32));

  files.WriteRecordText(10, std::string(32, 'x'));
  // A range whose end lies before its start is empty and blanks nothing; 10 to 10 is the one
  // record.
  files.BlankRecordRange(10, 9);
  EXPECT_EQ(files.RecordView(10), std::string(32, 'x'));
  files.BlankRecordRange(10, 10);
  EXPECT_EQ(Record(memory["RFILE.DAT"], 10), Blanks(32));
}

TEST_F(CatalogueFilesInMemory, WritingPastTheEndFillsWithBlankRecords) {
  memory["RFILE.DAT"] = std::string(32 * 2, ' ');
  CatalogueFiles files(console);
  files.OpenRecordFile();
  // The file ends at record 2, so records 3 and 4 must be filled in before record 5 can stand at
  // byte 128. They get blanks, the form of an empty record, and the count rises to 5.
  files.WriteRecordText(5, std::string(32, 'z'));
  EXPECT_EQ(memory["RFILE.DAT"], std::string(32 * 4, ' ') + std::string(32, 'z'));
  EXPECT_EQ(files.RecordCount(), 5);
}

// Between beginning and committing, reads through the object see the new bytes while the files
// keep the old ones. That holds for the records and for the text files alike.
TEST_F(CatalogueFilesInMemory, UpdateIsSeenAtOnceAndWrittenAtCommit) {
  memory["RFILE.DAT"] = std::string(32 * 10, ' ');
  CatalogueFiles files(console);
  files.OpenRecordFile();
  files.BeginUpdate();
  files.WriteRecordText(2, std::string(32, 'a'));
  files.settings.lastDiskNumber = 1;
  files.SaveSettingsAndPointers();
  EXPECT_EQ(files.RecordView(2), std::string(32, 'a'));
  EXPECT_EQ(Record(memory["RFILE.DAT"], 2), Blanks(32));
  EXPECT_FALSE(memory.Has("FIUSE.DAT"));
  files.CommitUpdate();
  EXPECT_EQ(Record(memory["RFILE.DAT"], 2), std::string(32, 'a'));
  EXPECT_TRUE(memory.Has("FIUSE.DAT"));
  // The journal file is kept for the next commit, emptied: nothing in it
  // would be carried out again.
  EXPECT_FALSE(memory.Has(JournalName("")) && DecodeJournal(memory[JournalName("")]));
}

// Both kinds of change are pending here, a single record and a whole new file. Abandoning has to
// drop both and bring the view in memory back to the ten blank records on disk.
TEST_F(CatalogueFilesInMemory, AbandonedUpdateWritesNothing) {
  memory["RFILE.DAT"] = std::string(32 * 10, ' ');
  CatalogueFiles files(console);
  files.OpenRecordFile();
  files.BeginUpdate();
  files.WriteRecordText(2, std::string(32, 'a'));
  files.ReplaceRecordFile(std::string(32, 'n'));
  files.AbandonUpdate();
  EXPECT_EQ(files.RecordView(2), Blanks(32));
  EXPECT_EQ(memory["RFILE.DAT"], std::string(32 * 10, ' '));
  EXPECT_FALSE(memory.Has("RFILE.NEW"));
}

TEST_F(CatalogueFilesInMemory, ReplacedRecordFileTakesThePlaceOfTheOld) {
  memory["RFILE.DAT"] = std::string(32 * 10, 'o');
  CatalogueFiles files(console);
  files.OpenRecordFile();
  files.BeginUpdate();
  files.ReplaceRecordFile(std::string(32 * 3, 'n'));
  // The new length counts at once, before the commit, so later steps of the same update work on
  // the replacement.
  EXPECT_EQ(files.RecordCount(), 3);
  files.SaveSettingsAndPointers();
  files.CommitUpdate();
  EXPECT_EQ(memory["RFILE.DAT"], std::string(32 * 3, 'n'));
  EXPECT_FALSE(memory.Has("RFILE.NEW"));
  files.WriteRecordText(1, std::string(32, 'w'));  // the reopened file
  EXPECT_EQ(memory["RFILE.DAT"], std::string(32, 'w') + std::string(64, 'n'));
}

// One update of records, a replaced file and both text files, cut by a
// power cut after each of its writes in turn: the next run finds the files
// wholly old or wholly new.
TEST(CatalogueFilesUpdateCrash, EveryCutLeavesOldOrNew) {
  const std::string oldRecords = std::string(32 * 6, 'o');
  const std::string oldSettings = FormatSettings(SampleSettings(), SettingsWriter::Catalogue);
  // How many outcomes the latest cut can have. Each run sets it, and the loop over the states
  // below reads it again on every turn.
  int states = 1;
  // Runs the update on the given memory and returns the number of writes made. A cutAfter of 0
  // lets it run to its end.
  auto runUpdate = [&](MemoryFileSystem& memory, long cutAfter, bool replace, int state = 0) -> long {
    VirtualMachine vm;
    auto fault = std::make_unique<FaultInjectingFileSystem>(memory);
    FaultInjectingFileSystem* counter = fault.get();
    vm.SetFileSystem(std::move(fault));
    Console console(vm);
    CatalogueFiles files(console);
    files.OpenRecordFile();
    files.settings = SampleSettings();
    counter->CutAfter(cutAfter);
    counter->LoseUnflushed(state);
    try {
      files.BeginUpdate();
      // Replacing comes first, so the two records are written into the new file. Its four records
      // become n, a, n, n and then b as a fifth; without the replacement the six old ones become
      // o, a, o, o, b, o.
      if (replace) files.ReplaceRecordFile(std::string(32 * 4, 'n'));
      files.WriteRecordText(2, std::string(32, 'a'));
      files.WriteRecordText(5, std::string(32, 'b'));
      files.settings.lastDiskNumber = 77;
      files.SaveSettingsAndPointers();
      files.CommitUpdate();
    } catch (const PowerCut&) {
    }
    states = counter->crashStates();
    return counter->writes();
  };
  for (bool replace : {false, true}) {
    MemoryFileSystem counting;
    counting["RFILE.DAT"] = oldRecords;
    counting["FIUSE.DAT"] = oldSettings;
    // The uncut run gives the number of writes to cut after and the bytes that count as new.
    long total = runUpdate(counting, 0, replace);
    const std::string newRecords = counting["RFILE.DAT"];
    const std::string newSettings = counting["FIUSE.DAT"];
    ASSERT_NE(newRecords, oldRecords);
    ASSERT_GT(total, 2);
    for (long cut = 1; cut <= total; ++cut) {
      for (int state = 0; state < states; ++state) {
        MemoryFileSystem memory;
        memory["RFILE.DAT"] = oldRecords;
        memory["FIUSE.DAT"] = oldSettings;
        runUpdate(memory, cut, replace, state);
        // A new machine and new objects over the same memory act as the next start of the program:
        // nothing survives but what the files hold.
        VirtualMachine vm;
        vm.SetFileSystem(std::make_unique<FaultInjectingFileSystem>(memory));
        Console console(vm);
        CatalogueFiles files(console);
        // Recovery has to come before the files are opened or loaded, so that what is read is
        // already wholly old or wholly new.
        files.RecoverInterruptedUpdate();
        files.OpenRecordFile();
        files.LoadSettings();
        // Both files must be of the same age: new records beside old settings would match neither
        // test.
        bool isOld = memory["RFILE.DAT"] == oldRecords && memory["FIUSE.DAT"] == oldSettings;
        bool isNew = memory["RFILE.DAT"] == newRecords && memory["FIUSE.DAT"] == newSettings;
        EXPECT_TRUE(isOld || isNew) << "replace " << replace << " cut after write " << cut << " of " << total
                                    << " crash state " << state;
        EXPECT_FALSE(memory.Has(JournalName(""))) << cut;
        EXPECT_FALSE(memory.Has("RFILE.NEW")) << cut;
      }
      // The next cut may have fewer outcomes, so it starts again from one and its first run sets
      // the real number.
      states = 1;
    }
  }
}

// A file system whose writes fail a number of times, as a full or
// write-protected disk would, for the trap's retry and abandon.
struct FailingWrites : FaultInjectingFileSystem {
  using FaultInjectingFileSystem::FaultInjectingFileSystem;
  // One count shared by the three ways of writing, so a test need not know which of them a step
  // uses.
  int failures = 0;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override {
    // The error comes before the base class is called, so a failed write leaves the bytes in
    // memory as they were.
    if (failures > 0) {
      --failures;
      throw DosError(kDiskFull, name);
    }
    FaultInjectingFileSystem::ReplaceWhole(name, bytes);
  }
  void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override {
    if (failures > 0) {
      --failures;
      throw DosError(kDiskFull, name);
    }
    FaultInjectingFileSystem::OverwriteInPlace(name, bytes, flush);
  }
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override {
    if (failures > 0) {
      --failures;
      throw DosError(kDiskFull, name);
    }
    FaultInjectingFileSystem::OverwriteKeepingLength(name, bytes, flush);
  }
};

struct AbandoningTrap : ErrorTrap {
  int calls = 0;
  // Counted from 1: the default gives up at the first error.
  int abandonAt = 1;
  // Returning asks for the failed step to be tried again; throwing leaves it. An int is thrown so
  // that a test can tell giving up from the DosError itself.
  void Handle(const DosError&) override {
    if (++calls == abandonAt) throw 42;  // the user's A
  }
};

TEST(CatalogueFilesTrap, CommitAbandonedHalfWayIsFinishedByTheNextStep) {
  MemoryFileSystem memory;
  memory["RFILE.DAT"] = std::string(32 * 4, ' ');
  VirtualMachine vm;
  auto failing = std::make_unique<FailingWrites>(memory);
  FailingWrites* fs = failing.get();
  vm.SetFileSystem(std::move(failing));
  Console console(vm);
  AbandoningTrap trap;
  console.InstallTrap(&trap);
  CatalogueFiles files(console);
  files.OpenRecordFile();
  files.BeginUpdate();
  files.WriteRecordText(1, std::string(32, 'a'));
  files.SaveSettingsAndPointers();
  // Set after the update has been built up, so the failure falls on the first write of the commit.
  fs->failures = 1;
  EXPECT_THROW(files.CommitUpdate(), int);
  EXPECT_EQ(files.RecordView(1), std::string(32, 'a'));  // the update stands in memory
  EXPECT_FALSE(memory.Has("FIUSE.DAT"));
  files.LoadSettings();  // the next file step carries it out first
  EXPECT_TRUE(memory.Has("FIUSE.DAT"));
  EXPECT_EQ(memory["RFILE.DAT"].substr(0, 32), std::string(32, 'a'));
  EXPECT_FALSE(memory.Has(JournalName("")) && DecodeJournal(memory[JournalName("")]));
}

TEST(CatalogueFilesTrap, FailedStepIsRetriedFromItsStart) {
  MemoryFileSystem memory;
  VirtualMachine vm;
  auto failing = std::make_unique<FailingWrites>(memory);
  failing->failures = 2;
  vm.SetFileSystem(std::move(failing));
  Console console(vm);
  AbandoningTrap trap;
  // Two failures never reach 99, so the trap returns both times and the step runs a third time,
  // which succeeds. Two calls and both files present show that nothing was skipped.
  trap.abandonAt = 99;
  console.InstallTrap(&trap);
  CatalogueFiles files(console);
  files.SaveSettingsAndPointers();
  EXPECT_EQ(trap.calls, 2);
  EXPECT_TRUE(memory.Has("FIUSE.DAT"));
  EXPECT_TRUE(memory.Has("DSKPRT.DAT"));
}

}  // namespace
}  // namespace korv
