// The tool's side file KORVANE.SRC: its lines read back as written (any
// path, one line per disk number), lines it cannot read passed over, and a
// line counting only while the disk on file still has the names it was
// added with.
#include "index/disk_sources.h"

#include <gtest/gtest.h>

#include "store/text_rules.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

Disk DiskWith(int number, std::vector<std::pair<std::string, std::string>> names) {
  Disk disk;
  disk.number = number;
  for (const auto& [name, extension] : names) {
    DiskFileEntry file;
    file.name = name;
    file.extension = extension;
    disk.files.push_back(file);
  }
  return disk;
}

TEST(DiskSources, LinesReadBackAsWrittenOnePerNumberInNumberOrder) {
  MemoryFileSystem files;
  EXPECT_TRUE(ReadDiskSources(files).empty());  // no side file: no lines
  const std::vector<DiskSource> written = {
      {7, "hash7", "names7", "shelf/seven.img"},
      {2, "old2", "names2", "shelf/two.img"},
      {2, "hash2", "names2", "shelf/tab\there\\and\nline\rend.img"},  // the later line for a number wins
  };
  WriteDiskSources(files, written);
  std::vector<DiskSource> read = ReadDiskSources(files);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].number, 2);
  EXPECT_EQ(read[0].contentHash, "hash2");
  EXPECT_EQ(read[0].path, "shelf/tab\there\\and\nline\rend.img");
  EXPECT_EQ(read[1].number, 7);
  EXPECT_EQ(read[1].namesHash, "names7");
  EXPECT_EQ(files["KORVANE.SRC"].find('\r'), std::string::npos);  // every line on one line
  WriteDiskSources(files, read, "B:");
  EXPECT_EQ(ReadDiskSources(files, "B:").size(), 2u);
}

TEST(DiskSources, LinesThatCannotBeReadArePassedOver) {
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
  std::vector<DiskSource> read = ReadDiskSources(files);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].path, "good.img");
  EXPECT_EQ(read[1].number, 5);
  EXPECT_EQ(read[1].path, "last, without a line end");
}

// The fingerprint is of the names alone: the listing's entries and the
// disk read back give the same one, and a changed name gives another.
TEST(DiskSources, ALineCountsOnlyWhileTheDiskHasItsNames) {
  const Disk disk = DiskWith(4, {{"GAME", "EXE"}, {"README", ""}});
  const std::vector<std::string> entries = {DiskNumberText(4) + Fit("GAME", 8) + " " + Fit("EXE", 3) + std::string(17, '\xB0'),
                                            DiskNumberText(4) + Fit("README", 8) + " " + Fit("", 3) + std::string(17, '\xB0')};
  EXPECT_EQ(SourceLineNamesHash(entries), SourceLineNamesHash(disk));
  const std::vector<DiskSource> sources = {{4, "hash", SourceLineNamesHash(disk), "four.img"}, {5, "hash5", "other", "five.img"}};
  ASSERT_TRUE(SourceOfDisk(sources, disk));
  EXPECT_EQ(SourceOfDisk(sources, disk)->path, "four.img");
  EXPECT_FALSE(SourceOfDisk(sources, DiskWith(4, {{"GAME", "EXE"}, {"OTHER", "TXT"}})));  // added again from another floppy
  EXPECT_FALSE(SourceOfDisk(sources, DiskWith(6, {{"GAME", "EXE"}})));                     // no line for it
  EXPECT_FALSE(SourceOfDisk(sources, std::nullopt));                                       // not on file
}

}  // namespace
}  // namespace korv
