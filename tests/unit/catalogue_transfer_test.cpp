// A catalogue moved into another place: the update holds only the records
// that change and the two text files in the catalogue program's form, and
// carried out it leaves exactly the target files and no journal.
#include "index/catalogue_transfer.h"

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

// Settings shared by the first two tests. The MX-80 line expected in FIUSE.DAT is not set here, so
// it does not come from this function.
SettingsRecord TwoDiskSettings() {
  SettingsRecord s;
  s.lastDateUsed = "27SEP88";
  s.readDrive = "A";
  s.lastDiskNumber = 2;
  s.monitorCode = "BW";
  s.usedRecords = 4;
  s.recordCapacity = 5;
  s.driveSize = "5.25";
  return s;
}

// One whole 32-byte record of a single character, so a record file is built by joining them and
// Record(' ') is a blank one.
std::string Record(char c) { return std::string(32, c); }

TEST(CatalogueTransfer, UpdateHoldsOnlyTheChangedRecords) {
  const std::string present = Record(' ') + Record('B') + Record(' ');
  // Record 1 differs and 2 and 3 are equal. Record 4 is blank but has no counterpart in the
  // present file, so it must still be in the update.
  const std::string target = Record('A') + Record('B') + Record(' ') + Record(' ');
  DiskPointerTable pointers;
  pointers.Set(1, 1, 1);
  pointers.Set(2, 2, 2);
  UpdateJournal update = RewriteUpdate(present, target, pointers, TwoDiskSettings());
  ASSERT_EQ(update.records.size(), 2u);
  EXPECT_EQ(update.records[0].record, 1);
  EXPECT_EQ(update.records[0].bytes, Record('A'));
  EXPECT_EQ(update.records[1].record, 4);  // past the present file's end
  ASSERT_EQ(update.files.size(), 2u);
  EXPECT_EQ(update.files[0].name, "DSKPRT.DAT");
  // Each disk takes two lines, its first and then its last record.
  EXPECT_EQ(update.files[0].bytes, "1\r\n1\r\n2\r\n2\r\n");
  EXPECT_EQ(update.files[1].name, "FIUSE.DAT");
  // The comparison is byte for byte: the used count has a space on either side, the capacity has
  // none.
  EXPECT_EQ(update.files[1].bytes, "27SEP88\r\nA\r\n2\r\nMX-80\r\nBW\r\n 4 \r\n5\r\n5.25\r\n");
}

TEST(CatalogueTransfer, CarriedOutTheFilesAreTheTargetAndTheJournalGoes) {
  MemoryFileSystem fs;
  fs["B:RFILE.DAT"] = Record(' ') + Record(' ') + Record(' ');
  fs["B:FIUSE.DAT"] = "old";
  const std::string target = Record('A') + Record(' ') + Record('C');
  DiskPointerTable pointers;
  pointers.Set(1, 1, 3);
  SettingsRecord settings = TwoDiskSettings();
  // Only disk 1 has pointers here, and one pair of lines is expected in DSKPRT.DAT.
  settings.lastDiskNumber = 1;
  UpdateJournal update = RewriteUpdate(fs["B:RFILE.DAT"], target, pointers, settings);
  std::vector<std::string> steps;
  // The name is noted before the work runs. Without the call to fn nothing would reach the files.
  NamedStep step = [&](const std::string& action, const std::function<void()>& fn) {
    steps.push_back(action);
    fn();
  };
  WriteRewriteJournal(fs, "B:", update, step);
  // Checked between the two calls, because carrying out the update ends by removing the journal.
  EXPECT_TRUE(fs.Has(JournalName("B:")));
  CarryOutRewrite(fs, "B:", update, step);
  EXPECT_EQ(fs["B:RFILE.DAT"], target);
  EXPECT_EQ(fs["B:DSKPRT.DAT"], "1\r\n3\r\n");
  EXPECT_EQ(fs["B:FIUSE.DAT"], update.files[1].bytes);
  EXPECT_FALSE(fs.Has(JournalName("B:")));
  // Records 1 and 3 are not neighbours: two writes.
  EXPECT_EQ(steps, (std::vector<std::string>{"writing " + JournalName("B:"), "opening B:RFILE.DAT",
                                             "writing B:RFILE.DAT", "writing B:RFILE.DAT", "closing B:RFILE.DAT",
                                             "writing B:DSKPRT.DAT", "writing B:FIUSE.DAT",
                                             "removing " + JournalName("B:")}));
}

TEST(CatalogueTransfer, RoomCountsAllocationUnits) {
  UpdateJournal update;
  update.files.push_back({"FIUSE.DAT", "x"});
  // Rounds up to whole units of 4096: 1 byte takes 4096, 4097 bytes take 8192.
  const std::uint64_t journal = (EncodeJournal(update).size() + 4095) / 4096 * 4096;
  // The extra unit is the one-byte FIUSE.DAT; a record file staying at 4096 adds nothing.
  EXPECT_EQ(RewriteRoomNeeded(update, 4096, 4096), journal + 4096);
  // Growing from 4096 to 4097 bytes starts a second unit.
  EXPECT_EQ(RewriteRoomNeeded(update, 4096, 4097), journal + 4096 + 4096);
  // Shrinking from 8192 to 100 bytes is not credited against the room needed.
  EXPECT_EQ(RewriteRoomNeeded(update, 8192, 100), journal + 4096);
}

TEST(CatalogueTransfer, SourceFilesReadAsTheyAre) {
  MemoryFileSystem fs;
  fs["A:DSKPRT.DAT"] = "5\r\n9\r\n";
  fs["A:RFILE.DAT"] = "abc";
  EXPECT_EQ(ReadPointerFile(fs, "A:").lastRecord(1), 9);
  // Three bytes are less than one record, yet they come back without padding or an error.
  EXPECT_EQ(ReadRecordFile(fs, "A:"), "abc");
  // A missing pointer file must raise an error, not read as an empty table.
  fs.Remove("A:DSKPRT.DAT");
  EXPECT_THROW(ReadPointerFile(fs, "A:"), DosError);
}

}  // namespace
}  // namespace korv
