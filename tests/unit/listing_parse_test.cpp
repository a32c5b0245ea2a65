// Reading a captured DIR listing: the lines as text items, the volume line,
// the file lines and the free-bytes line, and listings too long for a block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/capture.h"

namespace korv {
namespace {

// Builds DIR listings as text and checks what the parser makes of them. Parse runs three steps
// that each need the one before: ReadListingLines fills the lines of a CaptureResults,
// ParseVolumeLine reads the separator and the volume from them, and ParseListing writes the file
// records into a RecordBuffer and returns their count. Records start at entry 4 of 120, so a block
// holds 117 and the file lines beyond that are only counted. Two tests fill the lines by hand to
// reach the parser alone.
const std::string kShade17(17, '\xB0');

// A file line of the MS-DOS 3.x form, 39 characters.
std::string FileLine(const std::string& name, const std::string& ext, long size = 1234, bool dir = false) {
  // Both forms come to 39 characters: 12 for name and extension, 9 for the size or the directory
  // mark with part of its blanks, and 18 up to the end of the time. A change of width here would
  // stop the lines from counting as file lines.
  char line[64];
  if (dir) std::snprintf(line, sizeof line, "%-8s %-3s <DIR>      3-17-87  12:05a", name.c_str(), ext.c_str());
  else std::snprintf(line, sizeof line, "%-8s %-3s%9ld   3-17-87  12:00p", name.c_str(), ext.c_str(), size);
  return line;
}

std::string Summary(int files, unsigned long freeBytes) {
  char line[64];
  // The free bytes are set right-aligned in nine places, so a short number has blanks before it,
  // and these show up in the parsed value.
  std::snprintf(line, sizeof line, "%9d File(s) %9lu bytes free", files, freeBytes);
  return line;
}

std::string Labelled(const std::string& label) { return " Volume in drive A is " + label; }
const std::string kNoLabel = " Volume in drive A has no label";

// A whole listing: empty line, volume line, heading, empty line, the lines.
std::string Listing(const std::string& volumeLine, const std::vector<std::string>& lines) {
  // Four lines come before the file lines, so with the summary line n files make n + 5 lines.
  std::string out = "\r\n" + volumeLine + "\r\n Directory of  A:\\\r\n\r\n";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  char name[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(name, sizeof name, "FILE%04d", i);
    lines.push_back(FileLine(name, "DAT"));
  }
  return lines;
}

std::vector<std::string> WithSummary(std::vector<std::string> lines, unsigned long freeBytes) {
  // The count is worked out before push_back adds the line, so the summary does not count itself.
  lines.push_back(Summary(static_cast<int>(lines.size()), freeBytes));
  return lines;
}

struct Parsed {
  CaptureResults r;
  RecordBuffer buffer;
  int files = 0;
};

// The disk number is text of three characters, padded on the left, because it goes into each
// record as it is.
Parsed Parse(const std::string& bytes, const std::string& diskNumberText = "  5") {
  Parsed p;
  ReadListingLines(bytes, p.r);
  ParseVolumeLine(p.r);
  p.files = ParseListing(p.r, diskNumberText, p.buffer);
  return p;
}

struct Case {
  const char* name;
  std::string bytes;
  // The word found in the volume line. It is " has " as well when neither word is there, as with
  // the empty file.
  std::string separator;
  std::string volume;
  int files;
  // The last six characters of the number field, blanks included: 9216 gives two blanks and 9216,
  // and 1457664 gives 457664. It stays empty when no line tells the free bytes.
  std::string freeBytes;
  // File lines beyond the 117 that fit: 200 files leave out 83.
  int leftOut;
  // A record is 32 characters: three of disk number, eight of name, a blank, three of extension
  // and 17 shade characters.
  std::vector<std::string> records;  // entries 4 upward, when checked
};

TEST(ListingParse, Table) {
  const Case cases[] = {
      {"label and two files",
       Listing(Labelled("MYDISK     "), {FileLine("COMMAND", "COM", 25307), FileLine("README", ""), Summary(2, 9216)}),
       " is ", "MYDISK", 2, "  9216", 0,
       {"  5COMMAND  COM" + kShade17, "  5README      " + kShade17}},
      {"no label", Listing(kNoLabel, {FileLine("A", "B"), Summary(1, 1000)}), " has ", "NO LABEL", 1, "  1000", 0,
       {"  5A        B  " + kShade17}},
      {"label of 11 characters with blanks inside",
       Listing(Labelled("DATA DISK 1"), {Summary(0, 362496)}), " is ", "DATA DISK 1", 0, "362496", 0, {}},
      {"has wins over is", Listing(" Volume in drive A is WORK has X", {Summary(0, 5)}), " has ", "X", 0, "     5", 0,
       {}},
      {"neither word", Listing(" Volume in drive A", {FileLine("X", "Y"), Summary(1, 7)}), " has ", "NO LABEL", 1,
       "     7", 0, {}},
      {"empty disk, seven-digit free bytes lose the first digit", Listing(Labelled("EMPTY"), {Summary(0, 1457664)}),
       " is ", "EMPTY", 0, "457664", 0, {}},
      {"zero free bytes", Listing(Labelled("FULL"), {FileLine("BIG", "BIN"), Summary(1, 0)}), " is ", "FULL", 1,
       "     0", 0, {}},
      {"no summary line", Listing(Labelled("CUT"), {FileLine("ONE", "TXT")}), " is ", "CUT", 1, "", 0,
       {"  5ONE      TXT" + kShade17}},
      {"subdirectory is catalogued with a blank extension",
       Listing(Labelled("DIRS"), {FileLine("SUBDIR", "", 0, true), Summary(1, 100)}), " is ", "DIRS", 1, "   100", 0,
       {"  5SUBDIR      " + kShade17}},
      {"39 characters with a blank name are no file line",
       Listing(Labelled("ODD"), {std::string(8, ' ') + "X" + std::string(30, 'Y'), FileLine("REAL", "1"),
                                 std::string(40, 'Z'), Summary(1, 9)}),
       " is ", "ODD", 1, "     9", 0, {"  5REAL     1  " + kShade17}},
      {"a later free-bytes line wins", Listing(Labelled("TWO"), {"12 bytes", Summary(0, 654321)}), " is ", "TWO", 0,
       "654321", 0, {}},
      {"a free-bytes line too short for six characters", Listing(Labelled("S"), {"9 bytes"}), " is ", "S", 0, "9", 0,
       {}},
      {"LF line ends and trailing blanks", "\n Volume in drive A is LF   \n" + FileLine("X", "Y") + "   \n", " is ",
       "LF", 1, "", 0, {"  5X        Y  " + kShade17}},
      {"117 files fill the block", Listing(Labelled("FULLBLOCK"), WithSummary(Numbered(117), 2048)), " is ",
       "FULLBLOCK", 117, "  2048", 0, {}},
      {"118 files: the last one is left out", Listing(Labelled("TOOMANY"), WithSummary(Numbered(118), 4096)), " is ",
       "TOOMANY", 117, "  4096", 1, {}},
      {"116 files make 121 lines, all catalogued", Listing(Labelled("LONG"), WithSummary(Numbered(116), 1)), " is ",
       "LONG", 116, "     1", 0, {}},
      {"200 files", Listing(Labelled("HUGE"), WithSummary(Numbered(200), 3)), " is ", "HUGE", 117, "     3", 83, {}},
      {"empty file", "", " has ", "NO LABEL", 0, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.bytes);
    EXPECT_EQ(p.r.separator, c.separator);
    EXPECT_EQ(p.r.defaultVolume, c.volume);
    EXPECT_EQ(p.files, c.files);
    EXPECT_EQ(p.r.fileRecords, c.files);
    // The entry after the last record: 4 when there are no files, 121 when the block is full.
    EXPECT_EQ(p.r.nextFree, 4 + c.files);
    EXPECT_EQ(p.r.freeBytes, c.freeBytes);
    EXPECT_EQ(p.r.filesLeftOut, c.leftOut);
    // With 200 files the listing has 205 lines. The count must stay within the 120 entries, and
    // yet the free bytes on the very last line are still found.
    EXPECT_LE(p.r.lineCount, kBufferEntries);
    for (std::size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(p.buffer[4 + static_cast<int>(i)], c.records[i]);
    // Entries after the last record must stay empty; with a full block the loop does not run.
    for (int e = 4 + c.files; e <= kBufferEntries; ++e) EXPECT_EQ(p.buffer[e], "") << "entry " << e;
  }
}

TEST(ListingParse, LongListingKeepsTheFirstFilesInOrder) {
  // Of 130 files the first 117 go into entries 4 to 120, which leaves out 13.
  Parsed p = Parse(Listing(Labelled("ORDER"), WithSummary(Numbered(130), 77)));
  EXPECT_EQ(p.buffer[4], "  5FILE0001 DAT" + kShade17);
  EXPECT_EQ(p.buffer[kBufferEntries], "  5FILE0117 DAT" + kShade17);
  EXPECT_EQ(p.r.filesLeftOut, 13);
}

TEST(ListingParse, LinesAreTextItems) {
  CaptureResults r;
  ReadListingLines(Listing(Labelled("MYDISK     "), {Summary(3, 12)}), r);
  ASSERT_EQ(r.lineCount, 5);
  EXPECT_EQ(r.listingLines[1], "");
  // Blanks go from both ends of a line but not from inside it: the padding after MYDISK is
  // dropped, while the run of blanks before 12 in the summary line stays.
  EXPECT_EQ(r.listingLines[2], "Volume in drive A is MYDISK");
  EXPECT_EQ(r.listingLines[3], "Directory of  A:\\");
  EXPECT_EQ(r.listingLines[5], "3 File(s)        12 bytes free");
}

// The parser alone, on listing lines filled directly (read from FILEDAT such
// a line would lose its leading blanks): 39 characters with a blank name are
// no file line.
TEST(ListingParse, BlankNamedLineOfThirtyNineIsNoFile) {
  CaptureResults r;
  r.lineCount = 4;
  r.listingLines[3] = std::string(8, ' ') + " TXT     1234   3-17-87  12:00p";
  r.listingLines[4] = FileLine("REAL", "TXT");
  // Makes sure that the blank name is what rules the line out; with any other length it would be
  // passed over for the wrong reason.
  ASSERT_EQ(r.listingLines[3].size(), kFileLineLength);
  RecordBuffer buffer;
  EXPECT_EQ(ParseListing(r, "  1", buffer), 1);
  EXPECT_EQ(buffer[4], "  1REAL     TXT" + kShade17);
  EXPECT_EQ(buffer[5], "");
}

// The parser alone, on listing lines filled directly: more file lines than a
// block holds never write past entry 120.
TEST(ListingParse, NeverWritesPastTheBuffer) {
  CaptureResults r;
  r.lineCount = kBufferEntries;
  for (int i = 2; i <= kBufferEntries; ++i) r.listingLines[i] = FileLine("F", "X");
  RecordBuffer buffer;
  EXPECT_EQ(ParseListing(r, "  1", buffer), kMaxFileRecords);
  EXPECT_EQ(r.nextFree, kBufferEntries + 1);
}

}  // namespace
}  // namespace korv
