// The volume-name lists (F8) on the screen and the virtual machine's
// printer: both orders, pages, printer faults, the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/text_rules.h"
#include "tests/flow/printing_fixture.h"

namespace korv::test {
namespace {

// Drives the volume-list menu with a scripted run of keys, then compares whole screen rows or the
// exact bytes sent to the printer. Keys and printer faults have to be queued before RunFrom, which
// plays them and leaves the machine for inspection. The shared catalogue skips disk 2, so a list
// must also account for a number with no disk. Tests that need another catalogue build their own
// CatalogueFixture, and reruns copy the data across so that both runs list the same disks.
struct VolumeLists : PrintingFixture {
  void SetUp() override {
    f.data.AddDisk({.number = 1, .volume = "zeta", .freeBytes = "  1000"});
    f.data.AddDisk({.number = 3, .volume = "Alpha", .freeBytes = "    20"});
    // A free-bytes text of nothing but blanks is listed as 0, on the screen and on paper alike.
    f.data.AddDisk({.number = 4, .volume = "beta", .freeBytes = "      "});
  }
};

TEST_F(VolumeLists, AlphabeticalOnScreen) {
  f.vm.Press(keys::F(3));
  f.vm.NoKey();
  RunResult run = f.RunFrom({VolumeListMenu});
  // The program must still be waiting in the list when the keys run out; had it ended, the rows
  // below would prove nothing.
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(f.Row(1), "         LIST VOLUME NAMES IN ALPHABETICAL ORDER");
  EXPECT_EQ(f.Row(3), "DISK #   VOLUME                   FREEBYTES");
  // The gap at disk 2 is sorted by its placeholder text, and '*' comes before any letter, so it
  // leads the list.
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
  // The printed name column is 20 wide and the number 7: "zeta" takes 4 + 16 blanks, then "1000"
  // is right-aligned after 3 more.
  expected += "     1   zeta" + Blanks(16) + "   1000" + kCrlf;
  expected += "     2   *** NOT ON FILE *** " + Blanks(6) + "0" + kCrlf;
  expected += "     3   Alpha" + Blanks(15) + "     20" + kCrlf;
  expected += "     4   beta" + Blanks(16) + "      0" + kCrlf;
  // The form feed has its own CR LF, so splitting the output into lines gives it a line to itself.
  expected += "\x0c" + kCrlf;
  EXPECT_EQ(f.vm.printed(), expected);
  EXPECT_EQ(f.Row(2), "                        LIST BY DISK VOLUME") << "the menu again";
}

TEST_F(VolumeLists, LongPrintedListFeedsWithoutHeading) {
  // A fresh fixture, because f already holds three disks and the page sum needs exactly 57
  // entries.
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
    // A run without a fault on the same disks gives the reference text for the retried one.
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
  // The fault strikes before anything has been printed, so abandoning leaves the paper empty.
  EXPECT_EQ(g.vm.printed(), "");
  // Abandoning leads to the main menu, not back to the list menu.
  EXPECT_EQ(g.Row(5), "              KORVANE MENU OF OPTIONS");
}

TEST_F(VolumeLists, MenuKeys) {
  f.vm.Type("q");
  f.vm.Press(keys::F(9));
  f.vm.Press(keys::F(5));
  f.RunFrom({VolumeListMenu});
  // One beep each for "q" and F9, which the menu does not offer; F5 leaves without a beep.
  EXPECT_EQ(f.vm.beeps(), 2);
  EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS");
}

TEST(VolumeListsOrder, CaseBlanksAndNotOnFile) {
  CatalogueFixture f;
  f.data.AddDisk({.number = 1, .volume = "abc", .freeBytes = "     1"});
  // Differs from disk 1 only in case, so the two tie and stay in disk order; a plain byte
  // comparison would put "ABC" first.
  f.data.AddDisk({.number = 2, .volume = "ABC", .freeBytes = "     2"});
  f.data.AddDisk({.number = 3, .volume = " lead", .freeBytes = "     3"});
  f.data.AddDisk({.number = 5, .volume = "!x", .freeBytes = "     5"});
  f.vm.Press(keys::F(4));
  f.RunFrom({VolumeListMenu});
  std::string expected = Blanks(9) + "KORVANE ALPHABETICAL LIST OF VOLUME NAMES" + kCrlf + kCrlf +
                         "DISK #   VOLUME             FREEBYTES" + kCrlf + std::string(40, '_') + kCrlf;
  auto line = [](int disk, const std::string& volume, int free) {
    return UsingForm(disk, "######") + "   " + Fit(volume, 20) + UsingForm(free, "#######") + kCrlf;
  };
  // Leading characters decide: blank (32), '!' (33), '*' (42) for the missing disk 4, then the
  // letters. The leading blank of " lead" therefore counts in the sort.
  expected += line(3, " lead", 3) + line(5, "!x", 5) + line(4, "*** NOT ON FILE *** ", 0) + line(1, "abc", 1) +
              line(2, "ABC", 2) + "\x0c" + kCrlf;
  EXPECT_EQ(f.vm.printed(), expected);
}

TEST(VolumeListsOrder, NoDisksAtAll) {
  {
    CatalogueFixture f;
    f.vm.Press(keys::F(2));
    f.RunFrom({VolumeListMenu});
    // An empty catalogue still prints its heading and the closing form feed.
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
  // Row drops trailing blanks, so the cells are read directly to check the blank after the full
  // stop. The prompt fills columns 10 to 36, which puts the cursor at 37.
  EXPECT_EQ(f.At(24, 10, 27), "Press any key to continue. ");
  EXPECT_TRUE(f.vm.Video().cursorVisible);
  EXPECT_EQ(f.vm.Video().cursorCol(), 37);
  EXPECT_EQ(f.vm.printed(), "");
}

TEST(VolumeListsPages, ScreenPagesWaitPrintedPagesDoNot) {
  CatalogueFixture f;
  for (int d = 1; d <= 20; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string(d)});
  f.vm.Press(keys::F(1));
  f.RunFrom({VolumeListMenu});
  // Entries occupy rows 5 to 23, 19 to a screen, so disk 20 has to wait for the next page.
  EXPECT_EQ(f.Row(23), "    19   VOL19                         0");
  EXPECT_EQ(f.Row(24), "         Press any key to continue.");

  CatalogueFixture g;
  g.data = f.data;
  g.vm.Press(keys::F(1));
  // This one key turns the page; the second page then waits for a key of its own.
  g.vm.Type(" ");
  g.RunFrom({VolumeListMenu});
  EXPECT_EQ(g.Row(1), "         LIST VOLUME NAMES BY DISK NUMBER");
  EXPECT_EQ(g.Row(5), "    20   VOL20                         0");
  // Row 6 held disk 2 on the first page; empty now, it shows that the old page was cleared.
  EXPECT_EQ(g.Row(6), "");
  EXPECT_EQ(g.Row(24), "         Press any key to continue.");

  CatalogueFixture h;
  h.data = f.data;
  h.vm.Press(keys::F(2));
  h.RunFrom({VolumeListMenu});
  EXPECT_EQ(h.Row(2), "                        LIST BY DISK VOLUME") << "no key awaited between pages";
  // 4 heading lines, 20 entries, one form feed and the empty piece after the last CR LF.
  EXPECT_EQ(Lines(h.vm.printed()).size(), 4u + 20u + 2u);
}

TEST(VolumeListsMenu, RowsAndBlockCursor) {
  CatalogueFixture f;
  RunResult run = f.RunFrom({VolumeListMenu});
  ASSERT_FALSE(run.ended);
  const std::string at20 = Blanks(19);
  // Rows 1, 9 and 17 must be blank, so text straying above or below the menu's blocks fails too.
  // The rule in row 15 is 49 characters, the length of the F4 entry, the longest.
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
  // Column 20 is the first of the four blanks before "PRESS", so the cursor stands in front of the
  // prompt rather than after it.
  EXPECT_EQ(v.cursorRow(), 16);
  EXPECT_EQ(v.cursorCol(), 20);
  EXPECT_TRUE(v.cursorVisible);
  EXPECT_EQ(v.cursorStart, 1);
  EXPECT_EQ(v.cursorStop, 13);
}

}  // namespace
}  // namespace korv::test
