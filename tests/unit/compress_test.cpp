// The compaction of the record file and the rebuild of the pointer table,
// compared byte for byte on small record files.
#include "index/compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korv {
namespace {

const std::string kBlank(32, ' ');

std::string Fit32(std::string text) {
  text.resize(32, ' ');
  return text;
}

std::string Num(int disk) {
  std::string text = std::to_string(disk);
  return std::string(3 - text.size(), ' ') + text;
}

// A record file being put together as the add and delete flows leave it.
struct RecordFileBuilder {
  std::vector<std::string> records;
  DiskPointerTable pointers;
  int usedRecords = 0;

  // Appends disk d's block: header, two comment records, `files` file records.
  void AddDisk(int d, int files, std::string comment1 = std::string(32, '\xB0'),
               std::string comment2 = std::string(32, '\xB0')) {
    int first = static_cast<int>(records.size()) + 1;
    records.push_back(Fit32(Num(d) + "VOL" + std::to_string(d)));
    records.push_back(Fit32(comment1));
    records.push_back(Fit32(comment2));
    for (int f = 1; f <= files; ++f) records.push_back(Fit32(Num(d) + "F" + std::to_string(f) + ".TXT"));
    pointers.Set(d, first, static_cast<int>(records.size()));
    usedRecords = static_cast<int>(records.size());
  }
  void Delete(int d) {
    for (int r = pointers.firstRecord(d); r <= pointers.lastRecord(d); ++r) records[static_cast<std::size_t>(r - 1)] = kBlank;
    pointers.Set(d, 0, 0);
  }
  std::string Bytes(int capacity) const {
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    bytes.resize(static_cast<std::size_t>(capacity) * 32, ' ');
    return bytes;
  }
};

std::string Record(const std::string& file, int n) { return file.substr(static_cast<std::size_t>(n - 1) * 32, 32); }

struct Compressed {
  CompactedFile file;
  DiskPointerTable pointers;
};

Compressed Compress(const RecordFileBuilder& b, int capacity, int lastDiskNumber) {
  Compressed out;
  out.file = CompactRecordFile(b.Bytes(capacity), b.usedRecords, b.pointers);
  out.pointers = b.pointers;
  RebuildDiskPointers(out.file.bytes, out.file.usedRecords, out.file.blocks, lastDiskNumber, out.pointers);
  return out;
}

// The expected file: `kept` records in order, then blanks up to `capacity`.
std::string Expected(const std::vector<std::string>& kept, int capacity) {
  std::string bytes;
  for (const std::string& r : kept) bytes += r;
  bytes.resize(static_cast<std::size_t>(capacity) * 32, ' ');
  return bytes;
}

void ExpectRange(const DiskPointerTable& p, int disk, int first, int last) {
  EXPECT_EQ(p.firstRecord(disk), first) << "disk " << disk;
  EXPECT_EQ(p.lastRecord(disk), last) << "disk " << disk;
}

TEST(Compress, WithoutBlankRecordsEverythingStaysAndOneBlankFollows) {
  RecordFileBuilder b;
  b.AddDisk(1, 2);
  b.AddDisk(2, 0);
  Compressed c = Compress(b, 20, 2);
  EXPECT_EQ(c.file.bytes, b.Bytes(20));
  EXPECT_EQ(c.file.usedRecords, 9);  // 8 kept and the blank record after them
  ExpectRange(c.pointers, 1, 1, 5);
  ExpectRange(c.pointers, 2, 6, 8);  // a disk without files keeps its comment records

  // A second compress changes nothing more.
  RecordFileBuilder again = b;
  again.usedRecords = c.file.usedRecords;
  Compressed c2 = Compress(again, 20, 2);
  EXPECT_EQ(c2.file.bytes, c.file.bytes);
  EXPECT_EQ(c2.file.usedRecords, 9);
}

TEST(Compress, DeletedDiskInTheMiddleMovesTheLaterBlocksUp) {
  RecordFileBuilder b;
  b.AddDisk(1, 1);
  b.AddDisk(2, 3);
  b.AddDisk(3, 2);
  std::vector<std::string> kept(b.records.begin(), b.records.begin() + 4);
  kept.insert(kept.end(), b.records.begin() + 10, b.records.end());
  b.Delete(2);
  Compressed c = Compress(b, 30, 3);
  EXPECT_EQ(c.file.bytes, Expected(kept, 30));
  EXPECT_EQ(c.file.usedRecords, 10);
  ExpectRange(c.pointers, 1, 1, 4);
  ExpectRange(c.pointers, 2, 0, 0);
  ExpectRange(c.pointers, 3, 5, 9);
}

TEST(Compress, ChunkBoundariesLoseNothing) {
  // Used counts around the chunk size of 119 examined records, with a blank
  // record early on so that every later record moves.
  for (int used : {119, 120, 200, 238, 239, 240}) {
    std::vector<std::string> records;
    for (int r = 1; r <= used; ++r) records.push_back(Fit32("  1REC" + std::to_string(r) + ".X"));
    records[4] = kBlank;
    std::string file;
    for (const std::string& r : records) file += r;
    file.resize(400 * 32, ' ');
    DiskPointerTable pointers;
    pointers.Set(1, 1, used);
    CompactedFile out = CompactRecordFile(file, used, pointers);
    std::vector<std::string> kept = records;
    kept.erase(kept.begin() + 4);
    EXPECT_EQ(out.bytes, Expected(kept, 400)) << used;
    EXPECT_EQ(out.usedRecords, used) << used;  // used - 1 kept, plus the blank record
  }
}

TEST(Compress, FullChunkWithoutBlanksExaminesThe120thRecordOnce) {
  std::vector<std::string> records;
  for (int r = 1; r <= 120; ++r) records.push_back(Fit32("  1R" + std::to_string(r) + ".X"));
  std::string file;
  for (const std::string& r : records) file += r;
  file.resize(130 * 32, ' ');
  DiskPointerTable pointers;
  pointers.Set(1, 1, 120);
  CompactedFile out = CompactRecordFile(file, 120, pointers);
  EXPECT_EQ(out.bytes, file);
  EXPECT_EQ(out.usedRecords, 121);
}

TEST(Compress, EmptyIndexLeavesRecordOneBlank) {
  RecordFileBuilder b;
  Compressed c = Compress(b, 10, 0);
  EXPECT_EQ(c.file.bytes, std::string(320, ' '));
  EXPECT_EQ(c.file.usedRecords, 1);
}

TEST(Compress, FullFileGrowsByTheBlankRecord) {
  RecordFileBuilder b;
  b.AddDisk(1, 2);
  Compressed c = Compress(b, 5, 1);
  EXPECT_EQ(c.file.bytes, b.Bytes(5) + kBlank);
  EXPECT_EQ(c.file.usedRecords, 6);
}

TEST(Compress, CommentRecordsThatSpellNumbersStayWithTheirDisk) {
  RecordFileBuilder b;
  b.AddDisk(1, 1, "  2 looks like disk two         ", "999 and this like disk 999      ");
  b.AddDisk(2, 0, "  2 its own number              ", "  2" + std::string(29, '\xFF'));
  b.AddDisk(999, 1, "  1 back to one", "   ");
  b.Delete(1);
  b.AddDisk(1, 2, "  3 three                       ", "  1 one");
  b.usedRecords = static_cast<int>(b.records.size());
  Compressed c = Compress(b, 40, 999);
  // Disk 1's first block was deleted; disk 2 now starts at record 1.
  ExpectRange(c.pointers, 2, 1, 3);
  ExpectRange(c.pointers, 999, 4, 7);
  ExpectRange(c.pointers, 1, 8, 12);
  ExpectRange(c.pointers, 3, 0, 0);
  EXPECT_EQ(c.file.usedRecords, 13);
  EXPECT_EQ(Record(c.file.bytes, 5), Fit32("  1 back to one"));
  EXPECT_EQ(Record(c.file.bytes, 6), kBlank) << "a blank comment record is kept in its block";
  EXPECT_EQ(Record(c.file.bytes, 13), kBlank);
}

TEST(Compress, HeaderAloneBlockDoesNotSwallowTheNextHeader) {
  RecordFileBuilder b;
  b.records.push_back(Fit32("  4ALONE"));
  b.pointers.Set(4, 1, 1);
  b.AddDisk(5, 1, "  4 not a header");
  Compressed c = Compress(b, 10, 5);
  ExpectRange(c.pointers, 4, 1, 1);
  ExpectRange(c.pointers, 5, 2, 5);
}

TEST(Compress, BlocksThePointerFileLostAreReindexed) {
  // Disk 6's block is in the record file but its pointers are 0 (as after a
  // crash of an earlier version between the block and the pointer file).
  RecordFileBuilder b;
  b.AddDisk(6, 2, "  7 comment spelling seven");
  b.pointers.Set(6, 0, 0);
  b.AddDisk(7, 1);
  Compressed c = Compress(b, 20, 7);
  EXPECT_EQ(c.file.bytes, b.Bytes(20));
  ExpectRange(c.pointers, 6, 1, 5);
  ExpectRange(c.pointers, 7, 6, 9);
}

TEST(Compress, StaleCopyOfAnIndexedDiskIsDropped) {
  // Disk 8 is indexed at its second block; an old copy of it was never
  // blanked. Keeping it would stretch disk 8's range over disk 9.
  RecordFileBuilder b;
  b.AddDisk(8, 2, "  9 old comment");
  b.AddDisk(9, 1);
  std::vector<std::string> kept(b.records.begin() + 5, b.records.end());
  b.AddDisk(8, 1, "  8 new comment");
  kept.insert(kept.end(), b.records.begin() + 9, b.records.end());
  Compressed c = Compress(b, 20, 9);
  EXPECT_EQ(c.file.bytes, Expected(kept, 20));
  ExpectRange(c.pointers, 9, 1, 4);
  ExpectRange(c.pointers, 8, 5, 8);
  EXPECT_EQ(c.file.usedRecords, 9);
}

TEST(Compress, PointerToBlankRecordsDescribesNothing) {
  // The records of a delete reached the record file, its pointers did not.
  RecordFileBuilder b;
  b.AddDisk(1, 1);
  b.AddDisk(2, 1);
  DiskPointerTable stale = b.pointers;
  b.Delete(1);
  b.pointers = stale;
  Compressed c = Compress(b, 10, 2);
  ExpectRange(c.pointers, 1, 0, 0);
  ExpectRange(c.pointers, 2, 1, 4);
}

TEST(Compress, RecordsBeyondTheUsedPartAreNotLeftTwice) {
  // A record past usedRecords inside the last chunk is examined and kept
  // (here a disk the pointer file does not know), and its old place is
  // blanked.
  RecordFileBuilder b;
  b.AddDisk(1, 1);
  b.records.resize(10, kBlank);
  b.records.push_back(Fit32("  2LATE"));
  int used = b.usedRecords;
  Compressed c = Compress(b, 20, 2);
  std::vector<std::string> kept(b.records.begin(), b.records.begin() + used);
  kept.push_back(Fit32("  2LATE"));
  EXPECT_EQ(c.file.bytes, Expected(kept, 20));
  EXPECT_EQ(c.file.usedRecords, 6);
  ExpectRange(c.pointers, 1, 1, 4);
  ExpectRange(c.pointers, 2, 5, 5);
}

// The compaction moves a run of plain file records at once; on any record
// file, sound or damaged, it gives what examining record by record gives.
TEST(Compress, RunsMovedAtOnceGiveWhatRecordByRecordGives) {
  std::mt19937 random(119);
  for (int round = 0; round < 300; ++round) {
    RecordFileBuilder b;
    const int disks = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < disks; ++k) {
      const int d = 1 + static_cast<int>(random() % (random() % 2 ? 20 : 999));
      b.AddDisk(d, static_cast<int>(random() % 130));
      // File records left blank inside the block, a stray record after it.
      for (int n = static_cast<int>(random() % 3); n > 0 && !b.records.empty(); --n)
        b.records[random() % b.records.size()] = kBlank;
      if (random() % 5 == 0) b.records.push_back(Fit32(Num(d) + "STRAY.TXT"));
      if (random() % 3 == 0) b.Delete(d);
    }
    DiskPointerTable& pointers = b.pointers;
    if (random() % 4 == 0) pointers.Set(1 + static_cast<int>(random() % 20), 1 + static_cast<int>(random() % 50), 1 + static_cast<int>(random() % 50));
    std::string file;
    for (const std::string& r : b.records) file += r;
    file.resize(file.size() + 32 * (random() % 200), ' ');
    const int used = std::max(1, b.usedRecords - static_cast<int>(random() % 4) + static_cast<int>(random() % 4));
    const CompactedFile runs = CompactRecordFile(file, used, pointers);
    const CompactedFile single = CompactRecordFileRecordByRecord(file, used, pointers);
    EXPECT_EQ(runs.bytes, single.bytes) << round;
    EXPECT_EQ(runs.usedRecords, single.usedRecords) << round;
    ASSERT_EQ(runs.blocks.size(), single.blocks.size()) << round;
    for (std::size_t i = 0; i < runs.blocks.size(); ++i) {
      EXPECT_EQ(runs.blocks[i].header, single.blocks[i].header) << round;
      EXPECT_EQ(runs.blocks[i].comments, single.blocks[i].comments) << round;
    }
  }
}

TEST(CompressRecordDiskNumber, ReadsPositionsOneToThree) {
  struct Case {
    const char* record;
    int disk;
  };
  const Case cases[] = {{"  7X", 7}, {" 42", 42}, {"999", 999}, {"   ", 0}, {"", 0}, {"abc", 0}, {" 1 2", 1},
                        {"1 2", 12}, {"-12", -12}, {"12A", 12}};
  for (const Case& c : cases) EXPECT_EQ(RecordDiskNumber(c.record), c.disk) << c.record;
}

// The common forms are read at once; every three characters read as the
// field is read character by character (blanks skipped, a sign, digits).
TEST(CompressRecordDiskNumber, EveryFieldReadsAsCharacterByCharacter) {
  const std::string alphabet = " 0123456789-+A\xB0";
  for (char a : alphabet)
    for (char b : alphabet)
      for (char c : alphabet) {
        const std::string record = std::string{a, b, c} + "FILE    TXT";
        EXPECT_EQ(RecordDiskNumber(record), FieldDiskNumber(record.substr(0, 3))) << "\"" << record.substr(0, 3) << "\"";
      }
}

}  // namespace
}  // namespace korv
