// The old side file KORVANE.SRC as the side store takes it over: its lines
// read as the older korvane wrote them (any path, the last line of a number
// counting), lines it cannot read passed over, and a line carried over only
// while the disk on file still has the names it was added with; the file
// gone once its lines are in the store, and left while they cannot be.
#include "index/side_file_carry_over.h"

#include <gtest/gtest.h>

#include "store/text_rules.h"
#include "tests/support/fat_images.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

Disk DiskWith(int number, std::vector<std::pair<std::string, std::string>> names) {
  Disk disk;
  disk.number = number;
  for (const auto& [name, extension] : names) {
    DiskFileEntry file;
    file.name = Fit(name, 8);
    file.extension = Fit(extension, 3);
    disk.files.push_back(file);
  }
  return disk;
}

TEST(SideFileCarryOver, LinesReadAsTheOlderToolWroteThem) {
  MemoryFileSystem files;
  EXPECT_TRUE(ReadDiskSourceLines(files).empty());  // no side file: no lines
  files["KORVANE.SRC"] = "7\thash7\tnames7\tshelf/seven.img\n2\thash2\tnames2\tshelf/tab\\there\\\\and\\nline\\rend.img\n";
  std::vector<DiskSourceLine> read = ReadDiskSourceLines(files);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].number, 7);
  EXPECT_EQ(read[0].namesHash, "names7");
  EXPECT_EQ(read[1].contentHash, "hash2");
  EXPECT_EQ(read[1].path, "shelf/tab\there\\and\nline\rend.img");
  files["B:KORVANE.SRC"] = files["KORVANE.SRC"];
  EXPECT_EQ(ReadDiskSourceLines(files, "B:").size(), 2u);
}

TEST(SideFileCarryOver, LinesThatCannotBeReadArePassedOver) {
  MemoryFileSystem files;
  files["KORVANE.SRC"] =
      "3\th\tn\tgood.img\n"
      "no tabs at all\n"
      "0\th\tn\tdisk zero.img\n"
      "1000\th\tn\tfour digits.img\n"
      "x1\th\tn\tnot a number.img\n"
      "4\t\tn\tno hash.img\n"
      "\n"
      "5\th\tn\tlast, without a line end";
  std::vector<DiskSourceLine> read = ReadDiskSourceLines(files);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].path, "good.img");
  EXPECT_EQ(read[1].number, 5);
  EXPECT_EQ(read[1].path, "last, without a line end");
}

// 6416faed2f53774c is the fingerprint the older tool wrote for one file
// A.TXT; the carry-over checks its lines with the same old hash.
TEST(SideFileCarryOver, ALineIsCarriedOverOnlyWhileTheDiskHasItsNames) {
  const Disk a = DiskWith(4, {{"A", "TXT"}});
  EXPECT_EQ(SideFileNamesHash(a), "6416faed2f53774c");
  test::ScratchDirectory dir;
  MemoryFileSystem files;
  files["KORVANE.SRC"] =
      "4\th\t6416faed2f53774c\t/shelf/four.img\n"  // disk 4 holds A.TXT: carried
      "5\th\t6416faed2f53774c\t/shelf/five.img\n"  // disk 5 holds other names: left
      "6\th\t6416faed2f53774c\t/shelf/six.img\n";  // no disk 6
  auto onFile = [&](int n) -> std::optional<Disk> {
    if (n == 4) return a;
    if (n == 5) return DiskWith(5, {{"B", "TXT"}});
    return std::nullopt;
  };
  auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_TRUE(CarryOverSideFile(files, "", *store, onFile));
  EXPECT_FALSE(files.Exists("KORVANE.SRC"));
  ASSERT_TRUE(store->FactsOf(a));
  EXPECT_EQ(store->FactsOf(a)->sourcePath, "/shelf/four.img");
  EXPECT_EQ(store->AllDiskRows().size(), 1u);
}

TEST(SideFileCarryOver, TheSideFileStaysWhileTheStoreCannotTakeItsLines) {
  MemoryFileSystem files;
  files["KORVANE.SRC"] = "4\th\t6416faed2f53774c\t/shelf/four.img\n";
  test::ScratchDirectory dir;
  test::WriteHostFile(dir / "KORVANE.DB", std::string(4096, 'x'));
  auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_FALSE(store->available());
  EXPECT_FALSE(CarryOverSideFile(files, "", *store, [&](int) { return std::optional(DiskWith(4, {{"A", "TXT"}})); }));
  EXPECT_TRUE(files.Exists("KORVANE.SRC"));
}

}  // namespace
}  // namespace korv
