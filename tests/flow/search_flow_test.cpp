// The search (F4) on the virtual machine: each kind on the screen and on the
// printer, paging, the end prompt, and a printer that fails once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::DiskFile;
using test::DiskSpec;

// A function key arrives as two characters, a null and the scan code: F(1) gives 59 and F(10)
// gives 68. The null is built by count and character because a plain literal would end at it and
// give an empty string.
std::string F(int n) { return std::string(1, '\0') + static_cast<char>(58 + n); }
const std::string kShade17(17, '\xB0');
const std::string kEndPrompt = "FOUND FILES SHOWN, PRESS (M) MENU OR (+) KEY FOR ANOTHER";
const std::string kPagePrompt = "PRESS ANY KEY TO CONTINUE LISTING, `M' FOR MENU";

// Pads the number to two digits, so 1 gives F01 and 40 gives F40. The min keeps the unsigned
// subtraction from wrapping once a number has three digits.
std::vector<DiskFile> NumberedFiles(const std::string& prefix, int count, const std::string& ext) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    files.push_back({prefix + std::string(2 - std::min<std::size_t>(2, n.size()), '0') + n, ext});
  }
  return files;
}

struct SearchFlow : ::testing::Test {
  CatalogueFixture fx;

  // Fills the fixture of the test itself. The static form below serves tests that build a new
  // fixture for each case and have to fill that one.
  void SmallCatalogue() { SmallCatalogue(fx.data); }
  static void SmallCatalogue(test::CatalogueData& data) {
    // The volume is exactly 20 characters long, the full width of its field, so the comment
    // follows it without a blank. The keyword that runs across both depends on this.
    data.AddDisk({1, "UTILITIES DISK NUMB1", "123456", "backup tools and a fine editor",
                     {{"AB", "COM"}, {"ABC", "EXE", "Letter to Bob    "}, {"README", ""}}});
    // The small letters are there to show that a search ignores case while the listing shows the
    // name as stored.
    data.AddDisk({2, "GAMES", "", "", {{"ab", "txt"}, {"PACMAN", "COM"}}});
    // The first comment record has blanks in positions 4 to 11: the scan of
    // this disk ends there, so neither its name nor its files are found.
    data.AddDisk({3, "NUMB1 BACKUP", "", "abc        back", {{"ABSENT", "COM", "bob             "}}});
  }

};

TEST_F(SearchFlow, SubMenuOffersSixKindsAndF7Leaves) {
  fx.vm.Type("x");
  fx.vm.Press(F(8));
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.Row(2), std::string(21, ' ') + "SEARCH FOR VOLUME/COMMENT/FILE/KEYWORD");
  EXPECT_EQ(fx.Row(3), std::string(79, '\xCD'));
  EXPECT_EQ(fx.Row(7), "         F1 = SEARCH VOLUME OR COMMENT FOR KEYWORD [#] - TO SCREEN");
  EXPECT_EQ(fx.Row(12), "         F6 = SEARCH FILE COMMENT FOR KEYWORD [#] - TO SCREEN");
  EXPECT_EQ(fx.Row(16), "         [*] Type * after text string for wild card");
  EXPECT_EQ(fx.At(18, 15, 29), "PRESS FUNCTION KEY TO SELECT ");
  EXPECT_EQ(fx.vm.beeps(), 2);  // a letter and F8

  fx.vm.Press(F(7));
  fx.Continue({SearchMenu});
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
}

TEST_F(SearchFlow, EntryScreenMarksTheFieldOfEachKind) {
  struct Case {
    int key;
    const char* prompt;
    int width;
  };
  const Case cases[] = {{1, "INPUT THE KEYWORD TO LOCATE", 17}, {3, "INPUT THE FILE NAME TO LOCATE", 8},
                        {4, "INPUT THE EXTENSION TO LOCATE", 3}};
  for (const Case& c : cases) {
    CatalogueFixture f;
    f.vm.Press(F(c.key));
    f.RunFrom({SearchMenu});
    // The prompt is padded to 40 columns, so anything left standing to the right of a shorter one
    // fails.
    EXPECT_EQ(f.At(12, 20, 40), std::string(c.prompt) + std::string(40 - std::string(c.prompt).size(), ' '));
    // Reads one column more than the field is wide. The blank there pins the width: an extension
    // field of four shades would fail.
    EXPECT_EQ(f.At(14, 30, c.width + 1), std::string(static_cast<std::size_t>(c.width), '\xB0') + " ");
  }
}

TEST_F(SearchFlow, EachScreenKindListsItsMatches) {
  struct Case {
    int key;
    const char* entry;
    std::vector<std::string> rows;
  };
  const std::string abCom = "     1  AB      .COM   " + kShade17;
  // The description is stored with four blanks behind it, which are not expected on the screen
  // row.
  const std::string abcExe = "     1  ABC     .EXE   Letter to Bob";
  const std::string readme = "     1  README  .      " + kShade17;
  const std::string abTxt = "     2  ab      .txt   " + kShade17;
  const std::string pacman = "     2  PACMAN  .COM   " + kShade17;
  // Without the star a file name lists its first match and no more: ab gives AB.COM but not the
  // ab.txt of disk 2, which ab* does find. An extension lists all its matches, yet takes no star,
  // so co* finds nothing. An empty extension finds the file that has none, and an empty keyword
  // finds every file of disks 1 and 2. ABSENT on disk 3 is in no list.
  const Case cases[] = {
      {2, "ab*", {abCom, abcExe, abTxt}},
      {2, "ab", {abCom}},
      {2, "*", {abCom, abcExe, readme, abTxt, pacman}},
      {2, "abcdefghi*", {}},
      {4, "com", {abCom, pacman}},
      {4, "", {readme}},
      {4, "co*", {}},
      {6, "bob", {abcExe}},
      {6, "", {abCom, abcExe, readme, abTxt, pacman}},
      {6, "editor", {}},  // the comment is not a description
  };
  for (const Case& c : cases) {
    CatalogueFixture f;
    SmallCatalogue(f.data);
    f.vm.Press(F(c.key));
    f.vm.Type(std::string(c.entry) + "\r");
    f.RunFrom({SearchMenu});
    SCOPED_TRACE(std::to_string(c.key) + " '" + c.entry + "'");
    EXPECT_EQ(f.Row(4), "DISK #  NAME    .EXT   DESCRIPTION");
    EXPECT_EQ(f.Row(5), "------  --------.---   -----------------");
    std::vector<std::string> rows;
    // Collects up to the first empty row, so a gap in the listing would cut the list short and
    // fail the comparison.
    for (int r = 6; r <= 22 && !f.Row(r).empty(); ++r) rows.push_back(f.Row(r));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(f.At(23, 10, static_cast<int>(kEndPrompt.size())), kEndPrompt);
  }
}

TEST_F(SearchFlow, VolumeAndCommentKeywordListsEachDiskOnce) {
  SmallCatalogue();
  fx.vm.Press(F(1));
  fx.vm.Type("mb1back\r");  // the end of disk 1's name and the start of its comment
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.Row(3), "DISK #  VOLUME");
  EXPECT_EQ(fx.Row(4), "        COMMENT");
  EXPECT_EQ(fx.Row(5), std::string(79, '\xCD'));
  EXPECT_EQ(fx.Row(6), "     1  UTILITIES DISK NUMB1");
  // 8 blanks of indent and the 64 characters of the comment make the 72 columns.
  EXPECT_EQ(fx.At(7, 1, 72), "        " + test::StoredComment("backup tools and a fine editor"));
  EXPECT_EQ(fx.Row(8), "");
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kEndPrompt.size())), kEndPrompt);
}

TEST_F(SearchFlow, EmptyKeywordListsEveryScannedDisk) {
  SmallCatalogue();
  fx.data.AddDisk({5, "HEADER ONLY", "", "", {}, true});  // no comment records: never examined
  fx.data.pointers.Set(4, 0, 7);                             // a pointer of 0 is not scanned
  fx.vm.Press(F(1));
  fx.vm.Type("\r");
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.Row(6), "     1  UTILITIES DISK NUMB1");
  EXPECT_EQ(fx.Row(8), "     2  GAMES");
  // Each disk takes two rows, so a third one would start here. Disks 3, 4 and 5 each drop out for
  // a reason of their own: the blanks in the comment, the pointer of 0 and the lone header.
  EXPECT_EQ(fx.Row(10), "");
}

TEST_F(SearchFlow, ScreenPagesAfterNineteenLinesAndMReturnsToTheSubMenu) {
  fx.data.AddDisk({1, "MANY", "", "", NumberedFiles("F", 40, "TXT")});
  fx.vm.Press(F(4));
  // No key follows the entry, so the run stops at the first page prompt with that page still on
  // the screen.
  fx.vm.Type("txt\r");
  fx.RunFrom({SearchMenu});
  // Fifteen lines below the four heading lines fill the page.
  EXPECT_EQ(fx.Row(6), "     1  F01     .TXT   " + kShade17);
  EXPECT_EQ(fx.Row(20), "     1  F15     .TXT   " + kShade17);
  EXPECT_EQ(fx.Row(21), "");
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kPagePrompt.size())), kPagePrompt);
}

TEST_F(SearchFlow, PageKeyClearsTheResultRowsAndGoesOn) {
  fx.data.AddDisk({1, "MANY", "", "", NumberedFiles("F", 40, "TXT")});
  fx.vm.Press(F(4));
  fx.vm.Type("txt\r");
  // Answers the page prompt. The headings on rows 4 and 5 stay, and the second page takes rows 6
  // to 20 again with files 16 to 30; ten are left for a third.
  fx.vm.Type(" ");
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.Row(4), "DISK #  NAME    .EXT   DESCRIPTION");
  EXPECT_EQ(fx.Row(6), "     1  F16     .TXT   " + kShade17);
  EXPECT_EQ(fx.Row(20), "     1  F30     .TXT   " + kShade17);
  EXPECT_EQ(fx.Row(21), "");
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kPagePrompt.size())), kPagePrompt);
}

TEST_F(SearchFlow, MAtAPagePromptShowsTheSubMenu) {
  fx.data.AddDisk({1, "MANY", "", "", NumberedFiles("F", 40, "TXT")});
  fx.vm.Press(F(4));
  // The blank turns to the second page, and the m is read at the prompt there.
  fx.vm.Type("txt\r m");
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.Row(7), "         F1 = SEARCH VOLUME OR COMMENT FOR KEYWORD [#] - TO SCREEN");
  EXPECT_EQ(fx.At(18, 15, 29), "PRESS FUNCTION KEY TO SELECT ");
}

TEST_F(SearchFlow, VolumeSearchCountsTwoLinesADisk) {
  for (int d = 1; d <= 9; ++d) fx.data.AddDisk({d, "DISK" + std::to_string(d), "", "x", {}});
  fx.vm.Press(F(1));
  fx.vm.Type("\r");
  fx.RunFrom({SearchMenu});
  // From 3, eight disks make 19: the prompt follows the eighth.
  EXPECT_EQ(fx.Row(20), "     8  DISK8");
  // Disk 8 has its name on row 20 and its comment on row 21. Disk 9 would begin here and is held
  // back until a key comes.
  EXPECT_EQ(fx.Row(22), "");
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kPagePrompt.size())), kPagePrompt);
}

TEST_F(SearchFlow, EndPromptTakesPlusOrMAndBeepsOtherwise) {
  SmallCatalogue();
  fx.vm.Press(F(2));
  // Nothing matches zz, so the end prompt comes at once. The x beeps, and the plus key goes back
  // to the sub-menu, where M in the second half goes on to the main menu.
  fx.vm.Type("zz\rx+");
  fx.RunFrom({SearchMenu});
  EXPECT_EQ(fx.vm.beeps(), 1);
  EXPECT_EQ(fx.At(18, 15, 29), "PRESS FUNCTION KEY TO SELECT ");

  fx.vm.Press(F(2));
  fx.vm.Type("zz\rM");
  fx.Continue({SearchMenu});
  EXPECT_EQ(fx.At(5, 15, 23), "KORVANE MENU OF OPTIONS");
}

// The printed list of a file-name or extension search, as the printer gets it.
struct PrintedList {
  // Whether the output begins with the Epson initialise sequence, which is left out for the
  // printer code ANY.
  bool reset = true;
  std::vector<std::string> lines;  // from column 11
  std::string Bytes() const {
    std::string out;
    if (reset) out += "\x1b@\r\n";
    out += "\r\n\r\n\r\n";
    out += "    KORVANE SOFTWARE INDEX BY FILE NAME OR EXTENSION   05JAN89\r\n";
    out += std::string(79, '=') + "\r\n";
    out += "       DISK #  NAME    .EXT   DESCRIPTION\r\n";
    out += "       ------  --------.---   -----------------\r\n";
    // Three blank lines, the title, the rule and two heading lines have been printed by now.
    int count = 7;
    for (const std::string& line : lines) {
      out += std::string(10, ' ') + line + "\r\n";
      // Counting from 7, the 55th match reaches 62 and brings the page break.
      if (++count >= 62) {
        out += "\f\r\n\r\n\r\n\r\n";
        // The headings of later pages have four blanks before DESCRIPTION where the first page has
        // three. The output is compared byte by byte, so the two must not be made alike.
        out += "       DISK #  NAME    .EXT    DESCRIPTION\r\n";
        out += "       ------  --------.---    -----------------\r\n";
        // The four line ends after the form feed and the two headings make 6, which leaves room
        // for 56 matches.
        count = 6;
      }
    }
    return out + "\f\r\n";
  }
};

TEST_F(SearchFlow, PrintedFileNameSearch) {
  SmallCatalogue();
  fx.vm.Press(F(3));
  // The first Enter ends the entry and the second answers the printer question.
  fx.vm.Type("ab*\r\r");
  fx.RunFrom({SearchMenu});
  PrintedList expected;
  // On paper a file without a description ends after the three blanks, with no shades as on the
  // screen. A stored description is printed at its full 17 characters, blanks included.
  expected.lines = {"  1  AB      .COM   ", "  1  ABC     .EXE   Letter to Bob    ", "  2  ab      .txt   "};
  EXPECT_EQ(fx.vm.printed(), expected.Bytes());
  // The screen keeps the title block and the printer question.
  EXPECT_EQ(fx.At(12, 20, 40), "PRINTER READY?  PRESS <ENTER> WHEN READY");
  // The first result row of the screen stays empty: the matches went to the printer.
  EXPECT_EQ(fx.Row(6), "");
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kEndPrompt.size())), kEndPrompt);
}

TEST_F(SearchFlow, PrintedExtensionSearchPagesAtSixtyTwoLines) {
  fx.data.settings.printerCode = "ANY";  // no Epson reset
  fx.data.AddDisk({1, "ONE", "", "", NumberedFiles("A", 70, "BAS")});
  fx.data.AddDisk({2, "TWO", "", "", NumberedFiles("B", 60, "BAS")});
  fx.vm.Press(F(5));
  fx.vm.Type("bas\r\r");
  fx.RunFrom({SearchMenu});
  PrintedList expected;
  expected.reset = false;
  // The name has three characters, so five blanks fill its field of eight. Together the two disks
  // give 130 lines: 55, 56 and 19 on three pages, with the second disk following on without a
  // break of its own.
  for (int i = 1; i <= 70; ++i) expected.lines.push_back("  1  " + NumberedFiles("A", 70, "")[static_cast<std::size_t>(i - 1)].name + "     .BAS   ");
  for (int i = 1; i <= 60; ++i) expected.lines.push_back("  2  " + NumberedFiles("B", 60, "")[static_cast<std::size_t>(i - 1)].name + "     .BAS   ");
  std::string bytes = fx.vm.printed();
  EXPECT_EQ(bytes, expected.Bytes());
  // 55 lines on the first page, then 56 a page.
  std::size_t firstBreak = bytes.find('\f');
  ASSERT_NE(firstBreak, std::string::npos);
  EXPECT_NE(bytes.rfind("A55", firstBreak), std::string::npos);
  // Both searches have to end at the same place, which shows that A56 does not occur before the
  // first form feed.
  EXPECT_EQ(bytes.find("A56"), bytes.find("A56", firstBreak));
}

TEST_F(SearchFlow, PrinterFaultIsRetriedAfterAKey) {
  {
    // The same fault without the key that answers it. The run stops at the error message, and
    // nothing has reached the printer.
    CatalogueFixture waiting;
    SmallCatalogue(waiting.data);
    waiting.vm.FailPrinter(27, 1);
    waiting.vm.Press(F(3));
    waiting.vm.Type("readme\r\r");
    waiting.RunFrom({SearchMenu});
    EXPECT_NE(waiting.ScreenText().find("Error =  27"), std::string::npos) << waiting.ScreenText();
    EXPECT_EQ(waiting.vm.printed(), "");
  }
  SmallCatalogue();
  fx.vm.FailPrinter(27, 1);
  fx.vm.Press(F(3));
  fx.vm.Type("readme\r\r");
  fx.vm.Type(" ");  // the cause fixed: the step runs again
  fx.RunFrom({SearchMenu});
  PrintedList expected;
  expected.lines = {"  1  README  .      "};
  // The whole list is expected once, from the reset on, so the failed attempt has left no part of
  // itself in the output.
  EXPECT_EQ(fx.vm.printed(), expected.Bytes());
  EXPECT_EQ(fx.At(23, 10, static_cast<int>(kEndPrompt.size())), kEndPrompt);
}

}  // namespace
}  // namespace korv
