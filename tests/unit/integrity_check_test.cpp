// The integrity check on a table of catalogues: a sound one has no problems,
// each kind of damage is found and named with its disk and record.
#include "index/integrity_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/catalogue_fixture.h"

namespace korv {
namespace {

using test::CatalogueData;

// Twelve of 40 records are in use, and the record file is written at full capacity: 40 * 32 = 1280
// bytes. Number 3 is left out, which must not count as a problem.
CatalogueData Sound() {
  CatalogueData data;
  data.settings.recordCapacity = 40;
  data.AddDisk({.number = 1, .volume = "ONE", .files = {{"A", "TXT"}}});
  data.AddDisk({.number = 2, .volume = "TWO", .files = {{"B", "TXT"}, {"C", "TXT"}}});
  data.AddDisk({.number = 4, .volume = "FOUR"});
  return data;
}

struct Case {
  const char* name;
  std::function<void(CatalogueData&, std::string& recordFile)> damage;
  int disk;        // of the one problem expected
  int record;
  const char* text;
  bool note = false;  // a state of normal use, not a fault
};

// Disk 1 holds records 1-4, disk 2 records 5-9, disk 4 records 10-12.
const Case kCases[] = {
    {"overlapping ranges", [](CatalogueData& d, std::string&) { d.pointers.Set(1, 1, 6); }, 2, 5,
     "pointer range 5-9 overlaps disk 1"},
    {"range beyond usedRecords", [](CatalogueData& d, std::string&) { d.settings.usedRecords = 11; }, 4, 12,
     "pointer range 10-12 runs beyond usedRecords 11"},
    {"range not at its header", [](CatalogueData&, std::string& r) { r.replace(9 * kRecordSize, 3, "  7"); }, 4, 10,
     "pointer range 10-12 does not start at the disk's header record"},
    {"range without comment records", [](CatalogueData& d, std::string&) { d.pointers.Set(4, 10, 11); }, 4, 10,
     "pointer range 10-11 does not hold the comment records"},
    {"disk above lastDiskNumber", [](CatalogueData& d, std::string&) { d.settings.lastDiskNumber = 2; }, 4, 10,
     "disk 4 is above lastDiskNumber 2"},
    {"partial record", [](CatalogueData&, std::string& r) { r += "xyz"; }, 0, 41,
     "the record file is not a whole number of records (1283 bytes)"},
    {"usedRecords above capacity", [](CatalogueData& d, std::string&) { d.settings.recordCapacity = 11; }, 0, 0,
     "usedRecords 12 is above the capacity 11 (the record file grows; nothing is lost)", true},
    {"a pointer pair with its last record 0", [](CatalogueData& d, std::string&) { d.pointers.Set(4, 10, 0); }, 4,
     10, "pointer pair 10,0 has one zero: the disk is neither in the index nor out of it"},
    {"a pointer pair with its first record 0", [](CatalogueData& d, std::string&) { d.pointers.Set(3, 0, 4); }, 3,
     4, "pointer pair 0,4 has one zero: the disk is neither in the index nor out of it"},
    {"a reversed range", [](CatalogueData& d, std::string&) { d.pointers.Set(4, 10, 9); }, 4, 10,
     "pointer range 10-9 ends before it begins"},
    {"range past the end of the file", [](CatalogueData&, std::string& r) { r.resize(11 * kRecordSize); }, 4, 12,
     "pointer range 10-12 runs past the end of the record file"},
};

TEST(IntegrityCheck, ASoundCatalogueHasNoProblems) {
  CatalogueData data = Sound();
  EXPECT_TRUE(CheckCatalogue(data.settings, data.pointers, data.RecordFileBytes()).empty());
}

TEST(IntegrityCheck, EachDamageIsFoundWithItsDiskAndRecord) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    CatalogueData data = Sound();
    std::string records = data.RecordFileBytes();
    k.damage(data, records);
    std::vector<CatalogueProblem> problems = CheckCatalogue(data.settings, data.pointers, records);
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].text + " / " + problems.back().text);
    EXPECT_EQ(problems[0].disk, k.disk);
    EXPECT_EQ(problems[0].record, k.record);
    EXPECT_EQ(problems[0].text, k.text);
    EXPECT_EQ(problems[0].note, k.note);
    EXPECT_EQ(FaultCount(problems), k.note ? 0 : 1);
  }
}

// A block of its header alone (a disk without files and without comment
// records) is a shape the readers accept and XFERDISK copies.
TEST(IntegrityCheck, AHeaderAloneIsSound) {
  CatalogueData data = Sound();
  data.AddDisk({.number = 5, .volume = "ALONE", .headerOnly = true});
  ASSERT_EQ(data.pointers.firstRecord(5), data.pointers.lastRecord(5));
  EXPECT_TRUE(CheckCatalogue(data.settings, data.pointers, data.RecordFileBytes()).empty());
}

// A block is at most a buffer's worth of records (117 files); one longer is
// read only that far, which the check says.
TEST(IntegrityCheck, ABlockLongerThanTheBufferIsFound) {
  CatalogueData data;
  std::vector<test::DiskFile> files;
  for (int k = 1; k <= 118; ++k) files.push_back({"F" + std::to_string(k), "TXT"});
  data.AddDisk({.number = 1, .volume = "LONG", .files = files});
  std::vector<CatalogueProblem> problems = CheckCatalogue(data.settings, data.pointers, data.RecordFileBytes());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].disk, 1);
  EXPECT_EQ(problems[0].record, 121);
  EXPECT_EQ(problems[0].text, "pointer range 1-121 is longer than 120 records: its records past 120 are not read");
  files.pop_back();
  CatalogueData full;
  full.AddDisk({.number = 1, .volume = "FULL", .files = files});
  EXPECT_TRUE(CheckCatalogue(full.settings, full.pointers, full.RecordFileBytes()).empty());
}

}  // namespace
}  // namespace korv
