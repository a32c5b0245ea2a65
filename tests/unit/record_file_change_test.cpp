// The change of a record file put into a journal (only the records that
// differ, runs of them as one write, blank runs, a cut) and its carrying
// out, in memory and in the file: both give exactly the new file, and a
// compress through the journal leaves exactly the file the compaction made.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "store/catalogue_layout.h"
#include "store/file_steps.h"
#include "store/update_journal.h"
#include "index/compress.h"
#include "index/open_catalogue.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

// Records as letters: '.' a blank record, any other letter a record of it.
std::string Records(const std::string& letters) {
  std::string file;
  for (char letter : letters) file += std::string(kRecordSize, letter == '.' ? ' ' : letter);
  return file;
}

// The journal's change as text: "R2+3" (records 2 to 4 written), "B5+2"
// (records 5 and 6 blanked), "L96" (the file cut to 96 bytes).
std::string Pieces(const UpdateJournal& j) {
  std::string text;
  for (const auto& r : j.records) text += "R" + std::to_string(r.record) + "+" + std::to_string(r.bytes.size() / 32) + " ";
  for (const auto& b : j.blanks) text += "B" + std::to_string(b.first) + "+" + std::to_string(b.count) + " ";
  if (j.recordFileLength) text += "L" + std::to_string(*j.recordFileLength) + " ";
  return text;
}

// The change made in a file of the memory file system.
std::string WrittenToAFile(const std::string& now, const UpdateJournal& journal) {
  MemoryFileSystem fs;
  fs["RFILE.DAT"] = now;
  auto file = fs.OpenRandom("RFILE.DAT");
  WriteRecordChanges(*file, journal);
  file->Close();
  return fs["RFILE.DAT"];
}

void ExpectTurnsInto(const std::string& now, const std::string& after, const std::string& what) {
  UpdateJournal journal;
  AddRecordFileChange(journal, now, after);
  std::string inMemory = now;
  ApplyRecordChanges(journal, inMemory);
  EXPECT_EQ(inMemory, after) << what << ": " << Pieces(journal);
  EXPECT_EQ(WrittenToAFile(now, journal), after) << what << ": " << Pieces(journal);
  std::optional<UpdateJournal> read = DecodeJournal(EncodeJournal(journal));
  ASSERT_TRUE(read) << what;
  EXPECT_EQ(Pieces(*read), Pieces(journal)) << what;
}

TEST(RecordFileChange, OnlyTheRecordsThatDifferAreWritten) {
  struct Case {
    const char* name;
    std::string now, after;
    std::string pieces;
  };
  const std::string tail = "xyz";  // a piece of a record at the end of a damaged file
  const Case cases[] = {
      {"nothing changes", Records("ab.c"), Records("ab.c"), ""},
      {"one record", Records("abcd"), Records("abXd"), "R3+1 "},
      {"records moved up over a gap, the tail blanked", Records("ab..cd.."), Records("abcd...."), "R3+2 B5+2 "},
      {"a few unchanged records go along with a run", Records("aXXbcd"), Records("aYXbYd"), "R2+4 "},
      {"many unchanged records end a run", Records("abbbbbbc"), Records("Ybbbbbbd"), "R1+1 R8+1 "},
      {"blank records already blank go along with a blank run", Records("a.b.c.d"), Records("......."), "B1+7 "},
      {"a blank run ends at the last record it changes", Records("ab...."), Records("......"), "B1+2 "},
      {"records beyond the end", Records("ab"), Records("ab.c"), "R4+1 B3+1 "},
      {"an empty file", "", Records("a."), "R1+1 B2+1 "},
      {"a piece at the end cut off", Records("ab") + tail, Records("ba"), "R1+2 L64 "},
      {"a piece at the end written over", Records("ab") + tail, Records("abc"), "R3+1 "},
      {"a shorter file", Records("abcd"), Records("ab"), "L64 "},
  };
  for (const Case& c : cases) {
    UpdateJournal journal;
    AddRecordFileChange(journal, c.now, c.after);
    EXPECT_EQ(Pieces(journal), c.pieces) << c.name;
    ExpectTurnsInto(c.now, c.after, c.name);
  }
}

TEST(RecordFileChange, AnyFileTurnsIntoAnyOther) {
  std::mt19937 random(18);
  const std::string letters = "..abc";
  for (int round = 0; round < 400; ++round) {
    auto some = [&](int most) {
      std::string text(random() % (most + 1), '.');
      for (char& letter : text) letter = letters[random() % letters.size()];
      return Records(text);
    };
    std::string now = some(30);
    if (random() % 4 == 0) now += std::string(1 + random() % 31, 'p');
    ExpectTurnsInto(now, some(30), "round " + std::to_string(round));
  }
}

TEST(RecordFileChange, OnlyWholeRecordsMakeANewFile) {
  UpdateJournal journal;
  EXPECT_THROW(AddRecordFileChange(journal, Records("a"), Records("a") + "x"), std::logic_error);
}

// A compress through the journal leaves exactly the record file the
// compaction builds in memory, also for a file that ends in a piece of a
// record.
TEST(RecordFileChange, ACompressLeavesTheFileTheCompactionMade) {
  for (const std::string& tail : {std::string(), std::string("  9PIECE")}) {
    test::CatalogueData data;
    data.settings.recordCapacity = 60;
    for (int d = 1; d <= 6; ++d)
      data.AddDisk({.number = d, .volume = "DISK" + std::to_string(d), .files = {{"A", "TXT"}, {"B", "COM"}}});
    for (int d : {2, 3, 5}) {
      for (int n = data.pointers.firstRecord(d); n <= data.pointers.lastRecord(d); ++n)
        data.records[static_cast<std::size_t>(n - 1)] = kBlankRecord;
      data.pointers.Set(d, 0, 0);
    }
    const std::string before = data.RecordFileBytes() + tail;
    const std::string wholeRecords = before.substr(0, before.size() / kRecordSize * kRecordSize);
    const CompactedFile expected = CompactRecordFile(wholeRecords, data.settings.usedRecords, data.pointers);

    MemoryFileSystem fs;
    fs["FIUSE.DAT"] = data.SettingsBytes();
    fs["DSKPRT.DAT"] = data.PointerBytes();
    fs["RFILE.DAT"] = before;
    PlainFileSteps steps{fs, [] { return std::string("12-25-2026"); }};
    {
      WritableCatalogue open(steps);
      CompressCatalogue(open.files());
      EXPECT_EQ(open.files().RecordBytes().value_or(""), expected.bytes) << "in memory";
      open.Close();
    }
    EXPECT_EQ(fs["RFILE.DAT"], expected.bytes) << "tail \"" << tail << "\"";
    EXPECT_EQ(ParseSettings(fs["FIUSE.DAT"]).usedRecords, expected.usedRecords);
  }
}

}  // namespace
}  // namespace korv
