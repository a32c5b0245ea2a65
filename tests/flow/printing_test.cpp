// The three printed outputs of the catalogue: disk labels (F6), the file
// list by disk (F7) and the volume-name lists (F8), checked byte for byte on
// the virtual machine's printer.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

const std::string kCrlf = "\r\n";
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The printed bytes cut into lines at CRLF (the last piece without one).
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find(kCrlf, start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      return lines;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
}

std::vector<DiskFile> ManyFiles(int n) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= n; ++i) files.push_back({"F" + std::to_string(i), "DAT"});
  return files;
}

struct Printing : ::testing::Test {
  CatalogueFixture f;
  void Printer(const std::string& code, const std::string& size = "5.25") {
    f.data.settings.printerCode = code;
    f.data.settings.driveSize = size;
  }
  // F6 with the range typed, the printer question answered.
  std::string Labels(const std::string& first, const std::string& last) {
    f.vm.Type("x");
    f.vm.Type(first + "\r" + last + "\r\r");
    RunResult run = f.RunFrom({PrintDiskLabels});
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS") << "back at the menu";
    return f.vm.printed();
  }
  std::string FileList(const std::string& first, const std::string& last) {
    f.vm.Type(first + "\r" + last + "\r\r");
    RunResult run = f.RunFrom({PrintFilesByDisk});
    EXPECT_FALSE(run.ended);
    return f.vm.printed();
  }
};

// ------------------------------------------------------------------ labels

TEST_F(Printing, LabelFiveInchMx80) {
  Printer("MX-80");
  f.data.AddDisk({.number = 1, .volume = "WORK", .freeBytes = "123456", .comment = "HELLO",
                  .files = {{"A", "TXT"}, {"B", "COM"}}});
  std::string expected = "\x0f\x1b" "0";
  expected += "WORK" + Blanks(16) + Blanks(11) + "05JAN89" + Blanks(2) + "Free:123456" + " #  1" + kCrlf;
  expected += "HELLO" + Blanks(59) + kCrlf;
  const std::string empty8 = Blanks(8);
  expected += "A       .TXT B       .COM " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  for (int row = 2; row <= 9; ++row) expected += empty8 + " " + empty8 + " " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  expected += kCrlf;
  EXPECT_EQ(Labels("1", "1"), expected);
}

TEST_F(Printing, LabelFiveInchSizes) {
  struct Case { int files; std::size_t lines; };
  for (Case c : {Case{0, 12}, Case{44, 12}, Case{49, 12}, Case{50, 24}, Case{104, 24}, Case{105, 36}, Case{117, 36}}) {
    CatalogueFixture g;
    g.data.settings.printerCode = "ANY";
    g.data.AddDisk({.number = 1, .volume = "V", .files = ManyFiles(c.files)});
    g.vm.Type("x1\r1\r\r");
    g.RunFrom({PrintDiskLabels});
    std::vector<std::string> lines = Lines(g.vm.printed());
    ASSERT_EQ(lines.back(), "");
    EXPECT_EQ(lines.size() - 1, c.lines) << c.files << " files";
    if (c.files == 105) {
      // 24 rows of names, the empty line after slot 120, 6 empty rows and
      // the empty lines after rows 9, 20 and 30.
      EXPECT_EQ(lines[2].substr(0, 8), "F1      ");
      EXPECT_EQ(lines[2 + 9], "") << "after row 9";
      EXPECT_EQ(lines[2 + 9 + 1].substr(0, 2), "F4");
    }
    if (c.files == 49) {
      EXPECT_EQ(std::string(g.vm.printed()).find("F46"), std::string::npos);
    }
  }
}

TEST_F(Printing, LabelThreeInch) {
  Printer("MX-80", "3.5");
  f.data.AddDisk({.number = 7, .volume = "SMALL", .freeBytes = "  1024", .comment = std::string(40, 'c'),
                  .files = ManyFiles(37)});
  std::vector<std::string> lines = Lines(Labels("7", "7"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "\x0f\x1b" "0" "SMALL" + Blanks(15) + " Free:  1024 #  7");
  EXPECT_EQ(lines[1], "05JAN89 " + std::string(34, 'c'));
  EXPECT_EQ(lines[2], std::string(6, 'c') + Blanks(24));
  EXPECT_EQ(lines[3], "F1      .DAT   F2      .DAT   F3      .DAT");
  EXPECT_EQ(lines[14], "F34     .DAT   F35     .DAT   F36     .DAT+");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(std::string(f.vm.printed()).find("F37"), std::string::npos);
}

TEST_F(Printing, LabelThreeInchOtherPrinters) {
  Printer("ANY", "3.5");
  f.data.AddDisk({.number = 2, .volume = "X", .freeBytes = "999999", .comment = "", .files = {{"ONE", "EXE"}}});
  std::vector<std::string> lines = Lines(Labels("2", "2"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "X" + Blanks(19) + "  #  2");
  EXPECT_EQ(lines[1], Blanks(32)) << "an empty comment prints as blanks";
  EXPECT_EQ(lines[2], Blanks(21) + "Free:999999");
  EXPECT_EQ(lines[3], "ONE     " + Blanks(1) + Blanks(8) + Blanks(1) + Blanks(8));
}

TEST_F(Printing, LabelRangesWithoutDisks) {
  Printer("DIABLO");
  const std::string setUp = "\x1b" "E10" "\x1b" "L06";
  EXPECT_EQ(Labels("5", "7"), setUp + setUp + setUp);
}

TEST_F(Printing, LabelLastBelowFirstAndOutsideTheTable) {
  Printer("ANY");
  f.data.AddDisk({.number = 3, .volume = "THREE"});
  std::string printed = Labels("3", "1");
  EXPECT_EQ(Lines(printed).size(), 13u) << "the first disk's label only";
  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  g.vm.Type("x-2\r0\r\r");
  g.RunFrom({PrintDiskLabels});
  EXPECT_EQ(g.vm.printed(), "");
}

TEST_F(Printing, LabelMenuKeyPrintsNothing) {
  f.vm.Type("m");
  f.RunFrom({PrintDiskLabels});
  EXPECT_EQ(f.vm.printed(), "");
  EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS");
}

// --------------------------------------------------------------- file list

std::string ReportTitle() {
  return kCrlf + kCrlf + kCrlf + Blanks(24) + "KORVANE Software Index by Disk   05JAN89" + kCrlf;
}

std::string DiskHeading(const std::string& disk, const std::string& volume, const std::string& free,
                        const std::string& comment) {
  return kCrlf + Blanks(9) + "DISK : " + disk + "  VOLUME: " + volume + "  FREE BYTES: " + free + kCrlf +
         Blanks(9) + comment + kCrlf + Blanks(8) + std::string(70, '=') + kCrlf;
}

TEST_F(Printing, FileListOneDisk) {
  Printer("MX-80");
  f.data.AddDisk({.number = 4, .volume = "DOCS", .freeBytes = " 12345", .comment = "Letters",
                  .files = {{"A", "TXT", "first letter"}, {"B", "TXT"}, {"C", ""}}});
  std::string expected = "\x1b@" + ReportTitle();
  expected += DiskHeading("  4", "DOCS" + Blanks(16), " 12345", "Letters" + Blanks(57));
  expected += Blanks(9) + "A       .TXT   first letter     " + "   " + "B       .TXT   " + Blanks(17) + kCrlf;
  expected += Blanks(9) + "C       .   " + "   " + Blanks(17) + "   " + "" + "   " + "" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(FileList("4", "4"), expected);
}

TEST_F(Printing, FileListBlockShapes) {
  Printer("ANY");
  f.data.AddDisk({.number = 1, .volume = "EMPTY", .freeBytes = "     0", .comment = ""});
  f.data.AddDisk({.number = 2, .volume = "OLD", .freeBytes = "   100", .headerOnly = true});
  std::string expected = ReportTitle();
  expected += DiskHeading("  1", "EMPTY" + Blanks(15), "     0", Blanks(64));
  expected += DiskHeading("  2", "OLD" + Blanks(17), "   100", "");
  expected += Blanks(9) + "THIS DISK DIRECTORY HAS NO READABLE FILES" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(FileList("1", "5"), expected);
}

TEST_F(Printing, FileListEndsAtBlankNamedLeftEntry) {
  Printer("ANY");
  f.data.AddDisk({.number = 1, .volume = "V", .files = {{"A", "X"}, {"", ""}, {"C", "Y"}, {"D", "Z"}}});
  std::vector<std::string> lines = Lines(FileList("1", "1"));
  // Title (4 lines), heading (4 lines), then A with the blank-named entry
  // as its right half (29 blanks), then C and D.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[8], Blanks(9) + "A       .X  " + "   " + Blanks(17) + "   " + Blanks(29) + "   " + "");
  EXPECT_EQ(lines[9], Blanks(9) + "C       .Y  " + "   " + Blanks(17) + "   " + "D       .Z  " + "   " + Blanks(17));
}

TEST_F(Printing, FileListPageAdvance) {
  Printer("ANY");
  // Each disk: heading (3 lines counted) + comment and rule (2) + one file
  // line = 6 lines. Title leaves the count at 4; nine disks reach 58, so the
  // tenth heading begins a new page with 66 - 58 + 3 = 11 empty lines.
  for (int d = 1; d <= 10; ++d) f.data.AddDisk({.number = d, .volume = "D" + std::to_string(d), .files = {{"A", "B"}}});
  std::vector<std::string> lines = Lines(FileList("1", "10"));
  // Lines 0..57 are the first page's 58 counted lines plus the title's
  // three margins counted within the 4.
  std::size_t heading10 = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("DISK :  10") != std::string::npos) heading10 = i;
  ASSERT_NE(heading10, 0u);
  // Before it: the page feed of 11 empty lines and the heading's own empty line.
  for (std::size_t i = heading10 - 12; i < heading10; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_NE(lines[heading10 - 13], "");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "\x0c");
}

TEST_F(Printing, FileListFirstAboveLast) {
  Printer("DIABLO");
  f.data.AddDisk({.number = 3, .volume = "V", .files = {{"A", "B"}, {"C", "D"}, {"E", "F"}, {"G", "H"}}});
  std::vector<std::string> lines = Lines(FileList("3", "1"));
  int fileLines = 0;
  for (const std::string& line : lines) fileLines += line.find("A       .B") != std::string::npos || line.find("E       .F") != std::string::npos;
  EXPECT_EQ(fileLines, 1) << "at most one file line";
  EXPECT_EQ(lines[lines.size() - 2], "\x0c");
}

// ------------------------------------------------------------ volume lists

struct VolumeLists : Printing {
  void SetUp() override {
    f.data.AddDisk({.number = 1, .volume = "zeta", .freeBytes = "  1000"});
    f.data.AddDisk({.number = 3, .volume = "Alpha", .freeBytes = "    20"});
    f.data.AddDisk({.number = 4, .volume = "beta", .freeBytes = "      "});
  }
};

TEST_F(VolumeLists, AlphabeticalOnScreen) {
  f.vm.Press(keys::F(3));
  f.vm.NoKey();
  RunResult run = f.RunFrom({VolumeListMenu});
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(f.Row(1), "         LIST VOLUME NAMES IN ALPHABETICAL ORDER");
  EXPECT_EQ(f.Row(3), "DISK #   VOLUME                   FREEBYTES");
  EXPECT_EQ(f.Row(5), "     2   *** NOT ON FILE ***           0");
  EXPECT_EQ(f.Row(6), "     3   Alpha                        20");
  EXPECT_EQ(f.Row(7), "     4   beta                          0");
  EXPECT_EQ(f.Row(8), "     1   zeta                       1000");
  EXPECT_EQ(f.Row(24), "         Press any key to continue.");
}

TEST_F(VolumeLists, NumericalOnPrinter) {
  f.vm.Press(keys::F(2));
  f.RunFrom({VolumeListMenu});
  std::string expected = Blanks(9) + "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER" + kCrlf + kCrlf +
                         "DISK #   VOLUME             FREEBYTES" + kCrlf + std::string(40, '_') + kCrlf;
  expected += "     1   zeta" + Blanks(16) + "   1000" + kCrlf;
  expected += "     2   *** NOT ON FILE *** " + Blanks(6) + "0" + kCrlf;
  expected += "     3   Alpha" + Blanks(15) + "     20" + kCrlf;
  expected += "     4   beta" + Blanks(16) + "      0" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(f.vm.printed(), expected);
  EXPECT_EQ(f.Row(2), "                        LIST BY DISK VOLUME") << "the menu again";
}

TEST_F(VolumeLists, LongPrintedListFeedsWithoutHeading) {
  CatalogueFixture g;
  for (int d = 1; d <= 57; ++d) g.data.AddDisk({.number = d, .volume = "V" + std::to_string(d)});
  g.vm.Press(keys::F(2));
  g.RunFrom({VolumeListMenu});
  std::vector<std::string> lines = Lines(g.vm.printed());
  // Heading 4 + 57 entries = 61 > 60: a form feed right after the last entry,
  // then the closing one.
  ASSERT_EQ(lines.size(), 4u + 57u + 3u);
  EXPECT_EQ(lines[61], "\x0c");
  EXPECT_EQ(lines[62], "\x0c");
}

// A printer fault goes to the error trap: any key resumes with the line
// that failed, so nothing is lost or printed twice; A abandons the list.
TEST_F(VolumeLists, PrinterFaultRetriedOrAbandoned) {
  std::string whole;
  {
    CatalogueFixture g;
    g.data = f.data;
    g.vm.Press(keys::F(2));
    g.RunFrom({VolumeListMenu});
    whole = g.vm.printed();
  }
  f.vm.FailPrinter(27, 1);
  f.vm.Press(keys::F(2));
  f.vm.Type(" ");
  f.RunFrom({VolumeListMenu});
  EXPECT_EQ(f.vm.printed(), whole);

  CatalogueFixture g;
  g.data = f.data;
  g.vm.FailPrinter(25, 1);
  g.vm.Press(keys::F(4));
  g.vm.Type("a");
  g.RunFrom({VolumeListMenu});
  EXPECT_EQ(g.vm.printed(), "");
  EXPECT_EQ(g.Row(5), "              KORVANE MENU OF OPTIONS");
}

TEST_F(VolumeLists, MenuKeys) {
  f.vm.Type("q");
  f.vm.Press(keys::F(9));
  f.vm.Press(keys::F(5));
  f.RunFrom({VolumeListMenu});
  EXPECT_EQ(f.vm.beeps(), 2);
  EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS");
}

}  // namespace
}  // namespace korv::test
