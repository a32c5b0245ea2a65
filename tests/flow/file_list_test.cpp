// The printed file list by disk (F7) checked byte for byte on the virtual
// machine's printer: headings, file lines, page feeds, the dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/flow/printing_fixture.h"

namespace korv::test {
namespace {

using FileList = PrintingFixture;

std::string ReportTitle() {
  return kCrlf + kCrlf + kCrlf + Blanks(24) + "KORVANE Software Index by Disk   05JAN89" + kCrlf;
}

std::string DiskHeading(const std::string& disk, const std::string& volume, const std::string& free,
                        const std::string& comment) {
  return kCrlf + Blanks(9) + "DISK : " + disk + "  VOLUME: " + volume + "  FREE BYTES: " + free + kCrlf +
         Blanks(9) + comment + kCrlf + Blanks(8) + std::string(70, '=') + kCrlf;
}

TEST_F(FileList, OneDisk) {
  Printer("MX-80");
  f.data.AddDisk({.number = 4, .volume = "DOCS", .freeBytes = " 12345", .comment = "Letters",
                  .files = {{"A", "TXT", "first letter"}, {"B", "TXT"}, {"C", ""}}});
  std::string expected = "\x1b@" + ReportTitle();
  expected += DiskHeading("  4", "DOCS" + Blanks(16), " 12345", "Letters" + Blanks(57));
  expected += Blanks(9) + "A       .TXT   first letter     " + "   " + "B       .TXT   " + Blanks(17) + kCrlf;
  expected += Blanks(9) + "C       .   " + "   " + Blanks(17) + "   " + "" + "   " + "" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(PrintedFileList("4", "4"), expected);
}

TEST_F(FileList, BlockShapes) {
  Printer("ANY");
  f.data.AddDisk({.number = 1, .volume = "EMPTY", .freeBytes = "     0", .comment = ""});
  f.data.AddDisk({.number = 2, .volume = "OLD", .freeBytes = "   100", .headerOnly = true});
  std::string expected = ReportTitle();
  expected += DiskHeading("  1", "EMPTY" + Blanks(15), "     0", Blanks(64));
  expected += DiskHeading("  2", "OLD" + Blanks(17), "   100", "");
  expected += Blanks(9) + "THIS DISK DIRECTORY HAS NO READABLE FILES" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(PrintedFileList("1", "5"), expected);
}

TEST_F(FileList, EndsAtBlankNamedLeftEntry) {
  Printer("ANY");
  f.data.AddDisk({.number = 1, .volume = "V", .files = {{"A", "X"}, {"", ""}, {"C", "Y"}, {"D", "Z"}}});
  std::vector<std::string> lines = Lines(PrintedFileList("1", "1"));
  // Title (4 lines), heading (4 lines), then A with the blank-named entry
  // as its right half (29 blanks), then C and D.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[8], Blanks(9) + "A       .X  " + "   " + Blanks(17) + "   " + Blanks(29) + "   " + "");
  EXPECT_EQ(lines[9], Blanks(9) + "C       .Y  " + "   " + Blanks(17) + "   " + "D       .Z  " + "   " + Blanks(17));
}

TEST_F(FileList, PageAdvance) {
  Printer("ANY");
  // Each disk: heading (2 lines) + comment and rule (2) + one file line =
  // 5 lines. Title leaves the count at 4; eleven disks reach 59, so the
  // twelfth heading begins a new page (59 + 4 is above 61) with 66 - 59 + 3
  // = 10 empty lines.
  for (int d = 1; d <= 12; ++d) f.data.AddDisk({.number = d, .volume = "D" + std::to_string(d), .files = {{"A", "B"}}});
  std::vector<std::string> lines = Lines(PrintedFileList("1", "12"));
  // Lines 0..58 are the first page's 59 counted lines, the title's three
  // empty lines counted within the 4.
  std::size_t heading12 = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("DISK :  12") != std::string::npos) heading12 = i;
  ASSERT_NE(heading12, 0u);
  // Before it: the page feed of 10 empty lines and the heading's own empty
  // line; so the heading stands on line 5 of the second form (66 lines a
  // form), below three empty lines and its own.
  for (std::size_t i = heading12 - 11; i < heading12; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_NE(lines[heading12 - 12], "");
  EXPECT_EQ(heading12, 66u + 4u);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "\x0c");
}

TEST_F(FileList, FirstAboveLast) {
  Printer("DIABLO");
  f.data.AddDisk({.number = 3, .volume = "V", .files = {{"A", "B"}, {"C", "D"}, {"E", "F"}, {"G", "H"}}});
  std::vector<std::string> lines = Lines(PrintedFileList("3", "1"));
  int fileLines = 0;
  for (const std::string& line : lines) fileLines += line.find("A       .B") != std::string::npos || line.find("E       .F") != std::string::npos;
  EXPECT_EQ(fileLines, 1) << "at most one file line";
  EXPECT_EQ(lines[lines.size() - 2], "\x0c");
}

TEST(FileListDialogue, Screens) {
  const std::string at20 = Blanks(19);
  CheckDialogue(PrintFilesByDisk,
                {
                    {"", 2, Blanks(24) + "LIST FLOPPY FILES BY DISK NUMBER", 12, 55, true},
                    {"", 3, std::string(79, '\xCD'), 12, 55, true},
                    {"", 12, at20 + "INPUT THE FIRST DISK TO PRINT OUT?", 12, 55, true},
                    {"1\r", 12, at20 + "INPUT THE LAST DISK TO PRINT OUT ?", 12, 55, true},
                    {"1\r", 13, "", 12, 55, true},
                    {"1\r2\r", 12, at20 + "Printer ready?  Press <enter> when ready?", 12, 62, true},
                    {"x\r", 13, "Redo from start", 14, 36, true},
                    {"x\r", 14, "INPUT THE FIRST DISK TO PRINT OUT?", 14, 36, true},
                    {"1\r2\r3,4\r", 13, "Redo from start", 14, 3, true},
                    {"1\r99999\r", 13, "Overflow", 15, 36, true},
                    {"1\r99999\r", 14, "Redo from start", 15, 36, true},
                    {"1\r99999\r", 15, "INPUT THE LAST DISK TO PRINT OUT ?", 15, 36, true},
                });
}

// The index of the first line holding `text` from `from` on.
std::size_t LineWith(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return lines.size();
}

// A page is begun when the count exceeds 61 after a counted line: after a
// file line, and not within a heading that still fitted (57 + 4 is not
// above 61: its four lines end on line 61).
TEST(FileListPages, NewPageAfterAFileLineAndAfterTheRule) {
  CatalogueFixture f;
  f.data.settings.printerCode = "ANY";
  // Disk 1: title 4 + heading 2 + comment and rule 2 = 8, then 58 file
  // lines (116 files): line 54 makes 62, a page of 66 - 62 + 3 = 7 empty
  // lines follows; lines 55 to 58 bring the count to 3 + 4 = 7.
  f.data.AddDisk({.number = 1, .volume = "BIG", .files = ManyFiles(116)});
  for (int d = 2; d <= 9; ++d) f.data.AddDisk({.number = d, .volume = "D" + std::to_string(d), .files = {{"A", "B"}}});
  f.vm.Type("1\r9\r\r");
  f.RunFrom({PrintFilesByDisk});
  std::vector<std::string> lines = Lines(f.vm.printed());
  std::size_t line54 = LineWith(lines, "F107    .DAT");
  ASSERT_LT(line54, lines.size());
  EXPECT_EQ(line54, 61u) << "on line 62 of the form";
  EXPECT_NE(lines[line54].find("F108    .DAT"), std::string::npos);
  for (std::size_t i = line54 + 1; i <= line54 + 7; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_NE(lines[line54 + 8].find("F109    .DAT"), std::string::npos) << "on line 4 of the next form";
  // Disks 2 to 9 add 5 each: 7 + 5 * 8 = 47, no heading needs a page
  // (42 + 4 is not above 61), and the report ends with the form feed.
  std::size_t heading9 = LineWith(lines, "DISK :   9");
  ASSERT_LT(heading9, lines.size());
  EXPECT_EQ(lines[heading9 - 1], "");
  EXPECT_NE(lines[heading9 - 2].find("A       .B"), std::string::npos);
  EXPECT_NE(lines[heading9 + 3].find("A       .B"), std::string::npos);
  EXPECT_EQ(lines[heading9 + 4], "\x0c");

  // Disk 1 with 98 files: 8 + 49 = 57. Disk 2's heading fits (57 + 4 =
  // 61): its comment and rule make 61, its file line 62, on line 62 of the
  // form: 7 empty lines follow, then the form feed.
  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  g.data.AddDisk({.number = 1, .volume = "BIG", .files = ManyFiles(98)});
  g.data.AddDisk({.number = 2, .volume = "NEXT", .files = {{"A", "B"}}});
  g.vm.Type("1\r2\r\r");
  g.RunFrom({PrintFilesByDisk});
  lines = Lines(g.vm.printed());
  std::size_t heading2 = LineWith(lines, "DISK :   2");
  ASSERT_LT(heading2, lines.size());
  EXPECT_EQ(lines[heading2 - 1], "") << "the heading's own empty line, no page before it";
  EXPECT_NE(lines[heading2 - 2].find("F97     .DAT"), std::string::npos);
  EXPECT_EQ(lines[heading2 + 2], Blanks(8) + std::string(70, '='));
  EXPECT_EQ(lines[heading2 + 3], Blanks(9) + "A       .B  " + "   " + Blanks(17) + "   " + "   ");
  EXPECT_EQ(heading2 + 3, 61u);
  for (std::size_t i = heading2 + 4; i <= heading2 + 10; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[heading2 + 11], "\x0c");
}

// Disk numbers outside the pointer table are skipped like disks without a
// block, at either end of the range.
TEST(FileListPages, NumbersOutsideTheTableAreSkipped) {
  CatalogueFixture f;
  f.data.settings.printerCode = "ANY";
  f.data.AddDisk({.number = 1, .volume = "ONE", .files = {{"A", "B"}}});
  f.vm.Type("-3\r1\r\r");
  f.RunFrom({PrintFilesByDisk});
  std::vector<std::string> lines = Lines(f.vm.printed());
  ASSERT_EQ(lines.size(), 4u + 4u + 1u + 2u);
  EXPECT_NE(lines[5].find("DISK :   1"), std::string::npos);

  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  g.vm.Type("1001\r1003\r\r");
  g.RunFrom({PrintFilesByDisk});
  EXPECT_EQ(g.vm.printed(), ReportTitle() + "\x0c" + kCrlf);
}

}  // namespace
}  // namespace korv::test
