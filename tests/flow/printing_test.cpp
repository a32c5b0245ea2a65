// The three printed outputs of the catalogue: disk labels (F6), the file
// list by disk (F7) and the volume-name lists (F8), checked byte for byte on
// the virtual machine's printer.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "common/text_rules.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

const std::string kCrlf = "\r\n";
// n must not be negative: the cast would turn it into a huge size and the string constructor would
// throw.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The printed bytes cut into lines at CRLF (the last piece without one).
std::vector<std::string> Lines(const std::string& bytes) {
  // Text that ends in CRLF gives one extra empty piece at the end: "a\r\nb\r\n" becomes "a", "b",
  // "". That is why the tests expect a size one above the number of printed lines, and why the
  // last real line sits at size() - 2.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find(kCrlf, start);
    // Reached also for empty input, which yields a single empty string, so back() is valid on
    // whatever this returns.
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      return lines;
    }
    lines.push_back(bytes.substr(start, end - start));
    // Steps over both bytes of the CRLF; two in a row therefore give an empty piece, which is how
    // the tests see empty printed lines.
    start = end + 2;
  }
}

// Names run from F1 to Fn, so a name in the output tells which file slot it came from. Zero gives
// an empty list.
std::vector<DiskFile> ManyFiles(int n) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= n; ++i) files.push_back({"F" + std::to_string(i), "DAT"});
  return files;
}

// GoogleTest builds a new object for each test, so settings, disks and queued keys do not carry
// over. Printer settings and disks must be in place before Labels or FileList, since these run the
// dialogue at once.
struct Printing : ::testing::Test {
  CatalogueFixture f;
  void Printer(const std::string& code, const std::string& size = "5.25") {
    f.data.settings.printerCode = code;
    f.data.settings.driveSize = size;
  }
  // F6 with the range typed, the printer question answered.
  std::string Labels(const std::string& first, const std::string& last) {
    // The label screen first waits for a key, with M leading back to the menu; the x gets past it
    // to the range questions.
    f.vm.Type("x");
    // Keys are queued before the run: a carriage return closes each number and the third one
    // answers the printer question.
    f.vm.Type(first + "\r" + last + "\r\r");
    RunResult run = f.RunFrom({PrintDiskLabels});
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS") << "back at the menu";
    return f.vm.printed();
  }
  // Unlike Labels, no key is typed ahead of the range, because this dialogue opens directly with
  // its first question.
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
  // The literal is split because a hex escape takes in as many hex digits as follow: written
  // together, the 0 would become part of \x1b.
  std::string expected = "\x0f\x1b" "0";
  // The volume name is padded to 20 columns, here 4 + 16, and the disk number is set right in
  // three.
  expected += "WORK" + Blanks(16) + Blanks(11) + "05JAN89" + Blanks(2) + "Free:123456" + " #  1" + kCrlf;
  expected += "HELLO" + Blanks(59) + kCrlf;
  const std::string empty8 = Blanks(8);
  // A used slot takes 12 columns, name and extension, but an unused one only 8 blanks, so rows
  // with gaps are shorter than full ones.
  expected += "A       .TXT B       .COM " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  // Row 1 is already written, so these eight complete the nine rows of the shortest label: 2
  // heading lines + 9 rows + 1 empty line = 12.
  for (int row = 2; row <= 9; ++row) expected += empty8 + " " + empty8 + " " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  expected += kCrlf;
  EXPECT_EQ(Labels("1", "1"), expected);
}

TEST_F(Printing, LabelFiveInchSizes) {
  // The counts sit on both sides of each change of length. The first label has 9 rows of 5, or 45
  // names, and a longer one begins only with five names more: 49 files keep 12 lines, 50 take 24.
  // Likewise 20 rows hold 100 names, so 104 files keep 24 lines and 105 take 36.
  struct Case { int files; std::size_t lines; };
  for (Case c : {Case{0, 12}, Case{44, 12}, Case{49, 12}, Case{50, 24}, Case{104, 24}, Case{105, 36}, Case{117, 36}}) {
    // Each case needs its own machine, or the printed bytes and queued keys of the cases would
    // mix; the fixture's own f stays unused here.
    CatalogueFixture g;
    g.data.settings.printerCode = "ANY";
    g.data.AddDisk({.number = 1, .volume = "V", .files = ManyFiles(c.files)});
    g.vm.Type("x1\r1\r\r");
    g.RunFrom({PrintDiskLabels});
    std::vector<std::string> lines = Lines(g.vm.printed());
    // Proves that the output ends with CRLF, which makes size() - 1 in the next check the true
    // number of lines.
    ASSERT_EQ(lines.back(), "");
    EXPECT_EQ(lines.size() - 1, c.lines) << c.files << " files";
    if (c.files == 105) {
      // 24 rows of names, the empty line after slot 120, 6 empty rows and
      // the empty lines after rows 9, 20 and 30.
      EXPECT_EQ(lines[2].substr(0, 8), "F1      ");
      EXPECT_EQ(lines[2 + 9], "") << "after row 9";
      // Row 10 begins with slot 5 * 10 - 4 = 46, hence a name starting with F4 just after the
      // empty line.
      EXPECT_EQ(lines[2 + 9 + 1].substr(0, 2), "F4");
    }
    if (c.files == 49) {
      // F46 is the first name past the 45 slots of the short label; with 49 files the names beyond
      // the ninth row are left out.
      EXPECT_EQ(std::string(g.vm.printed()).find("F46"), std::string::npos);
    }
  }
}

TEST_F(Printing, LabelThreeInch) {
  Printer("MX-80", "3.5");
  // 40 characters overrun the 34 that fit beside the date, and 37 files are one more than the 12
  // rows of 3 can hold, so both the wrap and the cut are exercised.
  f.data.AddDisk({.number = 7, .volume = "SMALL", .freeBytes = "  1024", .comment = std::string(40, 'c'),
                  .files = ManyFiles(37)});
  std::vector<std::string> lines = Lines(Labels("7", "7"));
  // 3 heading lines + 12 rows + 1 empty line make 16, and the piece after the last CRLF makes 17.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "\x0f\x1b" "0" "SMALL" + Blanks(15) + " Free:  1024 #  7");
  EXPECT_EQ(lines[1], "05JAN89 " + std::string(34, 'c'));
  // The comment is padded to 64 characters before it is divided: 34 go on the line above, and the
  // remaining 30 are 6 letters and 24 blanks.
  EXPECT_EQ(lines[2], std::string(6, 'c') + Blanks(24));
  EXPECT_EQ(lines[3], "F1      .DAT   F2      .DAT   F3      .DAT");
  // The plus sign after the last slot tells that the disk has more files than the label shows.
  EXPECT_EQ(lines[14], "F34     .DAT   F35     .DAT   F36     .DAT+");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(std::string(f.vm.printed()).find("F37"), std::string::npos);
}

TEST_F(Printing, LabelThreeInchOtherPrinters) {
  Printer("ANY", "3.5");
  f.data.AddDisk({.number = 2, .volume = "X", .freeBytes = "999999", .comment = "", .files = {{"ONE", "EXE"}}});
  std::vector<std::string> lines = Lines(Labels("2", "2"));
  ASSERT_EQ(lines.size(), 17u);
  // No date here, and the free bytes move to the third line; the MX-80 layout has the date on the
  // second line and the free bytes on the first.
  EXPECT_EQ(lines[0], "X" + Blanks(19) + "  #  2");
  EXPECT_EQ(lines[1], Blanks(32)) << "an empty comment prints as blanks";
  EXPECT_EQ(lines[2], Blanks(21) + "Free:999999");
  // Names appear without extension. With this printer code one blank parts the columns, while the
  // DIABLO label of the same size uses three.
  EXPECT_EQ(lines[3], "ONE     " + Blanks(1) + Blanks(8) + Blanks(1) + Blanks(8));
}

TEST_F(Printing, LabelRangesWithoutDisks) {
  Printer("DIABLO");
  // E is a hex digit, so the escape must end in a literal of its own before E10.
  const std::string setUp = "\x1b" "E10" "\x1b" "L06";
  // Three numbers in the range give three set-up strings, although none of them has a disk and no
  // label line follows.
  EXPECT_EQ(Labels("5", "7"), setUp + setUp + setUp);
}

TEST_F(Printing, LabelLastBelowFirstAndOutsideTheTable) {
  Printer("ANY");
  f.data.AddDisk({.number = 3, .volume = "THREE"});
  // The range test comes after the first label, so 3 to 1 still prints disk 3 and then stops.
  std::string printed = Labels("3", "1");
  EXPECT_EQ(Lines(printed).size(), 13u) << "the first disk's label only";
  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  // The range -2 to 0 has no disk, and this printer code sends no set-up codes, so the output must
  // be wholly empty.
  g.vm.Type("x-2\r0\r\r");
  g.RunFrom({PrintDiskLabels});
  EXPECT_EQ(g.vm.printed(), "");
}

TEST_F(Printing, LabelMenuKeyPrintsNothing) {
  // The lower-case m is accepted too, and leaving this way sends not even the set-up codes.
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
  // Four lines: an empty one, the disk line, the comment and the rule. Nothing is padded here, so
  // callers pass each field at its printed width, for example "  4" for disk 4.
  return kCrlf + Blanks(9) + "DISK : " + disk + "  VOLUME: " + volume + "  FREE BYTES: " + free + kCrlf +
         Blanks(9) + comment + kCrlf + Blanks(8) + std::string(70, '=') + kCrlf;
}

TEST_F(Printing, FileListOneDisk) {
  Printer("MX-80");
  f.data.AddDisk({.number = 4, .volume = "DOCS", .freeBytes = " 12345", .comment = "Letters",
                  .files = {{"A", "TXT", "first letter"}, {"B", "TXT"}, {"C", ""}}});
  // The report sends its printer code once, ahead of the title, not again for each disk as the
  // labels do.
  std::string expected = "\x1b@" + ReportTitle();
  expected += DiskHeading("  4", "DOCS" + Blanks(16), " 12345", "Letters" + Blanks(57));
  // Two files share a line. Each half is the 12-column name, 3 blanks and a comment padded to 17;
  // "first letter" has 12 characters and so gets 5 blanks.
  expected += Blanks(9) + "A       .TXT   first letter     " + "   " + "B       .TXT   " + Blanks(17) + kCrlf;
  // With an odd number of files the missing right half leaves only its separators, two groups of
  // three blanks, and no padded fields.
  expected += Blanks(9) + "C       .   " + "   " + Blanks(17) + "   " + "" + "   " + "" + kCrlf;
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(FileList("4", "4"), expected);
}

TEST_F(Printing, FileListBlockShapes) {
  Printer("ANY");
  f.data.AddDisk({.number = 1, .volume = "EMPTY", .freeBytes = "     0", .comment = ""});
  f.data.AddDisk({.number = 2, .volume = "OLD", .freeBytes = "   100", .headerOnly = true});
  std::string expected = ReportTitle();
  // A disk without files still gets its heading, with the empty comment printed as 64 blanks and
  // no file line after it.
  expected += DiskHeading("  1", "EMPTY" + Blanks(15), "     0", Blanks(64));
  // A header-only disk differs twice: its comment line has no characters at all, and a message
  // stands in place of the files. Disks 3 to 5 of the range do not exist and add nothing.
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
  // A blank-named entry on the right prints as 29 blanks and does not end the list, as the next
  // line with C and D shows. It is wider than a missing right half, which leaves separators only.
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
  // Four files would fill two lines, one starting with A and one with E, so the sum below shows
  // whether the list stopped early.
  f.data.AddDisk({.number = 3, .volume = "V", .files = {{"A", "B"}, {"C", "D"}, {"E", "F"}, {"G", "H"}}});
  std::vector<std::string> lines = Lines(FileList("3", "1"));
  int fileLines = 0;
  for (const std::string& line : lines) fileLines += line.find("A       .B") != std::string::npos || line.find("E       .F") != std::string::npos;
  EXPECT_EQ(fileLines, 1) << "at most one file line";
  // The closing form feed still comes after a list cut short.
  EXPECT_EQ(lines[lines.size() - 2], "\x0c");
}

// ------------------------------------------------------------ volume lists

struct VolumeLists : Printing {
  // Runs before each test body. Disk 2 is left out to make a gap in the numbers, the names mix
  // upper and lower case, and the free bytes of disk 4 are blank, which the lists show as 0.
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
  // The gap is listed like a disk and sorted by its text: the asterisk comes before the letters,
  // so disk 2 leads. Case is ignored, or zeta and beta would not be parted from Alpha in this
  // order.
  EXPECT_EQ(f.Row(5), "     2   *** NOT ON FILE ***           0");
  EXPECT_EQ(f.Row(6), "     3   Alpha                        20");
  EXPECT_EQ(f.Row(7), "     4   beta                          0");
  EXPECT_EQ(f.Row(8), "     1   zeta                       1000");
  EXPECT_EQ(f.Row(24), "         Press any key to continue.");
}

TEST_F(VolumeLists, NumericalOnPrinter) {
  f.vm.Press(keys::F(2));
  f.RunFrom({VolumeListMenu});
  // The printed columns are narrower than on the screen: the volume takes 20 and the free bytes 7.
  std::string expected = Blanks(9) + "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER" + kCrlf + kCrlf +
                         "DISK #   VOLUME             FREEBYTES" + kCrlf + std::string(40, '_') + kCrlf;
  expected += "     1   zeta" + Blanks(16) + "   1000" + kCrlf;
  // This text is exactly 20 characters with its last blank, so it needs no padding before the
  // number.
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
    // Copying the data gives both machines the same catalogue, so a run without a fault yields the
    // text that the run with one must match.
    g.data = f.data;
    g.vm.Press(keys::F(2));
    g.RunFrom({VolumeListMenu});
    whole = g.vm.printed();
  }
  f.vm.FailPrinter(27, 1);
  f.vm.Press(keys::F(2));
  // The blank answers the error trap; the output then has to equal the undisturbed list byte for
  // byte.
  f.vm.Type(" ");
  f.RunFrom({VolumeListMenu});
  EXPECT_EQ(f.vm.printed(), whole);

  CatalogueFixture g;
  g.data = f.data;
  g.vm.FailPrinter(25, 1);
  g.vm.Press(keys::F(4));
  g.vm.Type("a");
  g.RunFrom({VolumeListMenu});
  // The fault strikes before anything has been printed, so giving up leaves the printer output
  // empty and leads back to the main menu.
  EXPECT_EQ(g.vm.printed(), "");
  EXPECT_EQ(g.Row(5), "              KORVANE MENU OF OPTIONS");
}

TEST_F(VolumeLists, MenuKeys) {
  f.vm.Type("q");
  f.vm.Press(keys::F(9));
  f.vm.Press(keys::F(5));
  f.RunFrom({VolumeListMenu});
  // One beep each for q and F9, which the menu does not know; it keeps waiting, and F5 then leaves
  // without a sound.
  EXPECT_EQ(f.vm.beeps(), 2);
  EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS");
}


// ------------------------------------------------------- dialogue screens

// Where each dialogue stands when the keys run out: its rows, and the
// cursor's place and visibility.
struct DialogueStep {
  // The whole key sequence from the start of the dialogue, since no step builds on the one before
  // it.
  const char* keys;
  int row;
  std::string text;  // the row without trailing blanks
  // Rows and columns count from 1, so the cursor after 58 columns of text stands at 59.
  int cursorRow, cursorCol;
  bool cursorVisible;
};

// Runs the screen afresh for each step, so several steps with the same keys can look at different
// rows of one state. The keys appear in each failure message, as they are what tells the steps
// apart.
void CheckDialogue(Screen::Fn screen, const std::vector<DialogueStep>& steps) {
  for (const DialogueStep& step : steps) {
    CatalogueFixture f;
    f.data.AddDisk({.number = 1, .volume = "V"});
    f.vm.Type(step.keys);
    RunResult run = f.RunFrom({screen});
    // ASSERT leaves this function only, which must return void for it: the remaining steps are
    // skipped, but the calling test goes on.
    ASSERT_FALSE(run.ended) << step.keys;
    EXPECT_EQ(f.Row(step.row), step.text) << step.keys;
    const VideoBuffer& v = f.vm.Video();
    EXPECT_EQ(v.cursorRow(), step.cursorRow) << step.keys;
    EXPECT_EQ(v.cursorCol(), step.cursorCol) << step.keys;
    EXPECT_EQ(v.cursorVisible, step.cursorVisible) << step.keys;
  }
}

TEST(PrintingDialogue, LabelScreens) {
  const std::string at20 = Blanks(19);
  // The cursor is hidden while a single key is awaited and visible at the typed questions. A wrong
  // answer moves the question down: "Redo from start" fills row 13 and the question returns on row
  // 14 at the left edge, hence column 37 instead of 56. A comma is refused like a letter, as one
  // number is asked for.
  CheckDialogue(PrintDiskLabels,
                {
                    {"", 2, Blanks(9) + "PRINT DISK LABELS     Drive size selected = 5.25", 4, 59, false},
                    {"", 3, std::string(79, '\xCD'), 4, 59, false},
                    {"", 4, "    Press `M' for main menu, or any other key to continue.", 4, 59, false},
                    {"x", 4, "", 12, 56, true},
                    {"x", 12, at20 + "INPUT THE FIRST DISK LABEL DESIRED?", 12, 56, true},
                    {"x1\r", 12, at20 + "INPUT THE LAST DISK LABEL TO PRINT?", 12, 56, true},
                    {"x1\r", 13, "", 12, 56, true},
                    {"x1\r2\r", 12, at20 + "Printer ready?  Press <enter> when ready?", 12, 62, true},
                    {"xa\r", 13, "Redo from start", 14, 37, true},
                    {"xa\r", 14, "INPUT THE FIRST DISK LABEL DESIRED?", 14, 37, true},
                    {"x1,2\r", 13, "Redo from start", 14, 37, true},
                });
}

TEST(PrintingDialogue, FileListScreens) {
  const std::string at20 = Blanks(19);
  // 99999 is refused with two messages, Overflow and then "Redo from start", so the question
  // returns on row 15, not 14. At the printer question the answer 3,4 is refused too, but there
  // the cursor comes back at column 3, not behind the full question.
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


// ------------------------------------------------- label layouts, printers

struct LabelRun {
  CatalogueFixture f;
  LabelRun(const std::string& printer, const std::string& size) {
    f.data.settings.printerCode = printer;
    f.data.settings.driveSize = size;
  }
  std::string Print(const std::string& first, const std::string& last) {
    f.vm.Type("x" + first + "\r" + last + "\r\r");
    f.RunFrom({PrintDiskLabels});
    return f.vm.printed();
  }
};

std::string Name(int i, bool withExtension) {
  std::string name = "F" + std::to_string(i);
  // Pads to the 8 columns of a name; resize would also cut a longer one, which the small numbers
  // used here do not reach.
  name.resize(8, ' ');
  return withExtension ? name + ".DAT" : name;
}

TEST(LabelLayout, FiveInchMx80FullLabel) {
  LabelRun run("MX-80", "5.25");
  run.f.data.AddDisk({.number = 9, .volume = "FULL", .freeBytes = "     0", .files = ManyFiles(117)});
  std::vector<std::string> lines = Lines(run.Print("9", "9"));
  // 36 printed lines and the empty piece after the last CRLF.
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[0], "\x0f\x1b" "0" "FULL" + Blanks(16) + Blanks(11) + "05JAN89  Free:     0 #  9");
  EXPECT_EQ(lines[1], Blanks(64)) << "an empty comment (176s) prints as blanks";
  // A block holds 120 records: 117 names, so slots 118 to 120 stay empty.
  auto slot = [](int s) { return s <= 117 ? Name(s, true) : Blanks(8); };
  auto row = [&](int r) {
    // Row r holds slots 5r - 4 to 5r: row 10 starts at 46, and row 24 covers 116 to 120, with two
    // names and three blank slots.
    std::string text = slot(5 * r - 4);
    for (int s = 5 * r - 3; s <= 5 * r; ++s) text += " " + slot(s);
    return text;
  };
  // Rows 1-9, the empty line after row 9, rows 10-20, the empty line after
  // row 20, rows 21-24, the empty line after slot 120, rows 25-30 empty and
  // the empty line after row 30.
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(lines[1 + r], row(r)) << r;
  EXPECT_EQ(lines[11], "");
  for (int r = 10; r <= 20; ++r) EXPECT_EQ(lines[2 + r], row(r)) << r;
  EXPECT_EQ(lines[23], "");
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(lines[3 + r], row(r)) << r;
  // Eight lines: the one after slot 120, the six rows 25 to 30 and the one after row 30. Rows past
  // slot 120 have no blanks in them, unlike unused slots before it.
  for (std::size_t i = 28; i <= 35; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[36], "");
}

TEST(LabelLayout, FiveInchDiabloAndAny) {
  for (const char* printer : {"DIABLO", "ANY"}) {
    LabelRun run(printer, "5.25");
    run.f.data.AddDisk({.number = 12, .volume = "TOOLS", .freeBytes = " 32768",
                        .comment = "A comment longer than thirty-eight characters in all",
                        .files = ManyFiles(6)});
    // Compared as a string, because == on two char pointers would compare addresses. Apart from
    // these codes both printers must give the same label.
    std::string setUp = std::string(printer) == "DIABLO" ? "\x1b" "E10" "\x1b" "L06" : "";
    std::string expected = setUp + "TOOLS" + Blanks(15) + " 05JAN89 Free: 32768 # 12" + kCrlf;
    // These printers cut the comment at 38 characters, where the MX-80 label prints a field of 64.
    expected += std::string("A comment longer than thirty-eight characters in all").substr(0, 38) + kCrlf;
    expected += Name(1, false) + " " + Name(2, false) + " " + Name(3, false) + " " + Name(4, false) + " " +
                Name(5, false) + kCrlf;
    expected += Name(6, false) + " " + Blanks(8) + " " + Blanks(8) + " " + Blanks(8) + " " + Blanks(8) + kCrlf;
    // 44 blanks are five empty names of 8 and four separators.
    for (int r = 3; r <= 9; ++r) expected += Blanks(44) + kCrlf;
    expected += kCrlf;
    EXPECT_EQ(run.Print("12", "12"), expected) << printer;
  }
}

TEST(LabelLayout, ThreeInchDiablo) {
  LabelRun run("DIABLO", "3.5");
  // Exactly 64 characters, with digits that show their own position, so a cut one place off
  // changes the text.
  std::string comment = "0123456789012345678901234567890123456789012345678901234567890123";
  run.f.data.AddDisk({.number = 5, .volume = "SMALL", .freeBytes = "  1024", .comment = comment, .files = ManyFiles(4)});
  std::string expected = "\x1b" "E10" "\x1b" "L06";
  expected += "SMALL" + Blanks(15) + "  #  5" + kCrlf;
  expected += comment.substr(0, 32) + kCrlf;
  // The free bytes take the last 11 places of the 64: 32 + 21 = 53 characters of the comment are
  // printed and the rest is dropped.
  expected += comment.substr(32, 21) + "Free:  1024" + kCrlf;
  expected += Name(1, false) + "   " + Name(2, false) + "   " + Name(3, false) + kCrlf;
  expected += Name(4, false) + "   " + Blanks(8) + "   " + Blanks(8) + kCrlf;
  for (int r = 3; r <= 12; ++r) expected += Blanks(30) + kCrlf;
  expected += kCrlf;
  EXPECT_EQ(run.Print("5", "5"), expected);
}

// The set-up codes go out for every number of the range, also those outside
// the table; nothing else is printed for them.
TEST(LabelLayout, SetUpCodesForNumbersOutsideTheTable) {
  const std::string mx80 = "\x0f\x1b" "0";
  struct Case { const char* first; const char* last; int numbers; };
  // The third figure is how many numbers the loop visits. The first two ranges cross the lower and
  // the upper end of the table; 1002 to 5 runs backwards and is still visited once.
  for (Case c : {Case{"-1", "1", 3}, Case{"999", "1001", 3}, Case{"1002", "5", 1}}) {
    LabelRun run("MX-80", "5.25");
    std::string expected;
    for (int i = 0; i < c.numbers; ++i) expected += mx80;
    EXPECT_EQ(run.Print(c.first, c.last), expected) << c.first << ".." << c.last;
  }
}

// ---------------------------------------------------- volume lists, more

TEST(VolumeListOrder, CaseBlanksAndNotOnFile) {
  CatalogueFixture f;
  f.data.AddDisk({.number = 1, .volume = "abc", .freeBytes = "     1"});
  f.data.AddDisk({.number = 2, .volume = "ABC", .freeBytes = "     2"});
  f.data.AddDisk({.number = 3, .volume = " lead", .freeBytes = "     3"});
  // Disk 4 is skipped to place its "not on file" text among names that begin with a blank, an
  // exclamation mark or a letter.
  f.data.AddDisk({.number = 5, .volume = "!x", .freeBytes = "     5"});
  f.vm.Press(keys::F(4));
  f.RunFrom({VolumeListMenu});
  std::string expected = Blanks(9) + "KORVANE ALPHABETICAL LIST OF VOLUME NAMES" + kCrlf + kCrlf +
                         "DISK #   VOLUME             FREEBYTES" + kCrlf + std::string(40, '_') + kCrlf;
  auto line = [](int disk, const std::string& volume, int free) {
    return UsingForm(disk, "######") + "   " + Fit(volume, 20) + UsingForm(free, "#######") + kCrlf;
  };
  // Sorted by first character: blank, exclamation mark, asterisk, letters. abc and ABC are equal
  // when case is ignored, and they keep the order of their disk numbers.
  expected += line(3, " lead", 3) + line(5, "!x", 5) + line(4, "*** NOT ON FILE *** ", 0) + line(1, "abc", 1) +
              line(2, "ABC", 2) + "\x0c" + kCrlf;
  EXPECT_EQ(f.vm.printed(), expected);
}

TEST(VolumeListOrder, NoDisksAtAll) {
  {
    CatalogueFixture f;
    f.vm.Press(keys::F(2));
    f.RunFrom({VolumeListMenu});
    // An empty catalogue still prints the heading and the closing form feed, with no entry between
    // them.
    EXPECT_EQ(f.vm.printed(), Blanks(9) + "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER" + kCrlf + kCrlf +
                                  "DISK #   VOLUME             FREEBYTES" + kCrlf + std::string(40, '_') + kCrlf +
                                  "\x0c" + kCrlf);
    EXPECT_EQ(f.Row(2), "                        LIST BY DISK VOLUME");
  }
  CatalogueFixture f;
  f.vm.Press(keys::F(1));
  f.RunFrom({VolumeListMenu});
  EXPECT_EQ(f.Row(1), "         LIST VOLUME NAMES BY DISK NUMBER");
  EXPECT_EQ(f.Row(5), "");
  EXPECT_EQ(f.Row(24), "         Press any key to continue.");
  // Row drops trailing blanks, so At is needed to see the one after the full stop. The text fills
  // 27 columns from column 10, which puts the cursor at 37.
  EXPECT_EQ(f.At(24, 10, 27), "Press any key to continue. ");
  EXPECT_TRUE(f.vm.Video().cursorVisible);
  EXPECT_EQ(f.vm.Video().cursorCol(), 37);
  EXPECT_EQ(f.vm.printed(), "");
}

TEST(VolumeListPages, ScreenPagesWaitPrintedPagesDoNot) {
  CatalogueFixture f;
  for (int d = 1; d <= 20; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string(d)});
  f.vm.Press(keys::F(1));
  f.RunFrom({VolumeListMenu});
  // Rows 5 to 23 hold 19 entries, so with 20 disks the last one has to wait for a key.
  EXPECT_EQ(f.Row(23), "    19   VOL19                         0");
  EXPECT_EQ(f.Row(24), "         Press any key to continue.");

  CatalogueFixture g;
  g.data = f.data;
  g.vm.Press(keys::F(1));
  g.vm.Type(" ");
  g.RunFrom({VolumeListMenu});
  EXPECT_EQ(g.Row(1), "         LIST VOLUME NAMES BY DISK NUMBER");
  // The second page repeats the heading and starts again at row 5; the empty row 6 shows that the
  // first page was cleared.
  EXPECT_EQ(g.Row(5), "    20   VOL20                         0");
  EXPECT_EQ(g.Row(6), "");
  EXPECT_EQ(g.Row(24), "         Press any key to continue.");

  CatalogueFixture h;
  h.data = f.data;
  h.vm.Press(keys::F(2));
  h.RunFrom({VolumeListMenu});
  EXPECT_EQ(h.Row(2), "                        LIST BY DISK VOLUME") << "no key awaited between pages";
  // 4 heading lines, 20 entries, the form feed and the empty final piece; no feed falls between
  // entries.
  EXPECT_EQ(Lines(h.vm.printed()).size(), 4u + 20u + 2u);
}

// ------------------------------------------------- file list page geometry

// The index of the first line holding `text` from `from` on.
std::size_t LineWith(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  // The size means "not found". Callers must check the result against it before using it as an
  // index.
  return lines.size();
}

// A page is begun when the count exceeds 61 after a counted line: after a
// file line, and after the comment and rule of a heading that still fitted
// (57 + 4 is not above 61).
TEST(FileListPages, NewPageAfterAFileLineAndAfterTheRule) {
  CatalogueFixture f;
  f.data.settings.printerCode = "ANY";
  // Disk 1: title 4 + heading 3 + comment and rule 2 = 9, then 58 file
  // lines (116 files): line 53 makes 62, a page of 66 - 62 + 3 = 7 empty
  // lines follows; lines 54 to 58 bring the count to 3 + 5 = 8.
  f.data.AddDisk({.number = 1, .volume = "BIG", .files = ManyFiles(116)});
  for (int d = 2; d <= 9; ++d) f.data.AddDisk({.number = d, .volume = "D" + std::to_string(d), .files = {{"A", "B"}}});
  f.vm.Type("1\r9\r\r");
  f.RunFrom({PrintFilesByDisk});
  std::vector<std::string> lines = Lines(f.vm.printed());
  std::size_t line53 = LineWith(lines, "F105    .DAT");
  ASSERT_LT(line53, lines.size());
  EXPECT_NE(lines[line53].find("F106    .DAT"), std::string::npos);
  for (std::size_t i = line53 + 1; i <= line53 + 7; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_NE(lines[line53 + 8].find("F107    .DAT"), std::string::npos);
  // Disks 2 to 9 add 6 each: 8 + 6 * 8 = 56, no heading needs a page
  // (50 + 4 is not above 61), and the report ends with the form feed.
  std::size_t heading9 = LineWith(lines, "DISK :   9");
  ASSERT_LT(heading9, lines.size());
  EXPECT_EQ(lines[heading9 - 1], "");
  EXPECT_NE(lines[heading9 - 2].find("A       .B"), std::string::npos);
  EXPECT_NE(lines[heading9 + 3].find("A       .B"), std::string::npos);
  // The heading found is the disk line; comment, rule and one file line follow, so the form feed
  // comes four lines further on.
  EXPECT_EQ(lines[heading9 + 4], "\x0c");

  // Disk 1 with 96 files: 9 + 48 = 57. Disk 2's heading fits (57 + 4 = 61);
  // its comment and rule make 62: 7 empty lines, then its file line.
  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  g.data.AddDisk({.number = 1, .volume = "BIG", .files = ManyFiles(96)});
  g.data.AddDisk({.number = 2, .volume = "NEXT", .files = {{"A", "B"}}});
  g.vm.Type("1\r2\r\r");
  g.RunFrom({PrintFilesByDisk});
  lines = Lines(g.vm.printed());
  std::size_t heading2 = LineWith(lines, "DISK :   2");
  ASSERT_LT(heading2, lines.size());
  EXPECT_EQ(lines[heading2 - 1], "") << "the heading's own empty line, no page before it";
  EXPECT_NE(lines[heading2 - 2].find("F95     .DAT"), std::string::npos);
  EXPECT_EQ(lines[heading2 + 2], Blanks(8) + std::string(70, '='));
  // The page break falls between the rule and the first file, separating a heading from its files;
  // 66 - 62 + 3 gives the 7 empty lines.
  for (std::size_t i = heading2 + 3; i <= heading2 + 9; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[heading2 + 10], Blanks(9) + "A       .B  " + "   " + Blanks(17) + "   " + "   ");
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
  // Title 4, heading 4, one file line, then the form feed and the empty final piece: the numbers
  // -3 to 0 leave no trace.
  ASSERT_EQ(lines.size(), 4u + 4u + 1u + 2u);
  EXPECT_NE(lines[5].find("DISK :   1"), std::string::npos);

  CatalogueFixture g;
  g.data.settings.printerCode = "ANY";
  g.vm.Type("1001\r1003\r\r");
  g.RunFrom({PrintFilesByDisk});
  // A range wholly outside the table still gives a complete report, title and form feed.
  EXPECT_EQ(g.vm.printed(), ReportTitle() + "\x0c" + kCrlf);
}

TEST(VolumeListMenuScreen, RowsAndBlockCursor) {
  CatalogueFixture f;
  RunResult run = f.RunFrom({VolumeListMenu});
  ASSERT_FALSE(run.ended);
  const std::string at20 = Blanks(19);
  // Rows 1, 9 and 17 are listed to show that nothing is drawn around the menu. The lower rule is
  // 49 characters, the length of the F4 entry, the longest one.
  const std::vector<std::pair<int, std::string>> rows = {
      {1, ""},
      {2, Blanks(24) + "LIST BY DISK VOLUME"},
      {3, std::string(79, '\xCD')},
      {9, ""},
      {10, at20 + "F1: LIST VOLUMES TO SCREEN IN NUMERICAL ORDER"},
      {11, at20 + "F2: LIST VOLUMES TO PRINTER IN NUMERICAL ORDER"},
      {12, at20 + "F3: LIST VOLUMES TO SCREEN IN ALPHABETICAL ORDER"},
      {13, at20 + "F4: LIST VOLUMES TO PRINTER IN ALPHABETICAL ORDER"},
      {14, at20 + "F5: RETURN TO MAIN MENU"},
      {15, at20 + std::string(49, '\xC4')},
      {16, at20 + "    PRESS FUNCTION KEY TO SELECT"},
      {17, ""},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(f.Row(row), text) << row;
  const VideoBuffer& v = f.vm.Video();
  EXPECT_EQ(v.cursorRow(), 16);
  // Column 20 is where the prompt's row begins, on the first of the four blanks before PRESS.
  EXPECT_EQ(v.cursorCol(), 20);
  EXPECT_TRUE(v.cursorVisible);
  EXPECT_EQ(v.cursorStart, 1);
  EXPECT_EQ(v.cursorStop, 13);
}

}  // namespace
}  // namespace korv::test
