// How the terminal shows the PC screen: colours, placement, cursor, and the
// last screen left behind.
#include "platform/terminal/terminal_look.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// PC colour numbers keep blue in bit 0 and red in bit 2, ANSI numbers the other way round, so the
// mapping exchanges those two bits and leaves green (bit 1) and bright (bit 3) alone. PC 14 is
// binary 1110 and becomes 1011, which is 11; 0, 2, 5 and 7 map to themselves.
TEST(TerminalLook, PcColoursToAnsiSwapRedAndBlue) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), expected[pc]) << pc;
}

// The argument is an ANSI number, so it has to be turned back into the PC number before the colour
// is known. ANSI 3 is PC 6, the one dark colour whose green is halved (0x55 where 0xAA would be
// regular); its bright partner, ANSI 11, is an ordinary yellow.
TEST(TerminalLook, PcRgb) {
  EXPECT_EQ(PcRgbOfAnsiColour(4), 0x0000AA);   // ANSI blue is PC 1
  EXPECT_EQ(PcRgbOfAnsiColour(1), 0xAA0000);   // ANSI red is PC 4
  EXPECT_EQ(PcRgbOfAnsiColour(3), 0xAA5500);   // ANSI yellow is the PC's brown
  EXPECT_EQ(PcRgbOfAnsiColour(11), 0xFFFF55);  // bright yellow
  EXPECT_EQ(PcRgbOfAnsiColour(15), 0xFFFFFF);
}

TEST(TerminalLook, CellLooks) {
  struct Case {
    const char* what;
    Attribute attr;
    bool colourOn;
    Palette palette;
    CellLook look;
  };
  // The flags are positional: bold, blink, reverse, blank. A row with a single true therefore
  // expects bold, and one ending in true after three false expects a blank cell.
  auto look = [](int fg, int bg, bool bold = false, bool blink = false, bool reverse = false, bool blank = false) {
    return CellLook{fg, bg, bold, blink, reverse, blank};
  };
  // Foregrounds run to 31, where 16 and up means blinking: 31 is 16 + 15, blinking bright white.
  // With eight colours the bright bit turns into bold, so 14 becomes ANSI 11 and then 3 with bold.
  // With colour off, only black, white and bright white are left, and blue on white must turn
  // black to stay readable. With no palette the colours stay 7 on 0 and only bold and reverse tell
  // cells apart.
  const Case cases[] = {
      {"yellow on blue, 16 colours", MakeAttribute(14, 1), true, Palette::Sixteen, look(11, 4)},
      {"yellow on blue, 8 colours: bold brown", MakeAttribute(14, 1), true, Palette::Eight, look(3, 4, true)},
      {"white on black", MakeAttribute(7, 0), true, Palette::Sixteen, look(7, 0)},
      {"red on black", MakeAttribute(4, 0), true, Palette::Sixteen, look(1, 0)},
      {"blinking bright white", MakeAttribute(31, 0), true, Palette::Sixteen, look(15, 0, false, true)},
      {"blinking bright white, 8 colours", MakeAttribute(31, 0), true, Palette::Eight, look(7, 0, true, true)},
      {"reversed: black on white", MakeAttribute(0, 7), true, Palette::Sixteen, look(0, 7)},
      {"blue on blue cannot be seen", MakeAttribute(1, 1), true, Palette::Sixteen, look(4, 4, false, false, false, true)},
      {"bright blue on blue can", MakeAttribute(9, 1), true, Palette::Sixteen, look(12, 4)},
      {"grey: yellow on blue is bright white on black", MakeAttribute(14, 1), false, Palette::Sixteen, look(15, 0)},
      {"grey: white on black", MakeAttribute(7, 0), false, Palette::Sixteen, look(7, 0)},
      {"grey: reversed stays reversed", MakeAttribute(0, 7), false, Palette::Sixteen, look(0, 7)},
      {"grey: blue on white stays readable", MakeAttribute(1, 7), false, Palette::Sixteen, look(0, 7)},
      {"no colours: bright is bold", MakeAttribute(14, 1), true, Palette::None, look(7, 0, true)},
      {"no colours: light background is reverse", MakeAttribute(0, 7), true, Palette::None,
       look(7, 0, false, false, true)},
  };
  for (const Case& c : cases) EXPECT_EQ(LookOf(c.attr, c.colourOn, c.palette), c.look) << c.what;
}

// The border has no bold to carry brightness, so with eight colours PC 9 falls back to plain blue,
// 4, where sixteen give 12. With colour off or no palette it is black.
TEST(TerminalLook, BorderColour) {
  EXPECT_EQ(BorderColour(1, true, Palette::Sixteen), 4);
  EXPECT_EQ(BorderColour(9, true, Palette::Sixteen), 12);
  EXPECT_EQ(BorderColour(9, true, Palette::Eight), 4);
  EXPECT_EQ(BorderColour(1, false, Palette::Sixteen), 0);
  EXPECT_EQ(BorderColour(1, true, Palette::None), 0);
}

// The PC screen needs 25 lines and 80 columns; spare room is halved and rounded down. 30 by 100
// gives top 5 / 2 = 2 and left 20 / 2 = 10, while 26 by 81 leaves one spare each way and stays at
// 0, 0.
TEST(TerminalLook, ScreenPlacement) {
  struct Case { int lines, cols; bool fits; int top, left; };
  const Case cases[] = {{25, 80, true, 0, 0}, {30, 100, true, 2, 10}, {26, 81, true, 0, 0},
                        {24, 80, false, 0, 0}, {25, 79, false, 0, 0}, {0, 0, false, 0, 0}};
  for (const Case& c : cases) {
    Placement p = PlaceScreen(c.lines, c.cols);
    EXPECT_EQ(p.fits, c.fits) << c.lines << "x" << c.cols;
    // The position is compared only for a screen that fits; top and left are not pinned down
    // otherwise.
    if (c.fits) {
      EXPECT_EQ(p.top, c.top) << c.lines << "x" << c.cols;
      EXPECT_EQ(p.left, c.left) << c.lines << "x" << c.cols;
    }
  }
  std::vector<std::string> notice = SmallTerminalNotice(20, 60);
  // Without this stop an empty notice would pass, because the loop below would have nothing to
  // check.
  ASSERT_FALSE(notice.empty());
  for (const std::string& line : notice) EXPECT_LE(line.size(), 40u);
}

TEST(TerminalLook, CursorShape) {
  EXPECT_EQ(CursorVisibility(false, 1, 13), 0);
  EXPECT_EQ(CursorVisibility(true, 6, 7), 1);
  EXPECT_EQ(CursorVisibility(true, 1, 13), 2);
  EXPECT_EQ(CursorVisibility(true, 0, 7), 2);
}

TEST(TerminalLook, LastScreenUpToTheLastRowThatIsNotBlank) {
  VideoBuffer video;
  video.Clear(0x07);
  EXPECT_EQ(LastScreenUtf8(video), "");

  const std::string notice = "DATA DISK NOT INITIALIZED, SEE DOCUMENTATION";
  for (std::size_t i = 0; i < notice.size(); ++i)
    video.At(3, static_cast<int>(i) + 1).ch = static_cast<std::uint8_t>(notice[i]);
  video.At(1, 1).ch = 205;
  video.At(1, 2).ch = 255;  // a blank that is not a space, inside the row: kept
  video.At(1, 3).ch = 'x';
  video.At(1, 4).ch = 255;  // and at its end: trimmed like a blank
  // A zero byte counts as blank too, so row 2 comes out as an empty line between the two rows that
  // hold text.
  video.At(2, 5).ch = 0;
  EXPECT_EQ(LastScreenUtf8(video), "\xE2\x95\x90\xC2\xA0x\n\n" + notice + "\n");

  // A mark in the very last cell forces out all 25 rows, each with its own line end, and the 79
  // blanks before it must be kept since they are no longer trailing.
  video.At(25, 80).ch = 176;
  std::string all = LastScreenUtf8(video);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25);
  EXPECT_TRUE(all.ends_with(std::string(79, ' ') + "\xE2\x96\x91\n"));
}

// Reports quote mtools' messages, which may hold a floppy's bytes: nothing
// in them may drive the terminal.
TEST(TerminalLook, ReportsCarryNoControlCharacters) {
  // Newline and tab pass; ESC, BEL, CR and DEL each become one question mark. A C1 control written
  // as two UTF-8 bytes (C2 9B) becomes a single mark, while C2 A0 and C3 A9 are printable and pass
  // whole, so the check must go by character and not by byte.
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"RFILE.DAT: file not found\n", "RFILE.DAT: file not found\n"},
      {"drive A: (\x1b]0;owned\x07\x1b[2J)\r\n", "drive A: (?]0;owned??[2J)?\n"},
      {"tab\tand DEL\x7f", "tab\tand DEL?"},
      {"C1 CSI \xC2\x9B" "31m, NBSP \xC2\xA0, \xC3\xA9", "C1 CSI ?31m, NBSP \xC2\xA0, \xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportForTerminal(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace korv
