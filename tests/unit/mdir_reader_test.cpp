// Reading mdir's own layout and messages.
#include "platform/drives/mdir_reader.h"

#include <gtest/gtest.h>

#include "platform/host/dos_error.h"

namespace korv {
namespace {

// Each row pairs one raw mdir line with the fields it must yield, so a new layout is covered by
// adding a row. Failures print the raw line to show which row broke.
TEST(MdirReader, EntryLines) {
  struct Case {
    const char* line;
    // Name and extension are expected without their column padding, in upper case and in code page
    // 437 bytes: é, printed as C3 A9, must come back as the single byte 90.
    const char* name;
    const char* extension;
    bool isDirectory;
    // A directory row shows <DIR> where the size would stand, so 0 is expected there.
    std::uint64_t size;
    int year, month, day, hour, minute;
  };
  // The letter after the time selects the 12-hour clock: 11:16p becomes hour 23, 12:16p stays 12
  // and 12:01a becomes 0. With a blank there, the hour is taken as it stands, as in 23:59. An
  // accented letter takes two bytes but one column, so in those rows the extension starts at byte
  // 10 instead of 9: columns cannot be counted in bytes.
  const Case cases[] = {
      {"COMMAND  COM     25307 1987-03-17  12:00 ", "COMMAND", "COM", false, 25307, 1987, 3, 17, 12, 0},
      {"SUBDIR       <DIR>     1987-03-17   0:05 ", "SUBDIR", "", true, 0, 1987, 3, 17, 0, 5},
      // The VFAT long name after the time is dropped.
      {"AVERYL~1 TXT         6 1987-03-17  12:00  A very long name.txt", "AVERYL~1", "TXT", false, 6, 1987, 3, 17,
       12, 0},
      // VFAT case bits make mdir print lower case; the listing is upper case.
      {"readme   txt         6 1999-12-31  23:59 ", "README", "TXT", false, 6, 1999, 12, 31, 23, 59},
      {"MAKEFILE            12 2026-01-02   7:08 ", "MAKEFILE", "", false, 12, 2026, 1, 2, 7, 8},
      {"BIG      BIN   1200000 2026-12-23   6:16a", "BIG", "BIN", false, 1200000, 2026, 12, 23, 6, 16},
      {"NOON     TXT         1 2026-12-23  12:16p", "NOON", "TXT", false, 1, 2026, 12, 23, 12, 16},
      {"LATE     TXT         1 2026-12-23  11:16p", "LATE", "TXT", false, 1, 2026, 12, 23, 23, 16},
      {"MIDNIGHT TXT         1 2026-12-23  12:01a", "MIDNIGHT", "TXT", false, 1, 2026, 12, 23, 0, 1},
      // Code page 437 names come as UTF-8 and go back to their bytes.
      {"CAF\xC3\x89     TXT         2 2026-12-23   6:14 ", "CAF\x90", "TXT", false, 2, 2026, 12, 23, 6, 14},
      {"A        B             0 1987-03-17  12:00 ", "A", "B", false, 0, 1987, 3, 17, 12, 0},
      // Case bits on accented letters: caf\u00e9 is stored as CAF\u00c9.
      {"caf\xC3\xA9     txt         2 2026-12-23   6:42 ", "CAF\x90", "TXT", false, 2, 2026, 12, 23, 6, 42},
      {"\xC3\xBC" "ber     txt         2 2026-12-23   6:42 ", "\x9A" "BER", "TXT", false, 2, 2026, 12, 23, 6, 42},
  };
  for (const Case& c : cases) {
    auto e = ReadMdirEntryLine(c.line);
    // ASSERT, not EXPECT: the checks below dereference the optional, which must not be empty.
    ASSERT_TRUE(e.has_value()) << c.line;
    EXPECT_EQ(e->name, c.name) << c.line;
    EXPECT_EQ(e->extension, c.extension) << c.line;
    EXPECT_EQ(e->isDirectory, c.isDirectory) << c.line;
    EXPECT_EQ(e->size, c.size) << c.line;
    EXPECT_EQ(e->year, c.year) << c.line;
    EXPECT_EQ(e->month, c.month) << c.line;
    EXPECT_EQ(e->day, c.day) << c.line;
    EXPECT_EQ(e->hour, c.hour) << c.line;
    EXPECT_EQ(e->minute, c.minute) << c.line;
  }
}

// Headers, summaries and the "." and ".." entries must not turn into files. The COMMAND line
// differs from an accepted one only in its two-digit year, and the last line has carriage returns
// for a name.
TEST(MdirReader, LinesThatAreNoEntries) {
  for (const char* line : {"", " Volume in drive : is MYDISK     ", " Volume Serial Number is 465C-9D36",
                           "Directory for ::/", "No files", "        4 files                  18 bytes",
                           "                            357 376 bytes free", ".            <DIR>     1987-03-17  12:00 ",
                           "..           <DIR>     1987-03-17  12:00 ", "COMMAND  COM     25307 87-03-17  12:00 ",
                           "\r\r       TXT         3 2026-12-23   6:14 "}) {
    EXPECT_FALSE(ReadMdirEntryLine(line).has_value()) << line;
  }
}

TEST(MdirReader, WholeOutput) {
  const char* out =
      " Volume in drive : is MY DISK    \n"
      " Volume Serial Number is 465C-9D36\n"
      "Directory for ::/\n"
      "\n"
      "COMMAND  COM         6 1987-03-17  12:00 \n"
      "AVERYL~1 TXT         6 1987-03-17  12:00  A very long name.txt\n"
      "SUBDIR       <DIR>     1987-03-17   0:05 \n"
      "        3 files                  12 bytes\n"
      "                          1 357 376 bytes free\n"
      "\n";
  // The text names the drive only as ":", so the letter in the listing comes from the argument.
  MdirReading r = ReadMdirOutput(out, 'B');
  EXPECT_TRUE(r.sawFreeBytes);
  EXPECT_EQ(r.listing.drive, 'B');
  ASSERT_TRUE(r.listing.label.has_value());
  // The label keeps its padding to 11 bytes, unlike the names of entries.
  EXPECT_EQ(*r.listing.label, "MY DISK    ");
  // The groups of "1 357 376" are joined into one number.
  EXPECT_EQ(r.listing.freeBytes, 1357376u);
  // Stops the test before entries 1 and 2 are indexed in a shorter list.
  ASSERT_EQ(r.listing.entries.size(), 3u);
  EXPECT_EQ(r.listing.entries[1].name, "AVERYL~1");
  EXPECT_TRUE(r.listing.entries[2].isDirectory);

  // An empty disk is still a full reading: "has no label" leaves the label unset, not blank, and
  // "No files" gives no entries.
  MdirReading empty = ReadMdirOutput(
      " Volume in drive A has no label\n Volume Serial Number is 465C-9D36\nDirectory for A:/\n\nNo files\n"
      "                            361 472 bytes free\n\n",
      'A');
  EXPECT_FALSE(empty.listing.label.has_value());
  EXPECT_TRUE(empty.listing.entries.empty());
  EXPECT_EQ(empty.listing.freeBytes, 361472u);

  // Output that stops before the free-bytes line is not a full reading.
  EXPECT_FALSE(ReadMdirOutput(" Volume in drive : has no label\nDirectory for ::/\n", 'A').sawFreeBytes);
}

// The volume line's label: the 11 label bytes, also where mtools shows a
// label that is no DOS label by its long name and notes the bytes after it.
TEST(MdirReader, TheLabelIsItsElevenBytes) {
  // Where "(abbr=" follows, the label is what stands inside it, padding included; parentheses
  // without it, as in "(PAREN)", belong to the label. A name of 12 characters is cut to 11.
  struct Case {
    const char* line;
    const char* label;
  } cases[] = {
      {" Volume in drive : is MYDISK     ", "MYDISK     "},
      {" Volume in drive : is NU 4.5 (abbr=NU 4~5     )", "NU 4~5     "},
      {" Volume in drive A is A.B (abbr=A~B        )", "A~B        "},
      {" Volume in drive : is (PAREN)    ", "(PAREN)    "},
      {" Volume in drive : is TWELVE CHARS", "TWELVE CHAR"},
  };
  for (const Case& c : cases) {
    // The volume line alone is enough to set the label.
    MdirReading r = ReadMdirOutput(std::string(c.line) + "\n", 'A');
    ASSERT_TRUE(r.listing.label.has_value()) << c.line;
    EXPECT_EQ(*r.listing.label, c.label) << c.line;
  }
}

}  // namespace
}  // namespace korv
