// Drives that name an image in another format: archival floppy images
// (ImageDisk, TeleDisk, CopyQM), compressed images and archives, and raw
// images under names mtools would misread. Each reads exactly as the raw
// image it came from; what cannot be read answers with the PC's codes;
// nothing is written to a source; the private copies go at the end.
#include "platform/drives/drive_images.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/host/dos_error.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/drives/image_formats.h"
#include "platform/host/private_directory.h"
#include "tests/support/dos_error_code.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CodeOf;
using test::ArchivalFormat;
using test::ArchiveKind;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::FatTime;
using test::ReadHostFile;
using test::ScratchDirectory;

// Runs the step and hands back the text of the DosError it throws, or an empty string when it ends
// normally. An exception of another type passes through and fails the calling test.
std::string MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const DosError& e) {
    return e.what();
  }
  return {};
}

// The answer has to come from the content alone, since no file name is passed. The table pairs
// real headers with near misses: a "TD" cut off after two bytes, a DOS boot sector, nothing at
// all, and plain text must come out as Raw.
TEST(ImageFormats, FoundFromTheFirstBytes) {
  using namespace std::string_view_literals;
  struct Case {
    // A string_view made with the sv suffix keeps the NUL bytes inside the header. Through a plain
    // C string the TeleDisk header would end at its first NUL and shrink to "TD", which is the
    // too-short case. Where a literal is split in two, as in "\xfd" "7zXZ", the split stops the
    // hex escape from taking in the digit or letter that follows.
    std::string_view head;
    ImageFormat format;
  } cases[] = {
      {"IMD 1.18: 25/12/2026\r\n"sv, ImageFormat::ImageDisk},
      {"TD\0\x8f\x15\x02\x00\x00\x00\x02\x00\x00"sv, ImageFormat::TeleDisk},
      {"td\0\x8f\x15\x02\x00\x00\x00\x02\x00\x00"sv, ImageFormat::TeleDisk},
      {"TD"sv, ImageFormat::Raw},  // too short for a TeleDisk header
      {"CQ\x14\0\2"sv, ImageFormat::CopyQM},
      {"MV - CPCEMU Disk-File\r\n"sv, ImageFormat::CpcDsk},
      {"EXTENDED CPC DSK File\r\n"sv, ImageFormat::CpcDsk},
      {"LBS\x01" "DSK\x02"sv, ImageFormat::LibdskStore},
      {"PK\x03\x04\x14\0"sv, ImageFormat::Zip},
      {"PK\x05\x06\0\0"sv, ImageFormat::Zip},
      {"\x1f\x8b\x08\0"sv, ImageFormat::Gzip},
      {"\xfd" "7zXZ\0\0"sv, ImageFormat::Xz},
      {"7z\xbc\xaf\x27\x1c\0\x04"sv, ImageFormat::SevenZip},
      {"BZh91AY"sv, ImageFormat::Bzip2},
      {"\xeb\x3c\x90MSDOS5.0"sv, ImageFormat::Raw},
      {""sv, ImageFormat::Raw},
      {"This is not a floppy."sv, ImageFormat::Raw},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SniffImageFormat(c.head), c.format) << ImageFormatName(c.format);
  }
}

// Decides which member of an archive is taken for the disk. The name, the size and the leading
// bytes can each speak for a member, so these cases vary them, and the text files usually packed
// beside an image must be turned down.
TEST(ImageFormats, FloppyImagesInAnArchive) {
  std::string fat(1474560, '\0');
  fat[0] = '\xeb';
  fat[11] = 0;
  // The sector size is a little-endian word at offsets 11 and 12 of the boot sector, so 0 and 2
  // give 0 + 2 * 256 = 512.
  fat[12] = 2;  // 512 bytes a sector
  EXPECT_TRUE(LooksLikeFloppyImage("DISK1", fat));
  EXPECT_TRUE(LooksLikeFloppyImage("odd.bin", std::string(737280, 'x')));  // a floppy's size
  // Five bytes are neither a floppy's size nor a known header, so here the extension has to be
  // enough, in capitals and with a directory in front.
  EXPECT_TRUE(LooksLikeFloppyImage("games/Disk 2.IMA", "short"));
  // The reverse case: the name says nothing and the size is wrong, but the ImageDisk header is
  // there.
  EXPECT_TRUE(LooksLikeFloppyImage("x", "IMD 1.17: 01/01/1990"));
  EXPECT_FALSE(LooksLikeFloppyImage("README.TXT", "Disk 1 of 2.\r\n"));
  EXPECT_FALSE(LooksLikeFloppyImage("FILE_ID.DIZ", std::string(1000, ' ')));
}

// One floppy in every format, read through the drive layer as KORVANE3's
// F1/F2 (the drive's listing) and XFERDISK (files of drive A) read it.
class ImageFormatsOnADrive : public ::testing::Test {
 protected:
  // The file system and the drives are both built on map_, so a drive set in the map is seen
  // through either of them. The current directory is a subdirectory of its own, apart from the
  // images.
  ImageFormatsOnADrive() : files_(map_), drives_(map_, files_) {
    std::filesystem::create_directory(scratch_ / "cwd");
    map_.SetCurrentDirectory(scratch_ / "cwd");
  }

  // A 1.44M floppy with a label, a few files and a subdirectory.
  std::string MakeRaw(const std::string& name, FatFormat format = FatFormat::k1440K) {
    // The name is relative to the scratch directory and the result is the full path. Some tests
    // call this again with the same name to put a new raw image in place of the old one.
    FatImage image(scratch_ / name, format, "SHELF DISK");
    // The dates are fixed so that listings can be compared as text. GAME.EXE needs 79 sectors of
    // 512 bytes, so reading it back also follows a file over many sectors, not just one.
    image.Add({FatFile("README.TXT", "Read me first.\r\n", FatTime{1991, 5, 4, 9, 30}),
               FatFile("GAME.EXE", std::string(40000, 'g'), FatTime{1990, 12, 24, 18, 5}),
               FatFile("FIUSE.DAT", "settings bytes", FatTime{1989, 1, 1, 0, 0})});
    image.MakeDirectory("SAVES");
    return image.path();
  }

  // Leaves the image in drive A. The tests rely on this: reads and writes of "A:" names after a
  // call go to the image listed last.
  std::string Listing(const std::string& path) {
    map_.Set('A', path);
    return FormatDirListing(drives_.List('A'));
  }

  // Takes the full path of the raw image but a bare name for the result, which goes into the
  // scratch directory and is returned as a full path.
  std::string Archival(const std::string& raw, ArchivalFormat format, const std::string& name) {
    std::string out = scratch_ / name;
    test::MakeArchivalImage(raw, format, out);
    return out;
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteHostFile(scratch_ / name, bytes);
    return scratch_ / name;
  }

  // Members are built in this order and destroyed in reverse. The map must exist before the file
  // system and the drives that are built on it, and the scratch directory must outlive all three
  // because their images lie in it.
  ScratchDirectory scratch_;
  DriveMap map_;
  HostFileSystem files_;
  HostDrives drives_;
  VideoBuffer video_;
};

// The listing of the raw image is the yardstick, and every other packing of the same bytes must
// give the identical text. The nested cases need more than one step, for example zip to gzip to
// CopyQM to raw.
TEST_F(ImageFormatsOnADrive, EveryFormatReadsAsTheRawImage) {
  std::string raw = MakeRaw("shelf.img");
  std::string rawBytes = ReadHostFile(raw);
  std::string expected = Listing(raw);
  // Checked before the comparisons, because an empty or broken listing would otherwise agree with
  // equally broken ones. The time 18:05 of GAME.EXE must show as 6:05p.
  ASSERT_NE(expected.find("SHELF DISK"), std::string::npos) << expected;
  ASSERT_NE(expected.find("GAME     EXE    40000  12-24-90   6:05p"), std::string::npos) << expected;

  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "shelf.imd");
  std::string td0 = Archival(raw, ArchivalFormat::kTeleDisk, "SHELF.TD0");
  std::string cqm = Archival(raw, ArchivalFormat::kCopyQM, "shelf.cqm");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"ImageDisk", imd},
      {"TeleDisk", td0},
      {"CopyQM", cqm},
      // Named for another format, or not at all: the content decides.
      {"ImageDisk named .img", Write("misnamed.img", ReadHostFile(imd))},
      {"TeleDisk without a name", Write("disk", ReadHostFile(td0))},
      {"zip of the raw image", Write("shelf.zip", MakeArchive(ArchiveKind::kZip, {{"SHELF.IMG", rawBytes}}))},
      {"zip of the image and its notes",
       Write("notes.zip", MakeArchive(ArchiveKind::kZip, {{"README.TXT", "Disk 1 of 1\r\n"},
                                                          {"FILE_ID.DIZ", "A shelf disk"},
                                                          {"disk1.ima", rawBytes}}))},
      {"gzip of the raw image", Write("shelf.img.gz", MakeArchive(ArchiveKind::kGzip, {{"data", rawBytes}}))},
      {"xz of the raw image", Write("shelf.img.xz", MakeArchive(ArchiveKind::kXz, {{"data", rawBytes}}))},
      {"bzip2 of the raw image", Write("shelf.img.bz2", MakeArchive(ArchiveKind::kBzip2, {{"data", rawBytes}}))},
      {"7z of the raw image", Write("shelf.7z", MakeArchive(ArchiveKind::kSevenZip, {{"SHELF.IMG", rawBytes}}))},
      {"zip of the ImageDisk image",
       Write("imd.zip", MakeArchive(ArchiveKind::kZip, {{"SHELF.IMD", ReadHostFile(imd)}}))},
      {"gzip of the TeleDisk image", Write("td0.gz", MakeArchive(ArchiveKind::kGzip, {{"data", ReadHostFile(td0)}}))},
      {"zip of a gzip of the CopyQM image",
       Write("cqm.zip",
             MakeArchive(ArchiveKind::kZip,
                         {{"SHELF.CQM.GZ", MakeArchive(ArchiveKind::kGzip, {{"data", ReadHostFile(cqm)}})}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the drive is touched, for the comparison at the end of the pass.
    std::string before = ReadHostFile(c.path);
    // This has to come first in the pass, as it puts the case's image into drive A for the reads
    // below.
    EXPECT_EQ(Listing(c.path), expected);
    EXPECT_EQ(files_.ReadWhole("A:FIUSE.DAT"), "settings bytes");
    EXPECT_EQ(files_.ReadWhole("A:GAME.EXE"), std::string(40000, 'g'));
    EXPECT_TRUE(files_.Exists("A:README.TXT"));
    EXPECT_EQ(ReadHostFile(c.path), before);  // the source is only read
  }
}

// Four sizes in three formats make twelve conversions. The source is called size.arc each time, so
// the name gives no hint of the format, and a copy kept from the previous pass would show up as a
// wrong listing when the size changes.
TEST_F(ImageFormatsOnADrive, EveryFloppySizeConverts) {
  for (FatFormat format : {FatFormat::k360K, FatFormat::k720K, FatFormat::k1200K, FatFormat::k2880K}) {
    std::string raw = MakeRaw("size.img", format);
    std::string expected = Listing(raw);
    for (ArchivalFormat archival : {ArchivalFormat::kImageDisk, ArchivalFormat::kTeleDisk, ArchivalFormat::kCopyQM}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + "/" + std::to_string(static_cast<int>(archival)));
      std::string path = Archival(raw, archival, "size.arc");
      EXPECT_EQ(Listing(path), expected);
      std::filesystem::remove(path);
    }
  }
}

// Each bad source is tried through the listing, a file read and the DIR command, and the three
// must agree on the code. The message must also name the reason, so that a failure for some other
// cause is not taken for the expected one.
TEST_F(ImageFormatsOnADrive, ImagesThatCannotBeReadAnswerWithThePcCodes) {
  std::string raw = MakeRaw("good.img");
  std::string imd = ReadHostFile(Archival(raw, ArchivalFormat::kImageDisk, "good.imd"));
  std::string td0 = ReadHostFile(Archival(raw, ArchivalFormat::kTeleDisk, "good.td0"));
  std::string rawBytes = ReadHostFile(raw);
  std::string damagedTd0 = td0;
  // Starts behind the 12-byte TeleDisk header, so the file is still recognised as TeleDisk and it
  // is the conversion that fails. The offsets 12, 19, 26 and so on up to 397 are overwritten.
  for (std::size_t i = 12; i < 400 && i < damagedTd0.size(); i += 7) damagedTd0[i] = '\xff';
  std::string damagedZip = MakeArchive(ArchiveKind::kZip, {{"SHELF.IMG", rawBytes}});
  // A zip keeps its central directory at the end, so the front half still starts like a zip but
  // has lost its table of contents.
  damagedZip.resize(damagedZip.size() / 2);
  std::string damagedGz = MakeArchive(ArchiveKind::kGzip, {{"data", rawBytes}});
  // Exclusive-or with a nonzero value is sure to change each byte it touches, where storing a
  // constant might leave one as it was. Starting at 20 leaves the leading bytes alone, so the file
  // still counts as gzip.
  for (std::size_t i = 20; i < damagedGz.size(); i += 97) damagedGz[i] ^= 0x5a;
  struct Case {
    const char* name;
    std::string bytes;  // none: the file is missing
    int code;
    const char* reason;
  } cases[] = {
      {"missing image", {}, kDriveNotReady, "no such image"},
      {"ImageDisk cut after its header", imd.substr(0, 40), kMediaError, "ImageDisk"},
      {"TeleDisk with damaged tracks", damagedTd0, kMediaError, "TeleDisk"},
      {"zip without an image", MakeArchive(ArchiveKind::kZip, {{"README.TXT", "No disk here.\r\n"}}), kMediaError,
       "no disk image in the archive"},
      {"empty zip", MakeArchive(ArchiveKind::kZip, {}), kMediaError, "no disk image"},
      {"zip of two images", MakeArchive(ArchiveKind::kZip, {{"A.IMG", rawBytes}, {"B.IMG", rawBytes}}), kMediaError,
       "more than one disk image"},
      {"zip cut in half", damagedZip, kMediaError, "archive"},
      {"damaged gzip", damagedGz, kMediaError, "archive"},
      {"gzip of a text", MakeArchive(ArchiveKind::kGzip, {{"data", "Not a floppy at all.\r\n"}}), kMediaError, ""},
      {"zip of a file that is not FAT", MakeArchive(ArchiveKind::kZip, {{"X.IMG", std::string(737280, '\xe5')}}),
       kMediaError, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file names carry no extension and often contain blanks, so the format has to be found
    // from the content.
    std::string path = scratch_ / (std::string("case-") + c.name);
    if (!c.bytes.empty()) test::WriteHostFile(path, c.bytes);
    map_.Set('A', path);
    EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), c.code);
    EXPECT_NE(MessageOf([&] { drives_.List('A'); }).find(c.reason), std::string::npos)
        << MessageOf([&] { drives_.List('A'); });
    EXPECT_EQ(CodeOf([&] { files_.ReadWhole("A:FIUSE.DAT"); }), c.code);
    EXPECT_EQ(CodeOf([&] { drives_.RunCommand("DIR A: > FILEDAT", video_); }), c.code);
  }
}

// The converter is a separate program, replaced here by scripts. Drive A keeps one unchanged
// source throughout, so the last, different code also shows that a failed conversion is tried
// again and not remembered.
TEST_F(ImageFormatsOnADrive, AConverterThatCrashesOrHangsIsAnUnreadableImage) {
  std::string raw = MakeRaw("good.img");
  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "good.imd");
  map_.Set('A', imd);
  std::string crash = Write("crashing-dsktrans", "#!/bin/sh\nkill -SEGV $$\n");
  // With exec the shell becomes the sleep itself, so there is a single process to stop and no
  // child left running behind a killed shell.
  std::string hang = Write("hanging-dsktrans", "#!/bin/sh\nexec sleep 30\n");
  // Without the execute bit the script could not be started, which is the separate case at the end
  // of this test.
  chmod(crash.c_str(), 0755);
  chmod(hang.c_str(), 0755);

  map_.images().conversion.program = crash;
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kMediaError);
  EXPECT_NE(MessageOf([&] { drives_.List('A'); }).find("signal 11"), std::string::npos);
  map_.images().conversion.program = hang;
  // The limit is far below the 30 seconds of the sleep. The 10 seconds allowed below leave room
  // for a slow machine and still prove that the sleep was not waited out.
  map_.images().conversion.limit = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kMediaError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  map_.images().conversion.program = scratch_ / "no-such-dsktrans";
  // A converter that cannot be started says nothing about the disk, so the code differs from that
  // of an unreadable image.
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kDeviceIoError);
}

// A converted drive is a write-protected floppy: every write answers 70,
// and the source keeps its bytes.
TEST_F(ImageFormatsOnADrive, AConvertedDriveIsWriteProtected) {
  std::string raw = MakeRaw("good.img");
  std::string zip = Write("good.zip", MakeArchive(ArchiveKind::kZip, {{"GOOD.IMG", ReadHostFile(raw)}}));
  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "good.imd");
  for (const std::string& path : {imd, zip}) {
    SCOPED_TRACE(path);
    std::string before = ReadHostFile(path);
    map_.Set('B', path);
    EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole("B:FIUSE.DAT", "new"); }), kPermissionDenied);
    EXPECT_EQ(CodeOf([&] { files_.WriteScratch("B:FILEDAT", "new"); }), kPermissionDenied);
    EXPECT_EQ(CodeOf([&] { files_.Remove("B:README.TXT"); }), kPermissionDenied);
    EXPECT_EQ(CodeOf([&] { files_.Rename("B:README.TXT", "B:READ.ME"); }), kPermissionDenied);
    // RFILE.DAT is not on this floppy, so opening it would mean creating it, and the refusal comes
    // at the open. FIUSE.DAT below exists, so it opens for reading.
    EXPECT_EQ(CodeOf([&] { files_.OpenRandom("B:RFILE.DAT"); }), kPermissionDenied);
    auto random = files_.OpenRandom("B:FIUSE.DAT");
    EXPECT_EQ(random->Size(), 14u);  // reading works
    // The write itself is accepted and the refusal comes from Close, so a caller that skips Close
    // would not learn that its change was lost.
    random->WriteAt(0, "changed");
    EXPECT_EQ(CodeOf([&] { random->Close(); }), kPermissionDenied);
    random.reset();
    EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "settings bytes");
    EXPECT_EQ(ReadHostFile(path), before);
  }
  // A raw image stays writable where it is.
  map_.Set('B', raw);
  // The last pass left the zip in drive B. Setting the raw image in its place must lift the
  // protection as well.
  files_.ReplaceWhole("B:FIUSE.DAT", "new");
  EXPECT_EQ(files_.ReadWhole("B:FIUSE.DAT"), "new");
}

// The drive is read again at every reading; the conversion is made again
// only when the source changed.
TEST_F(ImageFormatsOnADrive, ConvertedAgainOnlyWhenTheSourceChanges) {
  std::string raw = MakeRaw("one.img");
  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "drive-a.imd");
  map_.Set('A', imd);
  std::string first = FormatDirListing(drives_.List('A'));
  drives_.List('A');
  files_.ReadWhole("A:README.TXT");
  // Two listings and a file read have shared one conversion.
  EXPECT_EQ(map_.images().conversions(), 1);

  // Another floppy "in the drive": the same name, other contents.
  FatImage other(scratch_ / "two.img", FatFormat::k720K, "OTHER");
  other.Add(FatFile("ONLY.TXT", "x"));
  test::MakeArchivalImage(other.path(), ArchivalFormat::kTeleDisk, scratch_ / "two.td0");
  // The rename replaces the source in one step. The name still ends in .imd while the content is
  // now TeleDisk, so both the change and the new format have to be noticed.
  std::filesystem::rename(scratch_ / "two.td0", imd);
  std::string second = FormatDirListing(drives_.List('A'));
  EXPECT_EQ(map_.images().conversions(), 2);
  EXPECT_NE(second, first);
  EXPECT_NE(second.find("ONLY     TXT"), std::string::npos) << second;

  // Back to a raw image under the same name: read where it is, no copy.
  std::filesystem::copy_file(raw, imd, std::filesystem::copy_options::overwrite_existing);
  // The raw image is the one the first conversion was made from, so its listing must match the
  // first again, with the count still at 2.
  EXPECT_EQ(FormatDirListing(drives_.List('A')), first);
  EXPECT_EQ(map_.images().conversions(), 2);
}

// mtools reads "|", "@@" and "$NAME" in its -i argument for a syntax of its
// own; the drive layer hands it a plain name, so such paths read and write.
TEST_F(ImageFormatsOnADrive, PathsMtoolsWouldMisread) {
  std::string raw = MakeRaw("plain.img");
  std::string expected = Listing(raw);
  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "plain.imd");
  // Besides the mtools syntax these hold characters that a shell would act on: brackets, a
  // backtick, an ampersand, a double blank. A command line built without quoting would break on
  // them.
  const char* names[] = {"Games (1991).img", "a)b.img", "back`tick`.img", "pipe|disk.img", "this&that.img",
                         "disk@@1024.img",   "$HOME.img", "two  blanks .img", "-i.img"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string path = scratch_ / name;
    std::filesystem::copy_file(raw, path);
    EXPECT_EQ(Listing(path), expected);
    files_.ReplaceWhole("A:NOTES.TXT", "written");
    EXPECT_EQ(files_.ReadWhole("A:NOTES.TXT"), "written");
    // The original keeps its bytes, so a difference shows that the write reached the file named in
    // the drive and did not end in some private copy.
    EXPECT_NE(ReadHostFile(path), ReadHostFile(raw));  // written into that very file

    std::string imdPath = path + ".imd";
    std::filesystem::copy_file(imd, imdPath);
    // The same awkward path once more, now as the source of a conversion.
    EXPECT_EQ(Listing(imdPath), expected);
  }
}

// A raw image under a plain path is handed to mtools as it is, with no
// private directory; under any other path through a link in one. The same
// source turning into an archival image gets its copy, and back.
TEST_F(ImageFormatsOnADrive, APlainPathReachesMtoolsAsItIs) {
  // The count covers the whole process and may not start at zero, so the tests compare it with its
  // value at the start.
  int before = PrivateDirectoryCount();
  std::string raw = MakeRaw("plain-disk_1.img");
  std::string expected = Listing(raw);
  EXPECT_EQ(map_.images().View(raw, "drive A:").mtoolsPath, raw);
  EXPECT_EQ(PrivateDirectoryCount(), before);

  std::string odd = scratch_ / "odd $name.img";
  std::filesystem::copy_file(raw, odd);
  std::string view = map_.images().View(odd, "drive A:").mtoolsPath;
  EXPECT_NE(view, odd);
  EXPECT_TRUE(std::filesystem::is_symlink(view));
  // The link must lead straight to the source, since writes through it have to land in the user's
  // own file.
  EXPECT_EQ(std::filesystem::read_symlink(view), odd);
  EXPECT_EQ(Listing(odd), expected);
  // Asking for the view and then listing the drive have shared one directory.
  EXPECT_EQ(PrivateDirectoryCount(), before + 1);

  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "plain.imd");
  std::filesystem::copy_file(imd, raw, std::filesystem::copy_options::overwrite_existing);
  // The content under this path has just become ImageDisk, so the path itself can no longer be
  // handed to mtools and a converted copy takes its place.
  EXPECT_NE(map_.images().View(raw, "drive A:").mtoolsPath, raw);
  EXPECT_EQ(Listing(raw), expected);
  MakeRaw("plain-disk_1.img");
  EXPECT_EQ(map_.images().View(raw, "drive A:").mtoolsPath, raw);
  EXPECT_EQ(Listing(raw), expected);
}

// Uses a map of its own in an inner scope, because the fixture's map lives until the test is over
// and its removal could not be observed here.
TEST_F(ImageFormatsOnADrive, PrivateCopiesAreExclusiveAndGoWithTheDrives) {
  int before = PrivateDirectoryCount();
  std::string view;
  {
    DriveMap map;
    map.SetCurrentDirectory(scratch_ / "cwd");
    HostFileSystem files(map);
    HostDrives drives(map, files);
    std::string raw = MakeRaw("gone.img");
    map.Set('A', Archival(raw, ArchivalFormat::kImageDisk, "gone.imd"));
    drives.List('A');
    // Asked for after the listing, this must give the copy already made, which the count of one
    // new directory below confirms.
    view = map.images().View(scratch_ / "gone.imd", "drive A:").mtoolsPath;
    std::string dir = view.substr(0, view.rfind('/'));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // Open to the owner alone, so other users of the machine can neither read the copy nor put
    // files beside it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Both sides are made canonical first, as a link in either path could make equal directories
    // look different.
    EXPECT_NE(std::filesystem::canonical(dir).parent_path(), std::filesystem::canonical(scratch_ / "cwd"));
    // The copy is the complete raw floppy: 2 sides * 80 tracks * 18 sectors * 512 bytes = 1474560.
    EXPECT_EQ(std::filesystem::file_size(view), 1474560u);
    EXPECT_EQ(PrivateDirectoryCount(), before + 1);
  }
  EXPECT_FALSE(std::filesystem::exists(view));
  EXPECT_FALSE(std::filesystem::exists(view.substr(0, view.rfind('/'))));
  EXPECT_EQ(PrivateDirectoryCount(), before);
}

// Private directories made on many threads at once (the tool's readers,
// each with drives of its own) each get a slot of their own in the table
// that a signal's removal reads, and leave it when they go.
TEST(ImageFormatsPrivateDirectories, MadeOnManyThreadsAtOnceEachIsKnownAndGoes) {
  const int before = PrivateDirectoryCount();
  constexpr int kThreads = 8;
  // Sized before the threads start, so that each thread stores into an element of its own and the
  // vector is never resized under them. No lock is needed for that.
  std::vector<std::unique_ptr<PrivateDirectory>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &made] { made[static_cast<std::size_t>(t)] = std::make_unique<PrivateDirectory>(); });
  for (std::thread& t : threads) t.join();
  std::set<std::string> paths;
  for (const auto& d : made) paths.insert(d->path());
  // The set drops duplicates, so eight entries mean that no two threads were given the same
  // directory.
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(PrivateDirectoryCount(), before + kThreads);
  // The threads have been joined by now. Destroying one that is still joinable would end the
  // program.
  threads.clear();
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([t, &made] { made[static_cast<std::size_t>(t)].reset(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(PrivateDirectoryCount(), before);
  for (const std::string& p : paths) EXPECT_FALSE(std::filesystem::exists(p)) << p;
}

// A program that ends on a signal (the handlers call the removal) or
// through exit() without unwinding leaves no private copy behind.
TEST_F(ImageFormatsOnADrive, PrivateCopiesGoOnExitAndOnSignals) {
  std::string raw = MakeRaw("signal.img");
  std::string imd = Archival(raw, ArchivalFormat::kImageDisk, "signal.imd");
  // The parent's own copy, which the child inherits a note of and must
  // leave alone.
  map_.Set('B', Archival(raw, ArchivalFormat::kTeleDisk, "parent.td0"));
  // Asking for the view makes the copy now, before the fork, so the child starts with the parent's
  // directory already noted.
  std::string parentView = map_.images().View(scratch_ / "parent.td0", "drive B:").mtoolsPath;
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "signal" : "exit");
    int pipeFds[2];
    // The child reports the path of its copy through this pipe, as the parent has no other way to
    // learn it.
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeFds[0]);
      auto* map = new DriveMap;  // never destroyed: only the exit paths remove
      map->Set('A', imd);
      std::string path = map->images().View(imd, "drive A:").mtoolsPath;
      [[maybe_unused]] ssize_t n = write(pipeFds[1], path.data(), path.size());
      close(pipeFds[1]);
      if (bySignal) {
        signal(SIGTERM, [](int) {
          RemovePrivateDirectoriesFromSignal();
          // Leaves without the exit handlers, so the removal can only have come from the call
          // above. The status 3 tells the parent that the handler ran.
          _exit(3);
        });
        raise(SIGTERM);
      }
      // Runs the exit handlers but destroys no local objects, so the child does not tear down the
      // fixture it shares with the parent.
      std::exit(0);
    }
    // While the parent held the writing end open, the read below would wait for ever if the child
    // died before writing.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    int status = 0;
    // The child removes its copy as it ends, so the checks on the disk have to wait for that.
    waitpid(pid, &status, 0);
    // Must stop the test here: a failed read gives -1, which would turn into a huge length in the
    // string built next.
    ASSERT_GT(n, 0);
    std::string path(buffer, static_cast<std::size_t>(n));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), bySignal ? 3 : 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(std::filesystem::exists(path.substr(0, path.rfind('/'))));
    EXPECT_TRUE(std::filesystem::exists(parentView));
  }
}

}  // namespace
}  // namespace korv
