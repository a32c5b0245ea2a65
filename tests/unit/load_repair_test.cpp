// The disks the records hold that the index lacks, against the rule written
// out record by record (every record of every block of the index marked,
// the unmarked ones that are not blank read for their disk numbers), on
// random tables: overlapping, reversed and cut ranges, ranges past the end
// of the file, gaps between the blocks, records of disks in and out of the
// index in the gaps.
#include "index/load_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/catalogue_layout.h"
#include "store/catalogue_record.h"
#include "index/compress.h"

namespace korv {
namespace {

std::vector<int> ByEveryRecord(const DiskPointerTable& pointers, const std::vector<std::string>& records) {
  const int count = static_cast<int>(records.size());
  std::vector<bool> inBlock(static_cast<std::size_t>(count) + 1, false);
  for (int d = 1; d <= kMaxDiskNumber; ++d) {
    if (!pointers.InIndex(d)) continue;
    for (int r = std::max(1, pointers.firstRecord(d)); r <= std::min(count, pointers.lastRecord(d)); ++r)
      inBlock[static_cast<std::size_t>(r)] = true;
  }
  std::vector<int> disks;
  for (int r = 1; r <= count; ++r) {
    const std::string& record = records[static_cast<std::size_t>(r - 1)];
    if (inBlock[static_cast<std::size_t>(r)] || record == std::string(kRecordSize, ' ')) continue;
    const int disk = RecordDiskNumber(record);
    if (disk >= 1 && disk <= kMaxDiskNumber && !pointers.InIndex(disk)) disks.push_back(disk);
  }
  std::sort(disks.begin(), disks.end());
  disks.erase(std::unique(disks.begin(), disks.end()), disks.end());
  return disks;
}

TEST(LoadRepair, DisksOutsideTheIndexAsRecordByRecord) {
  std::mt19937 random(29);
  for (int round = 0; round < 200; ++round) {
    const int count = static_cast<int>(random() % 300);
    std::vector<std::string> records;
    for (int r = 0; r < count; ++r) {
      std::string record = random() % 4 == 0 ? std::string(kRecordSize, ' ')
                                              : DiskNumberText(1 + static_cast<int>(random() % 40)) + "SOMETHING";
      record.resize(kRecordSize, ' ');
      records.push_back(record);
    }
    DiskPointerTable pointers;
    for (int d = 1; d <= 40; ++d) {
      if (random() % 3 == 0) continue;  // not in the index
      const int first = static_cast<int>(random() % (count + 20)) - 5;
      const int last = first + static_cast<int>(random() % 30) - 3;
      pointers.Set(d, first == 0 ? 1 : first, last == 0 ? 1 : last);
    }
    EXPECT_EQ(DisksOutsideIndex(pointers, count,
                                [&records](int n) { return std::string_view(records[static_cast<std::size_t>(n - 1)]); }),
              ByEveryRecord(pointers, records))
        << "round " << round;
  }
}

}  // namespace
}  // namespace korv
