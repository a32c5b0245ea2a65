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
  // The record file comes as separate bytes, so a case can break those alone, or only the settings
  // or pointers.
  std::function<void(CatalogueData&, std::string& recordFile)> damage;
  // It is 0 when the problem belongs to the whole catalogue.
  int disk;        // of the one problem expected
  // The first record at which the damage shows: range 10-12 with usedRecords 11 gives 12, and
  // three stray bytes after 40 whole records give 41. It is 0 when no record is concerned.
  int record;
  const char* text;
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
     "usedRecords 12 is above the capacity 11"},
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
    // Taken before the damage, so changed settings or pointers are checked against sound record
    // bytes.
    std::string records = data.RecordFileBytes();
    k.damage(data, records);
    std::vector<CatalogueProblem> problems = CheckCatalogue(data.settings, data.pointers, records);
    // One fault must not bring further reports: cutting the file to 11 whole records names disk 4
    // alone, though the capacity still says 40. The ASSERT also keeps problems[0] from being read
    // when the list is empty; a failure here ends the test with the later cases not run.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].text + " / " + problems.back().text);
    EXPECT_EQ(problems[0].disk, k.disk);
    EXPECT_EQ(problems[0].record, k.record);
    EXPECT_EQ(problems[0].text, k.text);
  }
}

}  // namespace
}  // namespace korv
