// The sources of `korvane add` read on threads of their own: each reading
// is the drive's listing of that source, handed out in order; an image is
// read once, ahead of the run when allowed, several at once; a folder (or, with nothing read ahead,
// any source) is read only when the run asks, so it is seen as it is then;
// a source passed over is never handed out; a failed reading is the
// drive's DosError.
#include "cli/source_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "platform/host/checksums.h"
#include "tests/support/disk_image_files.h"
#include "platform/host/dos_error.h"
#include "tests/support/fat_images.h"

namespace korv::cli {
namespace {

namespace fs = std::filesystem;
using test::FatFile;
using test::FatFormat;
using test::FatImage;

std::string Label(const DriveListing& listing) { return listing.label ? *listing.label : "(none)"; }

class SourceReaderOnAShelf : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      std::string name = "disk" + std::to_string(i) + ".img";
      FatImage(scratch_ / name, FatFormat::k360K, "DISK" + std::to_string(i)).Add(FatFile("A.TXT", "a"));
      paths_.push_back(scratch_ / name);
    }
    fs::create_directory(scratch_ / "folder");
    test::WriteHostFile(scratch_ / "folder/FIRST.TXT", "1");
    // mdir by way of a program that notes each image it is given.
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    fs::create_directory(scratch_ / "bin");
    std::string wrapper = scratch_ / "bin/mdir";
    test::WriteHostFile(wrapper, "#!/bin/sh\necho \"$3\" >> '" + Log() + "'\nPATH='" + oldPath_ +
                                     "' exec mdir \"$@\"\n");
    chmod(wrapper.c_str(), 0755);
    setenv("PATH", (scratch_ / "bin" + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  std::string Log() const { return scratch_ / "mdir.log"; }
  // The images mdir was given so far, a line each.
  int ReadingsLogged() const {
    std::ifstream in(Log());
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }
  // Waits (at most ten seconds) until mdir was given `count` images.
  bool AwaitReadings(int count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadingsLogged() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  test::ScratchDirectory scratch_;
  std::vector<std::string> paths_;
  std::string oldPath_;
};

TEST_F(SourceReaderOnAShelf, EachImageIsReadOnceInOrderAndOneAhead) {
  SourceReader reader(paths_, 1);
  EXPECT_EQ(Label(reader.Take(0)), "DISK0      ");
  // The next image is read while the run works on this one.
  EXPECT_TRUE(AwaitReadings(2));
  EXPECT_EQ(Label(reader.Take(1)), "DISK1      ");
  EXPECT_EQ(Label(reader.Take(2)), "DISK2      ");
  EXPECT_EQ(Label(reader.Take(3)), "DISK3      ");
  EXPECT_EQ(ReadingsLogged(), 4);
}

TEST_F(SourceReaderOnAShelf, SeveralImagesAreReadAtOnceAndHandedOutInOrder) {
  if (std::thread::hardware_concurrency() < 4) GTEST_SKIP() << "fewer than four cores";
  for (int i = 4; i < 9; ++i) {
    std::string name = "disk" + std::to_string(i) + ".img";
    FatImage(scratch_ / name, FatFormat::k360K, "DISK" + std::to_string(i)).Add(FatFile("A.TXT", "a"));
    paths_.push_back(scratch_ / name);
  }
  // mdir that notes each image, then waits (ten seconds at most) for the
  // word to go on: readings that overlap are all noted before any ends.
  const std::string go = scratch_ / "go";
  test::WriteHostFile(scratch_ / "bin/mdir", "#!/bin/sh\necho \"$3\" >> '" + Log() + "'\ni=0\nwhile [ ! -e '" + go +
                                                  "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\nPATH='" +
                                                  oldPath_ + "' exec mdir \"$@\"\n");
  chmod((scratch_ / "bin/mdir").c_str(), 0755);
  SourceReader reader(paths_, 3);
  EXPECT_TRUE(AwaitReadings(3));
  EXPECT_LE(ReadingsLogged(), 3);  // no more than `ahead` before the run asks
  test::WriteHostFile(go, "");
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    std::string label = "DISK" + std::to_string(k);
    label.resize(11, ' ');
    EXPECT_EQ(Label(reader.Take(k)), label);
  }
  EXPECT_EQ(ReadingsLogged(), static_cast<int>(paths_.size()));
}

TEST_F(SourceReaderOnAShelf, ASourcePassedOverIsNotHandedOut) {
  SourceReader reader(paths_, 1);
  EXPECT_EQ(Label(reader.Take(0)), "DISK0      ");
  EXPECT_EQ(Label(reader.Take(2)), "DISK2      ");
  EXPECT_EQ(Label(reader.Take(3)), "DISK3      ");
  EXPECT_LE(ReadingsLogged(), 4);
}

TEST_F(SourceReaderOnAShelf, AFolderIsReadWhenItsTurnComes) {
  std::vector<std::string> paths = {paths_[0], scratch_ / "folder", paths_[1]};
  SourceReader reader(paths, 1);
  reader.Take(0);
  test::WriteHostFile(scratch_ / "folder/SECOND.TXT", "2");
  EXPECT_EQ(reader.Take(1).entries.size(), 2u);
  EXPECT_EQ(Label(reader.Take(2)), "DISK1      ");
}

TEST_F(SourceReaderOnAShelf, WithNothingReadAheadEachSourceIsReadWhenAskedFor) {
  SourceReader reader(paths_, 0);
  EXPECT_EQ(Label(reader.Take(0)), "DISK0      ");
  FatImage(paths_[1], FatFormat::k360K, "CHANGED");
  EXPECT_EQ(Label(reader.Take(1)), "CHANGED    ");
  EXPECT_EQ(ReadingsLogged(), 2);
}

TEST_F(SourceReaderOnAShelf, AFailedReadingIsTheDrivesErrorAndTheRestGoOn) {
  std::vector<std::string> paths = {paths_[0], scratch_ / "missing.img", scratch_ / "not-fat.img", paths_[1]};
  test::WriteHostFile(scratch_ / "not-fat.img", std::string(368640, '\xF6'));
  SourceReader reader(paths, 1);
  reader.Take(0);
  EXPECT_THROW(reader.Take(1), DosError);
  EXPECT_THROW(reader.Take(2), DosError);
  EXPECT_EQ(Label(reader.Take(3)), "DISK1      ");
}

TEST_F(SourceReaderOnAShelf, ARunThatStopsEarlyEndsTheReader) {
  SourceReader reader(paths_, 1);
  reader.Take(0);
  // Going out of scope here waits for the reading in progress, if any.
}

TEST_F(SourceReaderOnAShelf, TheFloppysFilesAndChecksumsComeWithItsListing) {
  SourceReader reader(paths_, 1);
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    FloppyContents contents;
    reader.Take(k, &contents);
    ASSERT_TRUE(contents.image) << paths_[k];
    EXPECT_EQ(contents.image->sha1, ChecksumsOfBytes(test::ReadHostFile(paths_[k])).sha1);
    EXPECT_TRUE(contents.filesRead);
  }
}

}  // namespace
}  // namespace korv::cli
