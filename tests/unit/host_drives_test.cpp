// Drive listings: the MS-DOS listing form, FAT images and directory drives,
// the PC's error codes, and the two DIR command forms.
#include "platform/drives/host_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>

#include "platform/host/dos_error.h"
#include "tests/support/dos_error_code.h"
#include "tests/support/fault_injecting_file_system.h"
#include "platform/drives/host_file_system.h"
#include "tests/support/virtual_machine.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CodeOf;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::FatTime;
using test::ScratchDirectory;

// Fills an entry from plain values without checking them, so a test can pass month 13 or minute 70
// and see how the formatter copes. The year is the full one, as 1987, not 87.
DirectoryEntry Entry(const char* name, const char* ext, std::uint64_t size, int y, int mo, int d, int h, int mi,
                     bool dir = false) {
  DirectoryEntry e;
  e.name = name;
  e.extension = ext;
  e.size = size;
  e.isDirectory = dir;
  e.year = y;
  e.month = mo;
  e.day = d;
  e.hour = h;
  e.minute = mi;
  return e;
}

// Cuts the text at each CR LF and drops the pair. A CR LF at the very end adds no empty last line,
// so "\r\nab\r\n" gives "" and "ab"; empty text gives no lines at all. A lone CR or LF stays
// inside its line.
std::vector<std::string> Lines(const std::string& crlfText) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < crlfText.size()) {
    auto end = crlfText.find("\r\n", start);
    // A tail without CR LF still counts as a line. The loop has to stop here, because npos + 2
    // wraps round to 1 and the search would start over near the beginning.
    if (end == std::string::npos) {
      lines.push_back(crlfText.substr(start));
      break;
    }
    lines.push_back(crlfText.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(HostDrivesListingForm, ExactBytes) {
  DriveListing listing;
  listing.drive = 'A';
  // The label comes with its padding to 11 characters, and the listing prints that padding too.
  listing.label = "MYDISK     ";
  listing.freeBytes = 9216;
  // The times cover the edges of the 12-hour clock: 12:00 is 12:00p, 0:05 is 12:05a, 13:30 is
  // 1:30p and 23:59 is 11:59p. A folder shows <DIR> in place of its size but still counts in "4
  // File(s)".
  listing.entries = {Entry("COMMAND", "COM", 25307, 1987, 3, 17, 12, 0),
                     Entry("SUBDIR", "", 0, 1987, 3, 17, 0, 5, true),
                     Entry("README", "", 0, 1999, 12, 31, 13, 30),
                     Entry("A", "B", 1234567, 2026, 1, 2, 23, 59)};
  EXPECT_EQ(FormatDirListing(listing),
            "\r\n"
            " Volume in drive A is MYDISK     \r\n"
            " Directory of  A:\\\r\n"
            "\r\n"
            "COMMAND  COM    25307   3-17-87  12:00p\r\n"
            "SUBDIR       <DIR>      3-17-87  12:05a\r\n"
            "README              0  12-31-99   1:30p\r\n"
            "A        B    1234567   1-02-26  11:59p\r\n"
            "        4 File(s)      9216 bytes free\r\n");

  // Without a label the volume line changes its wording, and without entries the summary follows
  // directly after the blank line.
  listing.label.reset();
  listing.drive = 'E';
  listing.entries.clear();
  listing.freeBytes = 1457664;
  EXPECT_EQ(FormatDirListing(listing),
            "\r\n"
            " Volume in drive E has no label\r\n"
            " Directory of  E:\\\r\n"
            "\r\n"
            "        0 File(s)   1457664 bytes free\r\n");
}

// Whatever the entry holds, its line is 39 characters and the summary 38,
// so the catalogue's parser tells them apart by length.
TEST(HostDrivesListingForm, LineLengthsHoldForOddEntries) {
  DriveListing listing;
  listing.freeBytes = 123456789012ULL;  // more than the field takes
  // Each entry breaks a different field: a size over nine digits, a year that ends in 00, control
  // characters with date parts beyond their ranges, and a name and extension too long for 8 and 3.
  listing.entries = {Entry("HUGE", "BIN", 99999999999ULL, 1980, 1, 1, 0, 0),
                     Entry("Y2K", "TXT", 1, 2000, 1, 1, 12, 0),
                     Entry("ODD\r\n\x1a", "\n", 5, 2107, 13, 40, 25, 70),
                     Entry("LONGERTHAN8", "EXTRA", 5, 1990, 6, 6, 6, 6)};
  std::vector<std::string> lines = Lines(FormatDirListing(listing));
  // Nine lines are a blank, volume, directory, a blank, four entries and the summary. A CR LF let
  // through from the third name would split its line and raise this count.
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(lines[i].size(), 39u) << lines[i];
  // The size is capped at 999999999, which fills its nine columns and so touches the extension.
  // The 39 characters are 8 for the name, a space, 3 for the extension, 9 for the size and 18 for
  // date and time.
  EXPECT_EQ(lines[4], "HUGE     BIN999999999   1-01-80  12:00a");
  // CR, LF and 0x1A each become an underscore, so the name keeps its length of six and is then
  // padded to eight.
  EXPECT_EQ(lines[6].substr(0, 12), "ODD___   _  ");
  EXPECT_EQ(lines[7].substr(0, 12), "LONGERTH EXT");
  EXPECT_EQ(lines[8], "        4 File(s) 999999999 bytes free");
}

// The entry lines are put together digit by digit; they are exactly what
// printf's fields make of the same entry, whatever it holds.
TEST(HostDrivesListingForm, EntryLinesAreThePrintfFields) {
  // A second, independent way to the same line, for comparison with FormatDirListing. Values out
  // of range are clamped to the nearest valid one rather than refused: month 14 prints as 12, hour
  // -1 as 12 a.m.
  auto printfLine = [](const DirectoryEntry& e) {
    auto clamp = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    char size[16];
    if (e.isDirectory) std::snprintf(size, sizeof size, " <DIR>   ");
    else std::snprintf(size, sizeof size, "%9llu", static_cast<unsigned long long>(std::min<std::uint64_t>(e.size, 999999999)));
    int hour = clamp(e.hour, 0, 23);
    char rest[32];
    // The year is reduced to two digits in a way that also holds for negative years, where % alone
    // would give a negative remainder. Hours 0 and 12 both leave 0 after % 12 and must print as
    // 12.
    std::snprintf(rest, sizeof rest, "  %2d-%02d-%02d  %2d:%02d%c", clamp(e.month, 1, 12), clamp(e.day, 1, 31),
                  ((e.year % 100) + 100) % 100, hour % 12 == 0 ? 12 : hour % 12, clamp(e.minute, 0, 59),
                  hour < 12 ? 'a' : 'p');
    // Padding comes before cutting, so short and long names alike end at exactly 8 and 3
    // characters.
    std::string name = (e.name + std::string(8, ' ')).substr(0, 8), ext = (e.extension + "   ").substr(0, 3);
    return name + " " + ext + size + rest;
  };
  // The fixed seed gives the same draws at each run, so a failing round can be repeated.
  std::mt19937_64 random(437);
  // The sizes sit where the number of digits changes and around the cap of 999999999. With the 0
  // to 2 added below, the last one can wrap past the 64-bit maximum to 0 or 1.
  const std::uint64_t sizes[] = {0, 1, 9, 10, 99999, 999999999, 1000000000, ~0ULL};
  for (int round = 0; round < 2000; ++round) {
    const std::string name = "F" + std::to_string(round % 97);
    // The ranges reach past both ends of what is valid: years 1800 to 2199, months -1 to 14, days
    // -1 to 33, hours -1 to 25, minutes -2 to 61. About one entry in nine is a folder, whose size
    // must not show.
    DirectoryEntry e = Entry(name.c_str(), round % 3 ? "TXT" : "", sizes[round % 8] + random() % 3,
                             static_cast<int>(random() % 400) - 100 + 1900, static_cast<int>(random() % 16) - 1,
                             static_cast<int>(random() % 35) - 1, static_cast<int>(random() % 27) - 1,
                             static_cast<int>(random() % 64) - 2, random() % 9 == 0);
    DriveListing listing;
    // The shift by three pairs each entry size with a different free count, so mixing up the two
    // fields would show.
    listing.freeBytes = sizes[(round + 3) % 8];
    listing.entries = {e};
    std::vector<std::string> lines = Lines(FormatDirListing(listing));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], printfLine(e)) << round;
    char summary[64];
    std::snprintf(summary, sizeof summary, "%9llu File(s) %9llu bytes free", 1ULL,
                  static_cast<unsigned long long>(std::min<std::uint64_t>(listing.freeBytes, 999999999)));
    EXPECT_EQ(lines[5], summary) << round;
  }
}

// Gives each test a drive map, a file system and a HostDrives over a scratch directory. Members
// are built in the order they are declared, so map_ must stay above files_ and drives_, which are
// constructed from it.
class HostDrivesOfAMap : public ::testing::Test {
 protected:
  HostDrivesOfAMap() : files_(map_), drives_(map_, files_) {
    std::filesystem::create_directory(scratch_ / "cwd");
    map_.SetCurrentDirectory(scratch_ / "cwd");
    // These four letters name files that do not exist, so a drive a test has not set up itself
    // cannot be read. C is left unset on purpose, because one test relies on its fallback to the
    // current directory.
    for (char d : {'A', 'B', 'D', 'E'}) map_.Set(d, scratch_ / (std::string("none-") + d));
  }

  // Reads in binary so that the CR LF pairs can be compared byte for byte. A missing file gives an
  // empty string, so a check that some text is absent does not prove that the file was written.
  std::string Filedat() {
    std::ifstream in(scratch_ / "cwd/FILEDAT", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ScratchDirectory scratch_;
  DriveMap map_;
  HostFileSystem files_;
  HostDrives drives_;
  VideoBuffer video_;
};

TEST_F(HostDrivesOfAMap, ImageWithLabelHiddenSystemSubdirectoryAndLongNames) {
  FatImage image(scratch_ / "a.img", FatFormat::k360K, "MYDISK");
  // Three of these must not be listed: the hidden, the system and the hidden system file. The
  // others test name conversion: a long name becomes AVERYL~1, lower case becomes upper, and the
  // accented letter becomes byte 0x90, its capital in code page 437.
  image.Add({FatFile("COMMAND.COM", std::string(25307, 'c')), FatFile("A very long name.txt", "long"),
             FatFile("readme.txt", "lower", FatTime{1999, 12, 31, 23, 58}), FatFile("MAKEFILE", ""),
             FatFile("IO.SYS", "hidden").Hidden().System(), FatFile("SECRET.DAT", "h").Hidden(),
             FatFile("SYSTEM.DAT", "s").System(), FatFile("caf\xC3\xA9.txt", "accent")});
  image.MakeDirectory("SUBDIR", FatTime{1987, 3, 17, 0, 5});
  // A file inside the folder must neither appear in the root listing nor be counted.
  image.Add(FatFile("SUBDIR/INNER.TXT", "not in the root"));
  map_.Set('A', image.path());

  DriveListing listing = drives_.List('A');
  ASSERT_TRUE(listing.label.has_value());
  EXPECT_EQ(*listing.label, "MYDISK     ");
  EXPECT_EQ(listing.freeBytes, image.FreeBytes());
  // The count of 6 is five visible files and the folder. The spaces written out before the free
  // bytes fit a six-digit number, which is what this floppy has left.
  EXPECT_EQ(FormatDirListing(listing),
            "\r\n"
            " Volume in drive A is MYDISK     \r\n"
            " Directory of  A:\\\r\n"
            "\r\n"
            "COMMAND  COM    25307   3-17-87  12:00p\r\n"
            "AVERYL~1 TXT        4   3-17-87  12:00p\r\n"
            "README   TXT        5  12-31-99  11:58p\r\n"
            "MAKEFILE            0   3-17-87  12:00p\r\n"
            "CAF\x90     TXT        6   3-17-87  12:00p\r\n"
            "SUBDIR       <DIR>      3-17-87  12:05a\r\n"
            "        6 File(s)    " + std::to_string(image.FreeBytes()) + " bytes free\r\n");
}

TEST_F(HostDrivesOfAMap, EmptyAndFullDisks) {
  FatImage empty(scratch_ / "empty.img", FatFormat::k1440K);
  map_.Set('B', empty.path());
  DriveListing listing = drives_.List('B');
  EXPECT_FALSE(listing.label.has_value());
  EXPECT_TRUE(listing.entries.empty());
  // A 1.44M floppy has 2880 sectors, of which 33 go to the boot sector, the FATs and the root
  // directory. The remaining 2847 sectors of 512 bytes make 1457664.
  EXPECT_EQ(listing.freeBytes, 1457664u);

  FatImage full(scratch_ / "full.img", FatFormat::k360K, "FULL");
  // Fill takes up all the remaining space with one more file, hence two entries and no free bytes
  // below.
  full.Add(FatFile("ONE.TXT", "1")).Fill();
  map_.Set('D', full.path());
  listing = drives_.List('D');
  EXPECT_EQ(listing.freeBytes, 0u);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(Lines(FormatDirListing(listing)).back(), "        2 File(s)         0 bytes free");
}

TEST_F(HostDrivesOfAMap, ManyFilesKeepTheirOrder) {
  FatImage image(scratch_ / "many.img", FatFormat::k1440K, "MANY");
  // 130 files fit in the root directory of this format, which has 224 entries.
  image.AddNumbered(130);
  map_.Set('E', image.path());
  DriveListing listing = drives_.List('E');
  ASSERT_EQ(listing.entries.size(), 130u);
  EXPECT_EQ(listing.entries.front().name, "FILE0001");
  EXPECT_EQ(listing.entries.back().name, "FILE0130");
}

TEST_F(HostDrivesOfAMap, UnreadableDrivesAnswerWithThePcCodes) {
  test::WriteHostFile(scratch_ / "text.img", "This is not a floppy.\r\n");
  test::WriteHostFile(scratch_ / "zero.img", "");
  // With exec the sleep takes over the shell's process, so ending that one process leaves no sleep
  // running behind it.
  test::WriteHostFile(scratch_ / "slow-mdir", "#!/bin/sh\nexec sleep 10\n");
  chmod((scratch_ / "slow-mdir").c_str(), 0755);

  // A path that does not exist counts as an empty drive, while a file that exists but holds no
  // floppy, even one of zero bytes, is a media error. A letter never set, F here, is answered like
  // an empty drive.
  map_.Set('A', scratch_ / "missing.img");
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kDriveNotReady);
  map_.Set('A', scratch_ / "text.img");
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kMediaError);
  map_.Set('A', scratch_ / "zero.img");
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kMediaError);
  map_.Set('A', scratch_ / "missing-dir/");
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kDriveNotReady);
  EXPECT_EQ(CodeOf([&] { drives_.List('F'); }), kDriveNotReady);

  // The image is good from here on, so the errors can only come from the program that reads it:
  // one that cannot be started is an I/O error, one that outlasts the 200 ms limit leaves the
  // drive not ready.
  FatImage good(scratch_ / "good.img", FatFormat::k360K);
  map_.Set('A', good.path());
  drives_.mdirProgram = scratch_ / "no-such-mdir";
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kDeviceIoError);
  drives_.mdirProgram = scratch_ / "slow-mdir";
  drives_.mtoolsLimit = std::chrono::milliseconds(200);
  EXPECT_EQ(CodeOf([&] { drives_.List('A'); }), kDriveNotReady);
}

TEST_F(HostDrivesOfAMap, DirectoryDrive) {
  std::string dir = scratch_ / "stick";
  std::filesystem::create_directories(dir + "/Sub Folder");
  std::filesystem::create_directories(dir + "/.git");
  test::WriteHostFile(dir + "/readme.txt", "hello");
  test::WriteHostFile(dir + "/A very long name.txt", "x");
  test::WriteHostFile(dir + "/.hidden", "dot files are hidden");
  test::WriteHostFile(dir + "/archive.tar.gz", std::string(1000, 'z'));
  // The link's target does not exist, and the listing must leave the link out rather than fail.
  std::filesystem::create_symlink(dir + "/gone", dir + "/dangling");
  // The times are set after the contents are written, since writing a file would change its time
  // again.
  for (const char* name : {"readme.txt", "A very long name.txt", "archive.tar.gz", "Sub Folder"}) {
    test::SetHostTime(dir + "/" + name, FatTime{1991, 8, 25, 20, 57});
  }
  map_.Set('D', dir);

  DriveListing listing = drives_.List('D');
  EXPECT_FALSE(listing.label.has_value());
  EXPECT_GT(listing.freeBytes, 0u);
  std::vector<std::string> lines = Lines(FormatDirListing(listing));
  // The order is that of the host names by byte value, capitals before small letters, so "Sub
  // Folder" comes before "archive.tar.gz". The names starting with a dot are left out. Only the
  // last dot begins the extension, which gives ARCHIV~1 GZ.
  std::vector<std::string> expected = {
      "",
      " Volume in drive D has no label",
      " Directory of  D:\\",
      "",
      "AVERYL~1 TXT        1   8-25-91   8:57p",
      "SUBFOL~1     <DIR>      8-25-91   8:57p",
      "ARCHIV~1 GZ      1000   8-25-91   8:57p",
      "README   TXT        5   8-25-91   8:57p",
  };
  // The extra line is the summary. Its free bytes are those of the host's disk and differ from run
  // to run, so only its first 18 characters are compared.
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  EXPECT_EQ(lines.back().substr(0, 18), "        4 File(s) ");
}

TEST_F(HostDrivesOfAMap, UnsetCIsTheCurrentDirectory) {
  test::WriteHostFile(scratch_ / "cwd/RFILE.DAT", "");
  DriveListing listing = drives_.List('C');
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "RFILE");
}

TEST_F(HostDrivesOfAMap, DirIntoFiledatReplacesTheOldFile) {
  FatImage image(scratch_ / "a.img", FatFormat::k360K, "FIRST");
  image.Add(FatFile("ONE.TXT", "1"));
  map_.Set('A', image.path());
  // The old file is longer than any listing here, so writing over it without truncating would
  // leave a tail of its bytes and fail the comparison below.
  test::WriteHostFile(scratch_ / "cwd/FILEDAT", std::string(5000, 'o'));

  drives_.RunCommand("DIR A: > FILEDAT", video_);
  EXPECT_EQ(Filedat(), FormatDirListing(drives_.List('A')));
  EXPECT_NE(Filedat().find("ONE      TXT"), std::string::npos);
  EXPECT_EQ(video_.ScreenText().find_first_not_of("\n"), std::string::npos) << "nothing on the screen";

  FatImage other(scratch_ / "b.img", FatFormat::k1440K);
  other.Add(FatFile("TWO.TXT", "2"));
  map_.Set('B', other.path());
  drives_.RunCommand("DIR B: > FILEDAT", video_);
  EXPECT_EQ(Lines(Filedat())[1], " Volume in drive B has no label");
  EXPECT_EQ(Filedat().find("ONE"), std::string::npos);
}

TEST_F(HostDrivesOfAMap, OneReadingServesTheFileListAndTheListingFile) {
  FatImage image(scratch_ / "a.img", FatFormat::k360K);
  image.Add(FatFile("ONE.TXT", "1"));
  map_.Set('A', image.path());

  drives_.List('A');
  drives_.RunCommand("DIR A: > FILEDAT", video_);
  // The command used the reading that List had just made, so the count stays at one.
  EXPECT_EQ(drives_.readings(), 1);
  // A reading is used once: the next command reads the floppy again.
  drives_.RunCommand("DIR A: > FILEDAT", video_);
  EXPECT_EQ(drives_.readings(), 2);
  // Another drive's reading is no use.
  drives_.List('A');
  map_.Set('B', image.path());
  drives_.RunCommand("DIR B: > FILEDAT", video_);
  // List made the third reading and the command the fourth. Both letters name the same image file,
  // yet a reading kept for A does not serve B.
  EXPECT_EQ(drives_.readings(), 4);

  // A floppy changed between the list and the command is read again.
  drives_.List('A');
  image.Add(FatFile("TWO.TXT", "2"));
  drives_.RunCommand("DIR A: > FILEDAT", video_);
  // The fifth reading was List's; the changed image forced the sixth.
  EXPECT_EQ(drives_.readings(), 6);
  EXPECT_NE(Filedat().find("TWO      TXT"), std::string::npos);
}

// A drive named by a link follows the link at every reading: swapping the
// link "inserts" another floppy while the program runs, also between the
// file list and the listing file of one capture.
TEST_F(HostDrivesOfAMap, LinkSwappedBetweenReadingsIsFollowed) {
  FatImage utilities(scratch_ / "1.img", FatFormat::k360K, "UTILITIES");
  utilities.Add(FatFile("CALC.EXE", "c"));
  FatImage games(scratch_ / "2.img", FatFormat::k720K, "GAMES");
  games.Add(FatFile("CHESS.EXE", "g"));
  const std::filesystem::path link = scratch_ / "drive-a";
  std::filesystem::create_symlink("1.img", link);
  // The map is given the path of the link, not of its target, so each reading can find another
  // floppy behind it.
  map_.Set('A', link.string());

  DriveListing first = drives_.List('A');
  ASSERT_TRUE(first.label.has_value());
  EXPECT_EQ(*first.label, "UTILITIES  ");
  // The old link has to go first, because create_symlink fails when the name is taken.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("2.img", link);
  DriveListing second = drives_.List('A');
  ASSERT_TRUE(second.label.has_value());
  EXPECT_EQ(*second.label, "GAMES      ");

  // The reading now held is of 2.img, under the same letter and the same link path. Only the
  // link's target tells that it no longer fits.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("1.img", link);
  drives_.RunCommand("DIR A: > FILEDAT", video_);
  EXPECT_NE(Filedat().find("CALC     EXE"), std::string::npos) << "the reading of the games disk is not reused";
  EXPECT_EQ(Filedat().find("CHESS"), std::string::npos);
}

TEST_F(HostDrivesOfAMap, WideListingOnTheScreen) {
  FatImage image(scratch_ / "a.img", FatFormat::k360K, "WIDE");
  // Seven files and the folder make eight names. A name takes 16 columns, so five fill a row of 80
  // and three are left for the second row.
  image.AddNumbered(7);
  image.MakeDirectory("SUBDIR");
  map_.Set('A', image.path());
  drives_.RunCommand("DIR A:/W", video_);
  EXPECT_EQ(video_.RowText(1).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(video_.RowText(2).substr(0, 33), " Volume in drive A is WIDE       ");
  EXPECT_EQ(video_.RowText(3).substr(0, 18), " Directory of  A:\\");
  EXPECT_EQ(video_.RowText(5).substr(0, 76),
            "FILE0001 DAT    FILE0002 DAT    FILE0003 DAT    FILE0004 DAT    FILE0005 DAT");
  EXPECT_EQ(video_.RowText(6).substr(0, 44), "FILE0006 DAT    FILE0007 DAT    SUBDIR      ");
  EXPECT_EQ(video_.RowText(7).substr(0, 38),
            "        8 File(s)    " + std::to_string(image.FreeBytes()) + " bytes free");
  // Rows and columns count from 1. A blank, volume, directory, a blank, two rows of names and the
  // summary take seven rows, which leaves the cursor at the start of the eighth.
  EXPECT_EQ(video_.cursorRow(), 8);
  EXPECT_EQ(video_.cursorCol(), 1);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "cwd/FILEDAT"));
}

TEST_F(HostDrivesOfAMap, LongWideListingScrolls) {
  FatImage image(scratch_ / "a.img", FatFormat::k1440K);
  // A 360K floppy would not do here, as its root directory holds only 112 entries.
  image.AddNumbered(150);  // 30 rows of names
  map_.Set('A', image.path());
  drives_.RunCommand("DIR A:/W", video_);
  // Four heading lines, 30 rows of names and the summary make 35 lines on a screen of 25. After
  // scrolling, the last names stand on row 23, the summary on 24 and the cursor on 25.
  EXPECT_EQ(video_.RowText(23).substr(0, 12), "FILE0146 DAT");
  EXPECT_EQ(video_.RowText(23).substr(64, 12), "FILE0150 DAT");
  EXPECT_EQ(video_.RowText(24).substr(0, 18), "      150 File(s) ");
  EXPECT_EQ(video_.cursorRow(), 25);
}

TEST_F(HostDrivesOfAMap, OnlyTheTwoDirFormsRun) {
  FatImage image(scratch_ / "a.img", FatFormat::k360K);
  map_.Set('A', image.path());
  // The text must match exactly, including case and spaces: a trailing blank or a blank before /W
  // is enough to be refused. "DIR F:/W" has the right form but a letter that is not accepted, and
  // gives the I/O error instead of drive not ready.
  for (const char* line : {"DIR A:", "dir a: > filedat", "DIR A: >FILEDAT", "DIR A: > OTHER", "DIR F:/W",
                           "DIR A:/W ", "DIR A: /W", "DEL A:*.*", "DIR A: > FILEDAT; rm -rf /", "", "DIR"}) {
    EXPECT_EQ(CodeOf([&] { drives_.RunCommand(line, video_); }), kDeviceIoError) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "cwd/FILEDAT"));
  // No reading was made, so the lines are refused before the floppy in A is touched.
  EXPECT_EQ(drives_.readings(), 0);
}

TEST_F(HostDrivesOfAMap, DirOfAnUnreadableDriveRaises) {
  map_.Set('A', scratch_ / "missing.img");
  EXPECT_EQ(CodeOf([&] { drives_.RunCommand("DIR A: > FILEDAT", video_); }), kDriveNotReady);
  EXPECT_EQ(CodeOf([&] { drives_.RunCommand("DIR A:/W", video_); }), kDriveNotReady);
  // The drive is read before the listing file is created, so a failed DIR leaves no empty FILEDAT
  // behind.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "cwd/FILEDAT"));
}

// On the virtual machine the listing file goes through the machine's file
// system, a wrapped one included, so a test can fail that write.
TEST(HostDrivesOnTheVirtualMachine, FiledatGoesThroughTheMachinesFileSystem) {
  VirtualMachine vm;
  FatImage image(vm.dir() + "/a.img", FatFormat::k360K, "VM");
  image.Add(FatFile("ONE.TXT", "1"));
  vm.drives().Set('A', image.path());
  auto counting = std::make_unique<FaultInjectingFileSystem>(vm.HostFiles());
  // The reference is taken before the pointer is moved into the machine. The move changes the
  // owner but not the object's address, so the counter can still be read as long as the machine
  // keeps this file system.
  FaultInjectingFileSystem& writes = *counting;
  vm.SetFileSystem(std::move(counting));
  vm.RunCommand("DIR A: > FILEDAT");
  // The whole listing goes out in a single write, so a test that fails one write fails the whole
  // file.
  EXPECT_EQ(writes.writes(), 1);
  EXPECT_NE(vm.ReadFile("FILEDAT").find("ONE      TXT"), std::string::npos);
  EXPECT_EQ(vm.ListDrive('A').entries.size(), 1u);
}

}  // namespace
}  // namespace korv
