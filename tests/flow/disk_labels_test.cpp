// Disk labels (F6) checked byte for byte on the virtual machine's printer:
// the layouts of both drive sizes and the three printers, ranges, the
// dialogue's screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/flow/printing_fixture.h"

namespace korv::test {
namespace {

using DiskLabels = PrintingFixture;

// Two names in a five-slot row show both forms of a slot: a used one is 12 characters with its
// extension, an empty one is 8 blanks. The first row is therefore 12+1+12+1+8+1+8+1+8 = 52 wide,
// and the rows without names are 44.
TEST_F(DiskLabels, FiveInchMx80) {
  Printer("MX-80");
  f.data.AddDisk({.number = 1, .volume = "WORK", .freeBytes = "123456", .comment = "HELLO",
                  .files = {{"A", "TXT"}, {"B", "COM"}}});
  // The literal is split because a hex escape takes in every hex digit that follows it: "\x1b0" in
  // one piece would be read as a single escape and not as ESC and the digit 0.
  std::string expected = "\x0f\x1b" "0";
  // The volume name is padded to 20 characters and the disk number is right-aligned in three, so
  // disk 1 ends the line as "#  1".
  expected += "WORK" + Blanks(16) + Blanks(11) + "05JAN89" + Blanks(2) + "Free:123456" + " #  1" + kCrlf;
  // The comment line is 64 wide, the same as a full row of names: five slots of 12 and four single
  // blanks. HELLO leaves 59 blanks.
  expected += "HELLO" + Blanks(59) + kCrlf;
  const std::string empty8 = Blanks(8);
  expected += "A       .TXT B       .COM " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  // The label keeps its height when there are few files: rows 2 to 9 are still printed, as blank
  // slots and not as empty lines.
  for (int row = 2; row <= 9; ++row) expected += empty8 + " " + empty8 + " " + empty8 + " " + empty8 + " " + empty8 + kCrlf;
  // One empty line closes the label, which makes 2 heading lines + 9 rows + 1 = 12 lines.
  expected += kCrlf;
  EXPECT_EQ(PrintedLabels("1", "1"), expected);
}

// The label grows in steps of 12 lines, and the step depends on the number of files divided by 5
// without remainder: up to 9 gives 12 lines, up to 20 gives 24, and above that 36. The cases sit
// on both sides of each step: 49/5 = 9 and 50/5 = 10, 104/5 = 20 and 105/5 = 21.
TEST_F(DiskLabels, FiveInchSizes) {
  struct Case { int files; std::size_t lines; };
  for (Case c : {Case{0, 12}, Case{44, 12}, Case{49, 12}, Case{50, 24}, Case{104, 24}, Case{105, 36}, Case{117, 36}}) {
    // Each case gets its own machine and catalogue, so the printed text holds one label and disk
    // number 1 can be used again.
    CatalogueFixture g;
    g.data.settings.printerCode = "ANY";
    g.data.AddDisk({.number = 1, .volume = "V", .files = ManyFiles(c.files)});
    // The keys in order: x passes the opening prompt, 1 and 1 are the first and last disk number,
    // and the last Enter answers that the printer is ready.
    g.vm.Type("x1\r1\r\r");
    g.RunFrom({PrintDiskLabels});
    std::vector<std::string> lines = Lines(g.vm.printed());
    // The text ends with CRLF, so splitting it leaves an empty last piece. It is checked here and
    // left out of the count by the "- 1" below.
    ASSERT_EQ(lines.back(), "");
    EXPECT_EQ(lines.size() - 1, c.lines) << c.files << " files";
    if (c.files == 105) {
      // 24 rows of names, the empty line after slot 120, 6 empty rows and
      // the empty lines after rows 9, 20 and 30.
      EXPECT_EQ(lines[2].substr(0, 8), "F1      ");
      // Index 2 is the first row of names, after the volume line and the comment line, so row 9 is
      // index 10 and the empty line after it is index 11.
      EXPECT_EQ(lines[2 + 9], "") << "after row 9";
      // Row 10 starts with slot 5*10-4 = 46, so F46 comes right after the empty line. Only its
      // first two characters are compared.
      EXPECT_EQ(lines[2 + 9 + 1].substr(0, 2), "F4");
    }
    // 49 files still make the short label, whose 9 rows hold 45 names. F46 to F49 are therefore
    // not printed, and one more file would bring them back on a second part of the label.
    if (c.files == 49) {
      EXPECT_EQ(std::string(g.vm.printed()).find("F46"), std::string::npos);
    }
  }
}

// The 3.5 label holds 12 rows of three names, 36 in all, and 37 files are one more than fit. The
// 17 pieces are 3 heading lines, 12 rows, the closing empty line and the empty piece after the
// last CRLF.
TEST_F(DiskLabels, ThreeInch) {
  Printer("MX-80", "3.5");
  f.data.AddDisk({.number = 7, .volume = "SMALL", .freeBytes = "  1024", .comment = std::string(40, 'c'),
                  .files = ManyFiles(37)});
  std::vector<std::string> lines = Lines(PrintedLabels("7", "7"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "\x0f\x1b" "0" "SMALL" + Blanks(15) + " Free:  1024 #  7");
  // The date and a blank take 8 characters and leave 34 for the comment, which gives a line of 42,
  // as wide as a row of three 12-character names with two gaps of three.
  EXPECT_EQ(lines[1], "05JAN89 " + std::string(34, 'c'));
  // The second comment line holds the other 30 of the 64 characters. Of the 40 typed, 34 went on
  // the line above, so 6 are left and 24 blanks follow.
  EXPECT_EQ(lines[2], std::string(6, 'c') + Blanks(24));
  EXPECT_EQ(lines[3], "F1      .DAT   F2      .DAT   F3      .DAT");
  // Names are three blanks apart here, not one as on the 5.25 label.
  EXPECT_EQ(lines[14], "F34     .DAT   F35     .DAT   F36     .DAT+");
  // The plus sign directly after the last slot shows that the disk has more names than the label
  // holds. Exactly 36 files print without it, as the written-out labels further down show.
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(std::string(f.vm.printed()).find("F37"), std::string::npos);
}

// Without the MX-80 the 3.5 label has no date and no extensions, and the free space moves from the
// first line to the third.
TEST_F(DiskLabels, ThreeInchOtherPrinters) {
  Printer("ANY", "3.5");
  f.data.AddDisk({.number = 2, .volume = "X", .freeBytes = "999999", .comment = "", .files = {{"ONE", "EXE"}}});
  std::vector<std::string> lines = Lines(PrintedLabels("2", "2"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "X" + Blanks(19) + "  #  2");
  EXPECT_EQ(lines[1], Blanks(32)) << "an empty comment prints as blanks";
  // The third line shares its 32 characters: 21 for the rest of the comment and 11 for "Free:"
  // with the six-character number.
  EXPECT_EQ(lines[2], Blanks(21) + "Free:999999");
  // The extension EXE is not printed, and the slots are one blank apart for this printer, so the
  // row is 8+1+8+1+8 = 26 wide.
  EXPECT_EQ(lines[3], "ONE     " + Blanks(1) + Blanks(8) + Blanks(1) + Blanks(8));
}

// The catalogue is empty, so the numbers 5, 6 and 7 find no disk. The set-up codes still go out
// once for each number, three times in all, and no label lines follow them.
TEST_F(DiskLabels, RangesWithoutDisks) {
  Printer("DIABLO");
  // E is a hex digit, so "\x1bE10" in one piece would be read as one long escape. The split before
  // L06 keeps the same form, although L is no hex digit.
  const std::string setUp = "\x1b" "E10" "\x1b" "L06";
  EXPECT_EQ(PrintedLabels("5", "7"), setUp + setUp + setUp);
}

// Two edges of the range. A last number below the first still handles the first number once, and
// numbers outside the table print no label.
TEST_F(DiskLabels, LastBelowFirstAndOutsideTheTable) {
  Printer("ANY");
  f.data.AddDisk({.number = 3, .volume = "THREE"});
  // From 3 down to 1 gives disk 3 alone: 12 lines and the empty piece after the last CRLF.
  std::string printed = PrintedLabels("3", "1");
  EXPECT_EQ(Lines(printed).size(), 13u) << "the first disk's label only";
  CatalogueFixture g;
  // ANY has no set-up codes, so for the numbers -2 to 0 the printer must receive nothing at all.
  // With another printer the codes would still appear.
  g.data.settings.printerCode = "ANY";
  g.vm.Type("x-2\r0\r\r");
  g.RunFrom({PrintDiskLabels});
  EXPECT_EQ(g.vm.printed(), "");
}

// The lower-case m is taken like the M named in the prompt and leads back to the main menu before
// a number is asked for.
TEST_F(DiskLabels, MenuKeyPrintsNothing) {
  f.vm.Type("m");
  f.RunFrom({PrintDiskLabels});
  EXPECT_EQ(f.vm.printed(), "");
  EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS");
}

// Each entry gives the keys typed so far, a screen row and the text expected there. Longer key
// strings reach later questions, so the table walks through the dialogue in order. A letter or two
// values with a comma bring "Redo from start", and the question is then repeated on row 14 from
// column 1, without its indent.
TEST(DiskLabelsDialogue, Screens) {
  const std::string at20 = Blanks(19);
  // The two numbers after each text agree with a cursor waiting behind the question. On row 12, 19
  // blanks and 35 characters end at column 54, one blank follows, and 56 is next. The repeated
  // question has no indent, which gives 37.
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

// One catalogue and machine for one print run. The constructor sets only the printer and drive
// size, so a test must add its disks through f.data before it calls Print, which runs the dialogue
// on them.
struct LabelRun {
  CatalogueFixture f;
  LabelRun(const std::string& printer, const std::string& size) {
    f.data.settings.printerCode = printer;
    f.data.settings.driveSize = size;
  }
  std::string Print(const std::string& first, const std::string& last) {
    // The x passes the opening prompt and the last Enter confirms the printer. The numbers are
    // passed as text, so negative ones and ones outside the table can be typed too.
    f.vm.Type("x" + first + "\r" + last + "\r\r");
    f.RunFrom({PrintDiskLabels});
    return f.vm.printed();
  }
};

// Builds the text of one used slot as the label should show it: F7 becomes "F7" and six blanks, or
// 12 characters with ".DAT". The longest name used, F117, fits well within the 8 characters that
// resize sets.
std::string Name(int i, bool withExtension) {
  std::string name = "F" + std::to_string(i);
  name.resize(8, ' ');
  return withExtension ? name + ".DAT" : name;
}

// Checks every line of the largest label, with each expected row worked out from its slot numbers.
// The 37 pieces are 36 printed lines and the empty piece after the last CRLF.
TEST(DiskLabelsLayout, FiveInchMx80FullLabel) {
  LabelRun run("MX-80", "5.25");
  run.f.data.AddDisk({.number = 9, .volume = "FULL", .freeBytes = "     0", .files = ManyFiles(117)});
  std::vector<std::string> lines = Lines(run.Print("9", "9"));
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[0], "\x0f\x1b" "0" "FULL" + Blanks(16) + Blanks(11) + "05JAN89  Free:     0 #  9");
  EXPECT_EQ(lines[1], Blanks(64)) << "an empty comment (176s) prints as blanks";
  // A block holds 120 records: 117 names, so slots 118 to 120 stay empty.
  auto slot = [](int s) { return s <= 117 ? Name(s, true) : Blanks(8); };
  // Row r holds the slots 5r-4 to 5r: row 1 has 1 to 5, and row 24 has 116 to 120, of which only
  // the first two carry names.
  auto row = [&](int r) {
    std::string text = slot(5 * r - 4);
    for (int s = 5 * r - 3; s <= 5 * r; ++s) text += " " + slot(s);
    return text;
  };
  // Rows 1-9, the empty line after row 9, rows 10-20, the empty line after
  // row 20, rows 21-24, the empty line after slot 120, rows 25-30 empty and
  // the empty line after row 30.
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(lines[1 + r], row(r)) << r;
  // Each empty line moves the rows after it down by one, so the offset from row number to index
  // grows from 1 to 2 here and to 3 after row 20.
  EXPECT_EQ(lines[11], "");
  // Rows 10 to 20 are at the indexes 12 to 22, which leaves 23 for the next empty line.
  for (int r = 10; r <= 20; ++r) EXPECT_EQ(lines[2 + r], row(r)) << r;
  EXPECT_EQ(lines[23], "");
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(lines[3 + r], row(r)) << r;
  // Index 28 is the empty line after slot 120, 29 to 34 are the rows 25 to 30, and 35 is the empty
  // line after row 30. These rows are past the last slot, so they print as empty lines and not as
  // 44 blanks.
  for (std::size_t i = 28; i <= 35; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[36], "");
}

// For the 5.25 size these two printers share one layout and differ only in the set-up codes.
// Extensions are left out, so a row is five slots of 8 and four blanks, 44 wide.
TEST(DiskLabelsLayout, FiveInchDiabloAndAny) {
  for (const char* printer : {"DIABLO", "ANY"}) {
    LabelRun run(printer, "5.25");
    run.f.data.AddDisk({.number = 12, .volume = "TOOLS", .freeBytes = " 32768",
                        .comment = "A comment longer than thirty-eight characters in all",
                        .files = ManyFiles(6)});
    // The name is turned into a std::string first because == on two char pointers would compare
    // addresses and not the text.
    std::string setUp = std::string(printer) == "DIABLO" ? "\x1b" "E10" "\x1b" "L06" : "";
    std::string expected = setUp + "TOOLS" + Blanks(15) + " 05JAN89 Free: 32768 # 12" + kCrlf;
    // The comment line is 38 wide here and has no second line, so the rest of a longer comment is
    // not printed.
    expected += std::string("A comment longer than thirty-eight characters in all").substr(0, 38) + kCrlf;
    expected += Name(1, false) + " " + Name(2, false) + " " + Name(3, false) + " " + Name(4, false) + " " +
                Name(5, false) + kCrlf;
    // The sixth file starts a second row. Its four empty slots keep their blanks, so the line has
    // the full width of 44.
    expected += Name(6, false) + " " + Blanks(8) + " " + Blanks(8) + " " + Blanks(8) + " " + Blanks(8) + kCrlf;
    for (int r = 3; r <= 9; ++r) expected += Blanks(44) + kCrlf;
    expected += kCrlf;
    EXPECT_EQ(run.Print("12", "12"), expected) << printer;
  }
}

// A comment of the full 64 characters shows where this layout cuts it: 32 go on the second line
// and 21 on the third, and the last 11 give way to the free space.
TEST(DiskLabelsLayout, ThreeInchDiablo) {
  LabelRun run("DIABLO", "3.5");
  std::string comment = "0123456789012345678901234567890123456789012345678901234567890123";
  run.f.data.AddDisk({.number = 5, .volume = "SMALL", .freeBytes = "  1024", .comment = comment, .files = ManyFiles(4)});
  std::string expected = "\x1b" "E10" "\x1b" "L06";
  expected += "SMALL" + Blanks(15) + "  #  5" + kCrlf;
  expected += comment.substr(0, 32) + kCrlf;
  expected += comment.substr(32, 21) + "Free:  1024" + kCrlf;
  // DIABLO sets the names three blanks apart, where ANY uses a single blank. A row is therefore
  // 3*8 + 2*3 = 30 wide instead of 26.
  expected += Name(1, false) + "   " + Name(2, false) + "   " + Name(3, false) + kCrlf;
  expected += Name(4, false) + "   " + Blanks(8) + "   " + Blanks(8) + kCrlf;
  // Four names fill one row and one slot of the next, so the rows 3 to 12 are blank.
  for (int r = 3; r <= 12; ++r) expected += Blanks(30) + kCrlf;
  expected += kCrlf;
  EXPECT_EQ(run.Print("5", "5"), expected);
}

// The set-up codes go out for every number of the range, also those outside
// the table; nothing else is printed for them.
TEST(DiskLabelsLayout, SetUpCodesForNumbersOutsideTheTable) {
  const std::string mx80 = "\x0f\x1b" "0";
  struct Case { const char* first; const char* last; int numbers; };
  // -1 to 1 and 999 to 1001 each cover three numbers across an end of the table. 1002 to 5 runs
  // backwards and still counts once, for its first number. No disks are added, so the codes are
  // the whole output.
  for (Case c : {Case{"-1", "1", 3}, Case{"999", "1001", 3}, Case{"1002", "5", 1}}) {
    LabelRun run("MX-80", "5.25");
    std::string expected;
    for (int i = 0; i < c.numbers; ++i) expected += mx80;
    EXPECT_EQ(run.Print(c.first, c.last), expected) << c.first << ".." << c.last;
  }
}

// -------------------------------------------------- labels written out

// Whole labels of disk 7 ("MATRIX", 123456 bytes free) with F1.DAT, F2.DAT...
// printed on 05JAN89, written out line by line from the layout rules of each
// drive size and printer (not rebuilt from them), so that a misreading of a
// rule shared by the program and a test cannot pass. Rows without names are
// five, or three, slots of 8 blanks.
const std::string kNoNames525(44, ' ');    // 5 slots and 4 single blanks
// The same 30 blanks also stand for the second comment line of the MX-80 3.5 labels with a short
// comment, because that line is 64 - 34 = 30 wide.
const std::string kNoNames35(30, ' ');     // 3 slots and two gaps of 3
const std::string kNoNames35Any(26, ' ');  // 3 slots and two single blanks
// Its 64 characters are all different, so a comment cut one place too early or too late shows up.
// A width of 38 must end in "b", 34 in "X", and 32 in "V".
const std::string kLongComment = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-";

// One case of the parameterised test below: the printer, size, file count and comment are the
// input, and the lines are the expected output.
struct WrittenLabel {
  std::string printer;  // the stored printer code
  std::string size;     // the drive size
  int files;
  std::string comment;  // as typed; the 255 padding and an empty comment's 176s print as blanks
  // The lines come without their CRLF and without the set-up codes, which the test checks and
  // removes before it compares.
  std::vector<std::string> lines;
};

// GoogleTest finds this function through the namespace of WrittenLabel, so it has to stay in the
// same one. Without it, a failing case would be shown as a dump of the object's bytes.
void PrintTo(const WrittenLabel& label, std::ostream* out) {
  *out << label.printer << ' ' << label.size << ' ' << label.files << " files";
}

// The list is built on the first call and kept, and callers get a reference to it. It uses the
// blank rows and the long comment, which are defined above it.
const std::vector<WrittenLabel>& WrittenLabels() {
  // The file counts sit at the edges of the layouts: 49, 50, 104 and 105 around the 5.25 steps, 36
  // and 37 around the limit of the 3.5 label, and 0 and 117 at the ends. Seven files leave a row
  // partly filled. A printer, size and file count may occur together only once, because the test
  // names are made from these three and must differ.
  static const std::vector<WrittenLabel> labels = {
    {"MX-80", "5.25", 7, kLongComment, {
         "MATRIX                         05JAN89  Free:123456 #  7",
         "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-",
         "F1      .DAT F2      .DAT F3      .DAT F4      .DAT F5      .DAT",
         "F6      .DAT F7      .DAT                           ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
     }},
    {"DIABLO", "5.25", 7, kLongComment, {
         "MATRIX               05JAN89 Free:123456 #  7",
         "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZab",
         "F1       F2       F3       F4       F5      ",
         "F6       F7                                 ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
     }},
    {"ANY", "5.25", 7, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7                                 ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
     }},
    {"MX-80", "5.25", 0, "", {
         "MATRIX                         05JAN89  Free:123456 #  7",
         "                                                                ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
     }},
    {"DIABLO", "5.25", 49, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7       F8       F9       F10     ",
         "F11      F12      F13      F14      F15     ",
         "F16      F17      F18      F19      F20     ",
         "F21      F22      F23      F24      F25     ",
         "F26      F27      F28      F29      F30     ",
         "F31      F32      F33      F34      F35     ",
         "F36      F37      F38      F39      F40     ",
         "F41      F42      F43      F44      F45     ",
         "",
     }},
    {"ANY", "5.25", 50, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7       F8       F9       F10     ",
         "F11      F12      F13      F14      F15     ",
         "F16      F17      F18      F19      F20     ",
         "F21      F22      F23      F24      F25     ",
         "F26      F27      F28      F29      F30     ",
         "F31      F32      F33      F34      F35     ",
         "F36      F37      F38      F39      F40     ",
         "F41      F42      F43      F44      F45     ",
         "",
         "F46      F47      F48      F49      F50     ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
     }},
    {"ANY", "5.25", 104, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7       F8       F9       F10     ",
         "F11      F12      F13      F14      F15     ",
         "F16      F17      F18      F19      F20     ",
         "F21      F22      F23      F24      F25     ",
         "F26      F27      F28      F29      F30     ",
         "F31      F32      F33      F34      F35     ",
         "F36      F37      F38      F39      F40     ",
         "F41      F42      F43      F44      F45     ",
         "",
         "F46      F47      F48      F49      F50     ",
         "F51      F52      F53      F54      F55     ",
         "F56      F57      F58      F59      F60     ",
         "F61      F62      F63      F64      F65     ",
         "F66      F67      F68      F69      F70     ",
         "F71      F72      F73      F74      F75     ",
         "F76      F77      F78      F79      F80     ",
         "F81      F82      F83      F84      F85     ",
         "F86      F87      F88      F89      F90     ",
         "F91      F92      F93      F94      F95     ",
         "F96      F97      F98      F99      F100    ",
         "",
     }},
    {"ANY", "5.25", 105, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7       F8       F9       F10     ",
         "F11      F12      F13      F14      F15     ",
         "F16      F17      F18      F19      F20     ",
         "F21      F22      F23      F24      F25     ",
         "F26      F27      F28      F29      F30     ",
         "F31      F32      F33      F34      F35     ",
         "F36      F37      F38      F39      F40     ",
         "F41      F42      F43      F44      F45     ",
         "",
         "F46      F47      F48      F49      F50     ",
         "F51      F52      F53      F54      F55     ",
         "F56      F57      F58      F59      F60     ",
         "F61      F62      F63      F64      F65     ",
         "F66      F67      F68      F69      F70     ",
         "F71      F72      F73      F74      F75     ",
         "F76      F77      F78      F79      F80     ",
         "F81      F82      F83      F84      F85     ",
         "F86      F87      F88      F89      F90     ",
         "F91      F92      F93      F94      F95     ",
         "F96      F97      F98      F99      F100    ",
         "",
         "F101     F102     F103     F104     F105    ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
     }},
    {"MX-80", "5.25", 117, "Disk comment", {
         "MATRIX                         05JAN89  Free:123456 #  7",
         "Disk comment                                                    ",
         "F1      .DAT F2      .DAT F3      .DAT F4      .DAT F5      .DAT",
         "F6      .DAT F7      .DAT F8      .DAT F9      .DAT F10     .DAT",
         "F11     .DAT F12     .DAT F13     .DAT F14     .DAT F15     .DAT",
         "F16     .DAT F17     .DAT F18     .DAT F19     .DAT F20     .DAT",
         "F21     .DAT F22     .DAT F23     .DAT F24     .DAT F25     .DAT",
         "F26     .DAT F27     .DAT F28     .DAT F29     .DAT F30     .DAT",
         "F31     .DAT F32     .DAT F33     .DAT F34     .DAT F35     .DAT",
         "F36     .DAT F37     .DAT F38     .DAT F39     .DAT F40     .DAT",
         "F41     .DAT F42     .DAT F43     .DAT F44     .DAT F45     .DAT",
         "",
         "F46     .DAT F47     .DAT F48     .DAT F49     .DAT F50     .DAT",
         "F51     .DAT F52     .DAT F53     .DAT F54     .DAT F55     .DAT",
         "F56     .DAT F57     .DAT F58     .DAT F59     .DAT F60     .DAT",
         "F61     .DAT F62     .DAT F63     .DAT F64     .DAT F65     .DAT",
         "F66     .DAT F67     .DAT F68     .DAT F69     .DAT F70     .DAT",
         "F71     .DAT F72     .DAT F73     .DAT F74     .DAT F75     .DAT",
         "F76     .DAT F77     .DAT F78     .DAT F79     .DAT F80     .DAT",
         "F81     .DAT F82     .DAT F83     .DAT F84     .DAT F85     .DAT",
         "F86     .DAT F87     .DAT F88     .DAT F89     .DAT F90     .DAT",
         "F91     .DAT F92     .DAT F93     .DAT F94     .DAT F95     .DAT",
         "F96     .DAT F97     .DAT F98     .DAT F99     .DAT F100    .DAT",
         "",
         "F101    .DAT F102    .DAT F103    .DAT F104    .DAT F105    .DAT",
         "F106    .DAT F107    .DAT F108    .DAT F109    .DAT F110    .DAT",
         "F111    .DAT F112    .DAT F113    .DAT F114    .DAT F115    .DAT",
         "F116    .DAT F117    .DAT                           ",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
     }},
    {"MX-80", "3.5", 7, kLongComment, {
         "MATRIX               Free:123456 #  7",
         "05JAN89 0123456789ABCDEFGHIJKLMNOPQRSTUVWX",
         "YZabcdefghijklmnopqrstuvwxyz+-",
         "F1      .DAT   F2      .DAT   F3      .DAT",
         "F4      .DAT   F5      .DAT   F6      .DAT",
         "F7      .DAT                      ",
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         "",
     }},
    {"DIABLO", "3.5", 7, kLongComment, {
         "MATRIX                #  7",
         "0123456789ABCDEFGHIJKLMNOPQRSTUV",
         "WXYZabcdefghijklmnopqFree:123456",
         "F1         F2         F3      ",
         "F4         F5         F6      ",
         "F7                            ",
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         "",
     }},
    {"ANY", "3.5", 7, kLongComment, {
         "MATRIX                #  7",
         "0123456789ABCDEFGHIJKLMNOPQRSTUV",
         "WXYZabcdefghijklmnopqFree:123456",
         "F1       F2       F3      ",
         "F4       F5       F6      ",
         "F7                        ",
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         kNoNames35Any,
         "",
     }},
    {"DIABLO", "3.5", 0, "", {
         "MATRIX                #  7",
         "                                ",
         "                     Free:123456",
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         kNoNames35,
         "",
     }},
    {"MX-80", "3.5", 36, "Disk comment", {
         "MATRIX               Free:123456 #  7",
         "05JAN89 Disk comment                      ",
         kNoNames35,
         "F1      .DAT   F2      .DAT   F3      .DAT",
         "F4      .DAT   F5      .DAT   F6      .DAT",
         "F7      .DAT   F8      .DAT   F9      .DAT",
         "F10     .DAT   F11     .DAT   F12     .DAT",
         "F13     .DAT   F14     .DAT   F15     .DAT",
         "F16     .DAT   F17     .DAT   F18     .DAT",
         "F19     .DAT   F20     .DAT   F21     .DAT",
         "F22     .DAT   F23     .DAT   F24     .DAT",
         "F25     .DAT   F26     .DAT   F27     .DAT",
         "F28     .DAT   F29     .DAT   F30     .DAT",
         "F31     .DAT   F32     .DAT   F33     .DAT",
         "F34     .DAT   F35     .DAT   F36     .DAT",
         "",
     }},
    {"ANY", "3.5", 37, "Disk comment", {
         "MATRIX                #  7",
         "Disk comment                    ",
         "                     Free:123456",
         "F1       F2       F3      ",
         "F4       F5       F6      ",
         "F7       F8       F9      ",
         "F10      F11      F12     ",
         "F13      F14      F15     ",
         "F16      F17      F18     ",
         "F19      F20      F21     ",
         "F22      F23      F24     ",
         "F25      F26      F27     ",
         "F28      F29      F30     ",
         "F31      F32      F33     ",
         "F34      F35      F36     +",
         "",
     }},
    {"DIABLO", "3.5", 117, "Disk comment", {
         "MATRIX                #  7",
         "Disk comment                    ",
         "                     Free:123456",
         "F1         F2         F3      ",
         "F4         F5         F6      ",
         "F7         F8         F9      ",
         "F10        F11        F12     ",
         "F13        F14        F15     ",
         "F16        F17        F18     ",
         "F19        F20        F21     ",
         "F22        F23        F24     ",
         "F25        F26        F27     ",
         "F28        F29        F30     ",
         "F31        F32        F33     ",
         "F34        F35        F36     +",
         "",
     }},
    {"MX-80", "3.5", 37, "Disk comment", {
         "MATRIX               Free:123456 #  7",
         "05JAN89 Disk comment                      ",
         kNoNames35,
         "F1      .DAT   F2      .DAT   F3      .DAT",
         "F4      .DAT   F5      .DAT   F6      .DAT",
         "F7      .DAT   F8      .DAT   F9      .DAT",
         "F10     .DAT   F11     .DAT   F12     .DAT",
         "F13     .DAT   F14     .DAT   F15     .DAT",
         "F16     .DAT   F17     .DAT   F18     .DAT",
         "F19     .DAT   F20     .DAT   F21     .DAT",
         "F22     .DAT   F23     .DAT   F24     .DAT",
         "F25     .DAT   F26     .DAT   F27     .DAT",
         "F28     .DAT   F29     .DAT   F30     .DAT",
         "F31     .DAT   F32     .DAT   F33     .DAT",
         "F34     .DAT   F35     .DAT   F36     .DAT+",
         "",
     }},
    {"DIABLO", "5.25", 105, "Disk comment", {
         "MATRIX               05JAN89 Free:123456 #  7",
         "Disk comment                          ",
         "F1       F2       F3       F4       F5      ",
         "F6       F7       F8       F9       F10     ",
         "F11      F12      F13      F14      F15     ",
         "F16      F17      F18      F19      F20     ",
         "F21      F22      F23      F24      F25     ",
         "F26      F27      F28      F29      F30     ",
         "F31      F32      F33      F34      F35     ",
         "F36      F37      F38      F39      F40     ",
         "F41      F42      F43      F44      F45     ",
         "",
         "F46      F47      F48      F49      F50     ",
         "F51      F52      F53      F54      F55     ",
         "F56      F57      F58      F59      F60     ",
         "F61      F62      F63      F64      F65     ",
         "F66      F67      F68      F69      F70     ",
         "F71      F72      F73      F74      F75     ",
         "F76      F77      F78      F79      F80     ",
         "F81      F82      F83      F84      F85     ",
         "F86      F87      F88      F89      F90     ",
         "F91      F92      F93      F94      F95     ",
         "F96      F97      F98      F99      F100    ",
         "",
         "F101     F102     F103     F104     F105    ",
         kNoNames525,
         kNoNames525,
         kNoNames525,
         "",
         "",
         "",
         "",
         "",
         "",
         "",
         "",
     }},
  };
  return labels;
}

// Returns the codes expected before a label. For ANY this is an empty string, so the comparison
// and the removal in the test below do nothing for that printer.
std::string SetUpCodesOf(const std::string& printer) {
  if (printer == "MX-80") return "\x0f\x1b" "0";  // condensed print, 1/8-inch lines
  if (printer == "DIABLO") return "\x1b" "E10" "\x1b" "L06";
  return "";
}

class DiskLabelsWrittenOut : public ::testing::TestWithParam<WrittenLabel> {};

// Puts disk 7 alone in a new catalogue, prints the range 7 to 7, takes off the set-up codes and
// compares what is left with the written-out lines.
TEST_P(DiskLabelsWrittenOut, PrintsTheLabelLineByLine) {
  const WrittenLabel& label = GetParam();
  CatalogueFixture f;
  f.data.settings.printerCode = label.printer;
  f.data.settings.driveSize = label.size;
  // The files are added in the loop below because their number comes from the case. They are named
  // F1.DAT, F2.DAT and so on, in the order in which the label must show them.
  DiskSpec disk{.number = 7, .volume = "MATRIX", .freeBytes = "123456", .comment = label.comment};
  for (int i = 1; i <= label.files; ++i) disk.files.push_back({"F" + std::to_string(i), "DAT"});
  f.data.AddDisk(disk);
  f.vm.Type("x7\r7\r\r");
  f.RunFrom({PrintDiskLabels});
  const std::string printed = f.vm.printed();
  const std::string codes = SetUpCodesOf(label.printer);
  // This stops the test on a mismatch, since the next line removes as many characters as the codes
  // have and every later comparison would be shifted.
  ASSERT_EQ(printed.substr(0, codes.size()), codes) << "the set-up codes first";
  std::vector<std::string> lines = Lines(printed.substr(codes.size()));
  // The empty piece after the last CRLF is confirmed before it is dropped, so a last line without
  // its CRLF is not lost unseen.
  ASSERT_EQ(lines.back(), "") << "the last line ends with CRLF";
  lines.pop_back();
  // This checks the table and not the program: a case with a line too few or too many stops here.
  // The division drops the remainder, so 49 files give 9 and 12 lines, 50 give 10 and 24 lines,
  // and 105 give 21 and 36 lines. A 3.5 label has 16 lines for any number of files.
  const std::size_t expectedLines = label.size == "3.5" ? 16 : label.files / 5 <= 9 ? 12 : label.files / 5 <= 20 ? 24 : 36;
  ASSERT_EQ(label.lines.size(), expectedLines) << "the written-out label itself";
  // A wrong line count does not stop the test. The loop below still compares the lines that both
  // sides have, which shows where they part, and std::min keeps it within the shorter list.
  EXPECT_EQ(lines.size(), label.lines.size());
  for (std::size_t i = 0; i < std::min(lines.size(), label.lines.size()); ++i)
    EXPECT_EQ(lines[i], label.lines[i]) << "line " << i + 1;
}

// Makes one test from each written-out label. The function passed last names it after its input,
// so a failure shows the printer, size and file count.
INSTANTIATE_TEST_SUITE_P(SizesAndPrinters, DiskLabelsWrittenOut, ::testing::ValuesIn(WrittenLabels()),
                         [](const ::testing::TestParamInfo<WrittenLabel>& info) {
                           std::string name = info.param.printer + "_" + info.param.size + "_" +
                                              std::to_string(info.param.files) + "files";
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "MX-80_5.25_7files" becomes "MX_80_5_25_7files". The cast
                           // is needed because std::isalnum is undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace korv::test
