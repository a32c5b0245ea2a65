// The FAT image fixtures make what they promise, as mdir sees it.
#include "tests/support/fat_images.h"

#include <gtest/gtest.h>

namespace korv::test {
namespace {

// Builds floppy images in a scratch directory and checks them through the listings that mdir
// prints and the free space reported. The tests cover labels, hidden and long names,
// subdirectories, filling a disk to a given level, and the error raised when a tool fails.
TEST(FatImages, LabelHiddenSubdirectoryAndLongName) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k360K, "MYDISK");
  image.Add({FatFile{"COMMAND.COM", "x"}, FatFile{"A long name.txt", "y"}, FatFile("SECRET.SYS", "z").Hidden()});
  image.MakeDirectory("SUBDIR", FatTime{1987, 3, 17, 0, 5});
  // The directory part of the name places the file inside SUBDIR, which was made just before.
  image.Add(FatFile{"SUBDIR/INNER.TXT", "w"});

  std::string root = image.Mdir();
  EXPECT_NE(root.find("is MYDISK"), std::string::npos) << root;
  EXPECT_NE(root.find("COMMAND  COM         1 1987-03-17  12:00"), std::string::npos) << root;
  EXPECT_NE(root.find("A long name.txt"), std::string::npos) << root;
  EXPECT_NE(root.find("SUBDIR       <DIR>     1987-03-17   0:05"), std::string::npos) << root;
  // The plain listing leaves hidden files out; passing true as the second argument lists them.
  EXPECT_EQ(root.find("SECRET"), std::string::npos) << root;
  EXPECT_NE(image.Mdir("", true).find("SECRET   SYS"), std::string::npos);
  EXPECT_NE(image.Mdir("SUBDIR").find("INNER    TXT"), std::string::npos);

  image.SetLabel("");
  EXPECT_NE(image.Mdir().find("has no label"), std::string::npos);
}

TEST(FatImages, NumberedFilesAndFullDisk) {
  ScratchDirectory scratch;
  FatImage image(scratch / "b.img", FatFormat::k1440K);
  // An empty disk of this format has 2847 data sectors of 512 bytes.
  EXPECT_EQ(image.FreeBytes(), 1457664u);
  image.AddNumbered(120);
  EXPECT_NE(image.Mdir().find("FILE0120 DAT"), std::string::npos);
  image.Fill();
  EXPECT_EQ(image.FreeBytes(), 0u);

  FatImage nearlyFull(scratch / "c.img", FatFormat::k360K);
  // The number is the space to leave free, not the filler's size.
  nearlyFull.Fill("FILLER.BIN", 2048);
  EXPECT_EQ(nearlyFull.FreeBytes(), 2048u);
}

TEST(FatImages, FailingStepThrows) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "text.img", "not a floppy\r\n");
  EXPECT_THROW(RunMtools({"mdir", "-i", scratch / "text.img", "::"}), std::runtime_error);
}

}  // namespace
}  // namespace korv::test
