// Files on FAT images through mtools: round trips through the FileSystem,
// replacement by temporary name, the local copy of a random file, and the
// table from mtools' messages to the PC's codes.
#include "platform/drives/mtools_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/host/dos_error.h"
#include "platform/drives/host_file_system.h"
#include "tests/support/dos_error_code.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CodeOf;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

bool HaveMtools() { return std::system("command -v mcopy >/dev/null 2>&1 && command -v mformat >/dev/null 2>&1") == 0; }

TEST(MtoolsFilesFreeBytes, FromTheMdirSummary) {
  EXPECT_EQ(FreeBytesFromMdir("        1 file                    7 bytes\n"
                              "                          1 457 152 bytes free\n\n"),
            1457152);
  EXPECT_EQ(FreeBytesFromMdir("No files\n                                0 bytes free\n"), 0);
  EXPECT_EQ(FreeBytesFromMdir("Directory for ::/\n"), -1);
}

class MtoolsFilesOnAnImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMtools()) GTEST_SKIP() << "mtools is not installed";
    image_.emplace(scratch_ / "b.img", FatFormat::k720K, "DATADISK");
    drives_.SetCurrentDirectory(scratch_.path());
    drives_.Set('B', image_->path());
  }
  std::string Mdir() { return image_->Mdir("", true); }

  ScratchDirectory scratch_;
  std::optional<FatImage> image_;
  DriveMap drives_;
  HostFileSystem files_{drives_};
};

TEST_F(MtoolsFilesOnAnImage, WholeFilesRoundTrip) {
  std::string settings = "05JAN89\r\nA\r\n3\r\nMX-80\r\nCLR\r\n 123 \r\n4000\r\n5.25\r\n";
  EXPECT_FALSE(files_.Exists("B:FIUSE.DAT"));
  files_.ReplaceWhole("B:FIUSE.DAT", settings);
  EXPECT_TRUE(files_.Exists("B:fiuse.dat"));
  EXPECT_EQ(files_.ReadWhole("b:Fiuse.Dat"), settings);
  // Replacing again leaves one file and no temporary name.
  files_.ReplaceWhole("B:FIUSE.DAT", "second");
  EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "second");
  std::string listing = Mdir();
  EXPECT_NE(listing.find("FIUSE    DAT"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("$$$"), std::string::npos) << listing;
  // Binary bytes survive, the empty file too.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  files_.ReplaceWhole("B:DSKPRT.DAT", bytes);
  EXPECT_EQ(files_.ReadWhole("B:DSKPRT.DAT"), bytes);
  files_.ReplaceWhole("B:EMPTY.DAT", "");
  EXPECT_EQ(files_.ReadWhole("B:EMPTY.DAT"), "");

  files_.Remove("B:DSKPRT.DAT");
  EXPECT_FALSE(files_.Exists("B:DSKPRT.DAT"));
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("B:DSKPRT.DAT"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([&] { files_.Remove("B:DSKPRT.DAT"); }), kFileNotFound);
}

TEST_F(MtoolsFilesOnAnImage, ExistingFilesWhateverTheirCaseAndNoDirectories) {
  image_->Add(FatFile("rfile.dat", "lower")).MakeDirectory("SUBDIR").Add(FatFile("SUBDIR/A.TXT", "inside"));
  EXPECT_TRUE(files_.Exists("B:RFILE.DAT"));
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), "lower");
  files_.ReplaceWhole("B:RFILE.DAT", "upper");
  EXPECT_EQ(files_.ReadWhole("B:rfile.dat"), "upper");
  // A directory is not a file, and its contents are not read as one.
  EXPECT_FALSE(files_.Exists("B:SUBDIR"));
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("B:SUBDIR"); }), kFileNotFound);
  // Patterns name no single file.
  EXPECT_FALSE(files_.Exists("B:*.DAT"));
}

TEST_F(MtoolsFilesOnAnImage, RenameOverAnotherFile) {
  files_.ReplaceWhole("B:FIUSE.DAT", "old");
  files_.ReplaceWhole("B:FIUSE.NEW", "new");
  files_.Rename("B:FIUSE.NEW", "B:FIUSE.DAT");
  EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "new");
  EXPECT_FALSE(files_.Exists("B:FIUSE.NEW"));
  EXPECT_EQ(CodeOf([&] { files_.Rename("B:FIUSE.NEW", "B:FIUSE.DAT"); }), kFileNotFound);
}

TEST_F(MtoolsFilesOnAnImage, RandomFileWorksOnACopyAndWritesBack) {
  auto record = files_.OpenRandom("B:RFILE.DAT");
  // Created on the image at once, empty.
  EXPECT_TRUE(files_.Exists("B:RFILE.DAT"));
  EXPECT_EQ(record->Size(), 0u);
  record->WriteAt(0, std::string(64, ' '));
  record->WriteAt(32, "  1MYDISK");
  char buffer[32];
  EXPECT_EQ(record->ReadAt(32, buffer, 32), 32u);
  EXPECT_EQ(std::string(buffer, 9), "  1MYDISK");
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), "");  // not yet synced
  record->Sync();
  std::string expected = std::string(32, ' ') + "  1MYDISK" + std::string(23, ' ');
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), expected);
  record->WriteAt(0, "X");
  record->Close();
  expected[0] = 'X';
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), expected);
  EXPECT_EQ(CodeOf([&] { record->Size(); }), kDeviceIoError);
  // Opened again, the contents are there.
  auto again = files_.OpenRandom("b:rfile.dat");
  EXPECT_EQ(again->Size(), 64u);
  again->Close();
}

TEST_F(MtoolsFilesOnAnImage, FreeBytesAndIdentity) {
  std::uint64_t before = files_.FreeBytes("B:");
  EXPECT_EQ(before, image_->FreeBytes());
  files_.ReplaceWhole("B:BIG.DAT", std::string(10000, 'x'));
  EXPECT_LT(files_.FreeBytes("B:FIUSE.DAT"), before);
  EXPECT_EQ(files_.DriveIdentity('B'), std::filesystem::canonical(image_->path()).string());
}

TEST_F(MtoolsFilesOnAnImage, FullDiskKeepsTheOldFile) {
  files_.ReplaceWhole("B:FIUSE.DAT", "old");
  image_->Fill();
  EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole("B:FIUSE.DAT", std::string(20000, 'n')); }), kDiskFull);
  EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "old");
  EXPECT_EQ(Mdir().find("$$$"), std::string::npos) << Mdir();
}

TEST_F(MtoolsFilesOnAnImage, DrivesThatCannotBeRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int code;
  } cases[] = {
      {"missing image", [](const std::string&) {}, kDriveNotReady},
      {"not FAT", [](const std::string& p) { test::WriteHostFile(p, std::string(737280, '\xe5')); }, kMediaError},
      {"empty file", [](const std::string& p) { test::WriteHostFile(p, ""); }, kMediaError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = scratch_ / (std::string("case-") + c.name);
    c.make(path);
    drives_.Set('D', path);
    EXPECT_EQ(CodeOf([&] { files_.ReadWhole("D:FIUSE.DAT"); }), c.code);
    EXPECT_EQ(CodeOf([&] { files_.Exists("D:FIUSE.DAT"); }), c.code);
    EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole("D:FIUSE.DAT", "x"); }), c.code);
    EXPECT_EQ(CodeOf([&] { files_.OpenRandom("D:RFILE.DAT"); }), c.code);
    EXPECT_EQ(CodeOf([&] { files_.FreeBytes("D:"); }), c.code);
  }
}

// An image cut short: mcopy stops quietly where the image ends, which must
// not pass for the whole file.
TEST_F(MtoolsFilesOnAnImage, TruncatedImageIsAMediaError) {
  image_->Add(FatFile("RFILE.DAT", std::string(300000, 'r')));
  std::filesystem::resize_file(image_->path(), 60000);
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("B:RFILE.DAT"); }), kMediaError);
  EXPECT_EQ(CodeOf([&] { files_.OpenRandom("B:RFILE.DAT"); }), kMediaError);
}

// A record file that fills most of a 360K floppy leaves no room for a
// second copy: the copy-back then writes over the file in place, and only
// when the new contents fit.
TEST_F(MtoolsFilesOnAnImage, RecordFileOnAFullFloppy) {
  image_.emplace(scratch_ / "small.img", FatFormat::k360K);
  drives_.Set('B', image_->path());
  image_->Add(FatFile("RFILE.DAT", std::string(224000, ' ')));  // 7000 records
  auto record = files_.OpenRandom("B:RFILE.DAT");
  record->WriteAt(32 * 100, "  1MYDISK");
  record->Sync();
  std::string expected(224000, ' ');
  expected.replace(3200, 9, "  1MYDISK");
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), expected);
  EXPECT_EQ(Mdir().find("$$$"), std::string::npos) << Mdir();
  // Grown past the free space, it is refused and the file stays as it was.
  record->WriteAt(expected.size(), std::string(200000, 'g'));
  EXPECT_EQ(CodeOf([&] { record->Sync(); }), kDiskFull);
  EXPECT_EQ(files_.ReadWhole("B:RFILE.DAT"), expected);
}

// A drive letter of mtools' own configuration, as an unset drive is.
TEST_F(MtoolsFilesOnAnImage, MtoolsDriveLetter) {
  std::string config = scratch_ / "mtoolsrc";
  test::WriteHostFile(config, "drive e: file=\"" + image_->path() + "\"\n");
  const char* old = std::getenv("MTOOLSRC");
  std::string saved = old ? old : "";
  setenv("MTOOLSRC", config.c_str(), 1);
  drives_.Set('E', "");
  ASSERT_EQ(drives_.Resolve('E').kind, DriveKind::MtoolsDrive);
  files_.ReplaceWhole("E:FIUSE.DAT", "settings");
  EXPECT_TRUE(files_.Exists("e:fiuse.dat"));
  EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "settings");  // the same image
  auto record = files_.OpenRandom("E:RFILE.DAT");
  record->WriteAt(0, std::string(32, 'r'));
  record->Close();
  EXPECT_EQ(files_.ReadWhole("E:RFILE.DAT"), std::string(32, 'r'));
  EXPECT_EQ(files_.FreeBytes("E:"), files_.FreeBytes("B:"));
  if (old) setenv("MTOOLSRC", saved.c_str(), 1);
  else unsetenv("MTOOLSRC");
}

// mtools that hangs is cut off at the limit; mtools that is not there at all
// cannot read the drive either.
TEST_F(MtoolsFilesOnAnImage, MtoolsThatHangsOrIsMissing) {
  std::string bin = scratch_ / "bin";
  std::filesystem::create_directory(bin);
  const char* oldPath = std::getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  setenv("PATH", bin.c_str(), 1);
  MtoolsFiles files(drives_.Resolve('B'), std::chrono::milliseconds(300));
  EXPECT_EQ(CodeOf([&] { files.Read("FIUSE.DAT"); }), kDriveNotReady);
  test::WriteHostFile(bin + "/mdir", "#!/bin/sh\nexec /bin/sleep 30\n");
  chmod((bin + "/mdir").c_str(), 0755);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CodeOf([&] { files.Exists("FIUSE.DAT"); }), kDriveNotReady);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace korv
