// Writers that blank a block (a delete, a disk added again) on a damaged
// pointer file: they blank only what surely is the disk's own, and never
// another disk's records.
#include <gtest/gtest.h>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

struct DamagedPointers : ::testing::Test {
  CatalogueFixture f;
  std::string diskTwo;  // disk 2's block as records 6..8
  void SetUp() override {
    f.data.AddDisk({.number = 1, .volume = "ONE", .files = {{"A", "TXT"}, {"B", "TXT"}}});  // 1..5
    f.data.AddDisk({.number = 2, .volume = "TWO"});                                        // 6..8
    f.data.AddDisk({.number = 3, .volume = "THREE", .files = {{"C", "COM"}}});            // 9..12
  }
  std::string Records(int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n) out += f.RecordOnDisk(n);
    return out;
  }
};

TEST_F(DamagedPointers, DeleteStopsAtAnotherDisksRecords) {
  f.data.pointers.Set(1, 1, 12);  // runs over disks 2 and 3
  f.WriteData();
  const std::string others = Records(6, 12);
  f.vm.Type("1\r");
  f.RunFrom({DeleteDiskDialogue});
  EXPECT_EQ(Records(1, 5), std::string(5 * 32, ' '));
  EXPECT_EQ(Records(6, 12), others);
  EXPECT_FALSE(f.catalogue().files.pointers.InIndex(1));
}

TEST_F(DamagedPointers, DeleteOfARangeNotStartingAtTheHeaderBlanksNothing) {
  f.data.pointers.Set(2, 9, 12);  // disk 3's block
  f.WriteData();
  const std::string before = Records(1, 12);
  f.vm.Type("2\r");
  f.RunFrom({DeleteDiskDialogue});
  EXPECT_EQ(Records(1, 12), before);
  EXPECT_FALSE(f.catalogue().files.pointers.InIndex(2));
  EXPECT_TRUE(f.catalogue().files.pointers.InIndex(3));
}

TEST_F(DamagedPointers, CommentWriteBackStopsAtAnotherDisksRecords) {
  f.data.pointers.Set(1, 1, 12);
  f.WriteData();
  const std::string before = Records(1, 12);
  f.vm.Type("1\rYC");
  f.vm.Press(keys::kEnd);
  f.vm.Type("M");
  f.RunFrom({ReviewIndex});
  EXPECT_EQ(Records(6, 12), before.substr(5 * 32)) << "disks 2 and 3 untouched";
  EXPECT_EQ(f.RecordOnDisk(1), before.substr(0, 32));
}

TEST_F(DamagedPointers, ValidBlocksAreBlankedWhole) {
  f.WriteData();
  f.vm.Type("2\r");
  f.RunFrom({DeleteDiskDialogue});
  EXPECT_EQ(Records(6, 8), std::string(3 * 32, ' '));
  EXPECT_EQ(f.RecordOnDisk(9).substr(0, 8), "  3THREE");
}

}  // namespace
}  // namespace korv::test
