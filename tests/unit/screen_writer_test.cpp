// The screen writer's frames played into a small terminal model: after
// every frame the terminal shows the video buffer (glyphs, looks, border,
// cursor place and visibility) on terminals with and without colours, with
// and without repeats, with margins that scroll; a key sends only its cell;
// the notice covers the terminal and the screen comes back whole.
#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/host/cp437.h"

namespace korv {
namespace {

// What a terminal of the model can do.
struct Kind {
  const char* name;
  Palette palette;
  int lines, cols;
  bool repeats;           // rep
  bool autoMargins, eatsNewline, marginsSwitch;
  bool moveInStandout;
  bool direct;            // colours as RGB values
  int inserts = 0;        // 1: inserts a blank (ich1), 2: has an insert mode (smir, rmir)
  bool shapes = false;    // sets the cursor's shape (Ss, Se)
};

// A terminal that understands the sequences the test gives the writer.
class ModelTerminal {
 public:
  struct Look {
    int fg = -1, bg = -1;  // -1: the terminal's own
    bool bold = false, blink = false, reverse = false;
  };
  struct CellShown {
    char32_t glyph = U' ';
    Look look;
  };

  ModelTerminal(int lines, int cols, bool autoMargins, bool eatsNewline)
      : lines_(lines), cols_(cols), autoMargins_(autoMargins), eatsNewline_(eatsNewline),
        cells_(static_cast<std::size_t>(lines * cols)) {}

  void Play(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Escape(bytes, i + 1);
        continue;
      }
      int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = length == 1 ? b : b & (0x7F >> length);
      for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      Glyph(cp);
      i += static_cast<std::size_t>(length);
    }
  }

  const CellShown& At(int y, int x) const { return cells_[static_cast<std::size_t>(y * cols_ + x)]; }
  int y() const { return y_; }
  int x() const { return x_; }
  int visibility() const { return visibility_; }
  int shape() const { return shape_; }
  bool scrolled() const { return scrolled_; }
  bool movedInStandout() const { return movedInStandout_; }

 private:
  std::size_t Escape(const std::string& s, std::size_t i) {
    if (s[i] != '[') return i + 1;
    ++i;
    bool question = s[i] == '?';
    if (question) ++i;
    std::vector<int> params{0};
    for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';'); ++i) {
      if (s[i] == ';') params.push_back(0);
      else params.back() = params.back() * 10 + (s[i] - '0');
    }
    char final = s[i];
    if (final == ' ' && i + 1 < s.size() && s[i + 1] == 'q') {
      shape_ = params[0];
      return i + 2;
    }
    if (question) {
      if (params[0] == 25) visibility_ = final == 'h' ? 1 : 0;
      if (params[0] == 12 && final == 'h' && visibility_ != 0) visibility_ = 2;  // shows no hidden cursor
      if (params[0] == 7) wraps_ = final == 'h';
    } else if (final == 'H') {
      if (look_.bold || look_.blink || look_.reverse || look_.fg >= 0 || look_.bg >= 0) movedInStandout_ = true;
      y_ = params[0] - 1;
      x_ = params.size() > 1 ? params[1] - 1 : 0;
      pending_ = false;
    } else if (final == '@') {
      for (int k = 0; k < std::max(params[0], 1); ++k) InsertBlank();
    } else if ((final == 'h' || final == 'l') && params[0] == 4) {
      inserting_ = final == 'h';
    } else if (final == 'b') {
      for (int k = 0; k < params[0]; ++k) Glyph(last_);
    } else if (final == 'm') {
      for (std::size_t p = 0; p < params.size(); ++p) {
        int n = params[p];
        if (n == 0) {
          look_ = Look{};
        } else if (n == 1) {
          look_.bold = true;
        } else if (n == 5) {
          look_.blink = true;
        } else if (n == 7) {
          look_.reverse = true;
        } else if ((n == 38 || n == 48) && p + 2 < params.size()) {
          (n == 38 ? look_.fg : look_.bg) = params[p + 2];
          p += 2;
        }
      }
    }
    return i + 1;
  }

  // The cells from the cursor on move one to the right; the last goes.
  void InsertBlank() {
    for (int x = cols_ - 1; x > x_; --x)
      cells_[static_cast<std::size_t>(y_ * cols_ + x)] = cells_[static_cast<std::size_t>(y_ * cols_ + x - 1)];
    cells_[static_cast<std::size_t>(y_ * cols_ + x_)] = {U' ', Look{}};
  }

  void Glyph(char32_t cp) {
    last_ = cp;
    if (pending_) NextLine();
    if (inserting_) InsertBlank();
    cells_[static_cast<std::size_t>(y_ * cols_ + x_)] = {cp, look_};
    if (x_ + 1 < cols_) {
      ++x_;
    } else if (wraps_ && autoMargins_) {
      if (eatsNewline_) pending_ = true;
      else NextLine();
    }
  }

  void NextLine() {
    pending_ = false;
    x_ = 0;
    if (y_ + 1 < lines_) ++y_;
    else scrolled_ = true;
  }

  int lines_, cols_;
  bool autoMargins_, eatsNewline_;
  std::vector<CellShown> cells_;
  Look look_;
  int y_ = 0, x_ = 0;
  bool pending_ = false, wraps_ = true, inserting_ = false;
  int shape_ = 0;  // the DECSCUSR shape last set, 0 the terminal's own
  char32_t last_ = U' ';  // the last glyph written, for a repeat
  int visibility_ = 1;
  bool scrolled_ = false, movedInStandout_ = false;
};

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

TerminalSequences SequencesFor(const Kind& kind) {
  TerminalSequences seq;
  seq.move = [](int row, int col) { return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H"; };
  if (kind.palette != Palette::None) {
    seq.foreground = [](int colour) { return "\x1b[38;5;" + std::to_string(colour) + "m"; };
    seq.background = [](int colour) { return "\x1b[48;5;" + std::to_string(colour) + "m"; };
  }
  seq.normal = "\x1b[0m";
  seq.bold = "\x1b[1m";
  seq.blink = "\x1b[5m";
  seq.reverse = "\x1b[7m";
  seq.hideCursor = "\x1b[?25l";
  seq.normalCursor = "\x1b[?25h";
  seq.veryVisibleCursor = "\x1b[?12h";
  if (kind.repeats) seq.repeat = [](int ch, int count) { return std::string(1, static_cast<char>(ch)) + Csi(count - 1, 'b'); };
  if (kind.marginsSwitch) {
    seq.marginsOff = "\x1b[?7l";
    seq.marginsOn = "\x1b[?7h";
  }
  if (kind.inserts == 1) seq.insertOne = "\x1b[@";
  if (kind.inserts == 2) {
    seq.insertOn = "\x1b[4h";
    seq.insertOff = "\x1b[4l";
  }
  if (kind.shapes) {
    seq.cursorShape = [](int n) { return "\x1b[" + std::to_string(n) + " q"; };
    seq.cursorShapeReset = "\x1b[0 q";
  }
  seq.autoMargins = kind.autoMargins;
  seq.eatsNewline = kind.eatsNewline;
  seq.moveInStandout = kind.moveInStandout;
  for (int b = 0; b < 256; ++b) seq.glyphs[static_cast<std::size_t>(b)] = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
  return seq;
}

int Colour(const Kind& kind, int ansi) { return kind.direct ? PcRgbOfAnsiColour(ansi) : ansi; }

// Every cell of the terminal against the buffer: the 80 x 25 area, the
// border around it, and the cursor.
void ExpectShows(const ModelTerminal& t, const VideoBuffer& v, const Kind& kind, const std::string& when) {
  Placement at = PlaceScreen(kind.lines, kind.cols);
  const bool colours = kind.palette != Palette::None;
  for (int y = 0; y < kind.lines; ++y) {
    for (int x = 0; x < kind.cols; ++x) {
      // A terminal that scrolls after its last cell, cannot stop it and
      // cannot insert never gets that cell.
      if (y == kind.lines - 1 && x == kind.cols - 1 && kind.autoMargins && !kind.eatsNewline && !kind.marginsSwitch &&
          kind.inserts == 0)
        continue;
      const ModelTerminal::CellShown& shown = t.At(y, x);
      const std::string where = when + " at " + std::to_string(y) + "," + std::to_string(x);
      const bool inside = y >= at.top && y < at.top + VideoBuffer::kRows && x >= at.left && x < at.left + VideoBuffer::kCols;
      if (!inside) {
        ASSERT_EQ(shown.glyph, U' ') << where;
        if (colours) {
          ASSERT_EQ(shown.look.bg, Colour(kind, BorderColour(v.border, v.colourOn, kind.palette))) << where;
        }
        continue;
      }
      const Cell& cell = v.At(y - at.top + 1, x - at.left + 1);
      CellLook look = LookOf(cell.attr, v.colourOn, kind.palette);
      ASSERT_EQ(shown.glyph, look.blank ? U' ' : Cp437ToUnicode(cell.ch)) << where;
      if (colours) {
        ASSERT_EQ(shown.look.bg, Colour(kind, look.background)) << where;
      }
      ASSERT_EQ(shown.look.reverse, look.reverse) << where;
      // No foreground, bold or blink shows on a blank.
      if (look.blank || Cp437ToUnicode(cell.ch) == U' ') continue;
      if (colours) {
        ASSERT_EQ(shown.look.fg, Colour(kind, look.foreground)) << where;
      }
      ASSERT_EQ(shown.look.bold, look.bold) << where;
      ASSERT_EQ(shown.look.blink, look.blink) << where;
    }
  }
  EXPECT_EQ(t.y(), at.top + v.cursorRow() - 1) << when;
  EXPECT_EQ(t.x(), at.left + v.cursorCol() - 1) << when;
  EXPECT_EQ(t.visibility(), CursorVisibility(v.cursorVisible, v.cursorStart, v.cursorStop)) << when;
  if (kind.shapes && v.cursorVisible) {
    EXPECT_EQ(t.shape(), CursorShape(v.cursorStart, v.cursorStop) == 2 ? 1 : 3) << when;
  }
  EXPECT_FALSE(t.scrolled()) << when;
  if (!kind.moveInStandout) {
    EXPECT_FALSE(t.movedInStandout()) << when;
  }
}

// Random writes of the kinds the screens make: runs of text, blank rows,
// single cells, the cursor's place and shape, now and then the border and
// the colour signal.
void Scribble(VideoBuffer& v, std::mt19937& random, int step) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Attribute attrs[] = {0x07, 0x1E, 0x1F, 0x70, 0x11, 0x9E, 0x4F, 0x08, 0x77, 0xF0};
  for (int k = pick(6); k >= 0; --k) {
    Attribute attr = attrs[pick(10)];
    switch (pick(4)) {
      case 0:
        v.BlankRows(1 + pick(25), 1 + pick(25), attr);
        break;
      case 1:
        v.MoveCursor(1 + pick(25), 1 + pick(80));
        v.PutText(std::string(static_cast<std::size_t>(1 + pick(30)), static_cast<char>(pick(256))), attr);
        break;
      case 2:
        v.MoveCursor(1 + pick(25), 1 + pick(80));
        v.PutText(std::string(static_cast<std::size_t>(1 + pick(40)), ' '), attr);
        break;
      default:
        v.At(1 + pick(25), 1 + pick(80)) = {static_cast<std::uint8_t>(pick(256)), attr};
        v.Touch();
        break;
    }
  }
  v.MoveCursor(1 + pick(25), 1 + pick(80));
  v.cursorVisible = pick(3) != 0;
  v.cursorStart = pick(2) ? 1 : 6;
  v.cursorStop = pick(2) ? 13 : 7;
  if (step % 7 == 3) v.border = pick(16);
  if (step % 11 == 5) v.colourOn = !v.colourOn;
}

// A writer and the model terminal of one kind, and where the screen stands.
class ScreenWriterOnTerminals : public ::testing::TestWithParam<Kind> {
 protected:
  ScreenWriterOnTerminals()
      : kind(GetParam()),
        writer(SequencesFor(kind)),
        terminal(kind.lines, kind.cols, kind.autoMargins, kind.eatsNewline),
        at(PlaceScreen(kind.lines, kind.cols)) {
    writer.SetPalette(kind.palette, kind.direct);
  }
  // One frame of `v` played into the terminal.
  void Draw(const VideoBuffer& v, bool whole) { terminal.Play(writer.Frame(v, at, kind.lines, kind.cols, whole)); }

  const Kind kind;
  ScreenWriter writer;
  ModelTerminal terminal;
  const Placement at;
};

TEST_P(ScreenWriterOnTerminals, EveryFrameLeavesTheTerminalShowingTheBuffer) {
  VideoBuffer v;
  std::mt19937 random(7);
  Draw(v, true);
  ExpectShows(terminal, v, kind, "first frame");
  for (int step = 0; step < 300 && !HasFatalFailure(); ++step) {
    Scribble(v, random, step);
    Draw(v, false);
    ExpectShows(terminal, v, kind, "step " + std::to_string(step));
  }
}

TEST_P(ScreenWriterOnTerminals, TheNoticeCoversTheTerminalAndTheScreenComesBackWhole) {
  VideoBuffer v;
  v.Clear(0x1E);
  v.PutText("SCREEN", 0x1E);
  Draw(v, true);
  std::vector<std::string> notice = {"The terminal is too small:", "Please enlarge it."};
  terminal.Play(writer.Notice(notice, kind.lines, kind.cols));
  EXPECT_EQ(terminal.visibility(), 0);
  int top = (kind.lines - 2) / 2, left = (kind.cols - 26) / 2;
  std::u32string row;
  for (int x = left; x < left + 26; ++x) row += terminal.At(top, x).glyph;
  EXPECT_EQ(row, U"The terminal is too small:");
  EXPECT_EQ(terminal.At(at.top, at.left).glyph, U' ') << "the screen's cells are gone";
  // Nothing of the buffer changed, yet it all comes back.
  Draw(v, false);
  ExpectShows(terminal, v, kind, "after the notice");
}

// A whole frame (after a resize or a stop) assumes nothing of the terminal:
// another program may have reset its attributes and moved and shown the
// cursor meanwhile.
TEST_P(ScreenWriterOnTerminals, AWholeFrameAssumesNothingOfTheTerminal) {
  VideoBuffer v;
  v.Clear(0x1E);
  v.border = 4;
  v.PutText("SCREEN", 0x1E);
  Draw(v, true);
  terminal.Play("\x1b[0m\x1b[?25h\x1b[3;3Hshell$ ");
  Draw(v, true);
  ExpectShows(terminal, v, kind, "after another program wrote");
}

// Between two frames another program wrote to the terminal (a colour
// reset, a message's colours): the next frame, of a few changed cells, must
// not draw them in that program's look.
TEST_P(ScreenWriterOnTerminals, AFrameAssumesNothingOfTheTerminalsAttributes) {
  VideoBuffer v;
  v.Clear(0x1E);
  v.PutText("MENU", 0x1E);
  Draw(v, true);
  for (const char* other : {"\x1b[0m", "\x1b[1;5;7;38;5;1;48;5;2m"}) {
    terminal.Play(other);
    v.PutText("X", 0x1E);
    Draw(v, false);
    ExpectShows(terminal, v, kind, std::string("after another program wrote ") + (other + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScreenWriterOnTerminals,
    ::testing::Values(Kind{"sixteen", Palette::Sixteen, 25, 80, true, true, true, true, true, false},
                      Kind{"eight_with_border", Palette::Eight, 30, 100, false, true, true, false, true, false},
                      Kind{"mono", Palette::None, 25, 80, true, true, true, false, true, false},
                      Kind{"direct_colour", Palette::Sixteen, 27, 84, true, true, true, true, true, true},
                      Kind{"margins_scroll_switchable", Palette::Sixteen, 25, 80, true, true, false, true, true, false},
                      Kind{"margins_scroll_fixed", Palette::Eight, 25, 80, true, true, false, false, true, false},
                      Kind{"no_move_in_standout", Palette::Sixteen, 26, 81, true, true, true, false, false, false},
                      // ansi, cons25, pcansi: the last cell painted by inserting
                      Kind{"margins_scroll_fixed_inserts_blank", Palette::Eight, 25, 80, true, true, false, false, true,
                           false, 1},
                      Kind{"margins_scroll_fixed_insert_mode", Palette::Sixteen, 30, 100, false, true, false, false, true,
                           false, 2},
                      Kind{"cursor_shapes", Palette::Sixteen, 25, 80, true, true, true, true, true, false, 0, true}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// A typed key: only its cell, and nothing at all when nothing changed.
TEST(ScreenWriter, AKeyTypedSendsOnlyItsCell) {
  const Kind kind{"sixteen", Palette::Sixteen, 25, 80, true, true, true, true, true, false};
  ScreenWriter writer(SequencesFor(kind));
  writer.SetPalette(kind.palette, false);
  Placement at = PlaceScreen(25, 80);
  VideoBuffer v;
  v.Clear(0x1E);
  v.cursorVisible = true;
  v.MoveCursor(14, 30);
  v.PutText("AB", 0x1E);
  writer.Frame(v, at, 25, 80, true);
  EXPECT_EQ(writer.Frame(v, at, 25, 80, false), "") << "nothing changed";
  v.PutText("C", 0x1E);
  EXPECT_EQ(writer.Frame(v, at, 25, 80, false), "\x1b[0m\x1b[38;5;11m\x1b[48;5;4mC")
      << "the cursor stood there: the look (another program may have changed it) and the glyph";
  v.PutText("D", 0x4F);
  EXPECT_EQ(writer.Frame(v, at, 25, 80, false), "\x1b[0m\x1b[38;5;15m\x1b[48;5;1mD");
  v.MoveCursor(14, 10);
  EXPECT_EQ(writer.Frame(v, at, 25, 80, false), "\x1b[14;10H") << "only the cursor moved";
}

// The cursor's shape where the terminal can set it: an entry's overtype and
// insert cursors differ (the menu's block 1-13 and the insert 6-13, the
// default underline 6-7 and the insert 3-7); set once, and given back.
TEST(ScreenWriter, TheCursorShapeShowsTheEntrysMode) {
  Kind kind{"shapes", Palette::Sixteen, 25, 80, true, true, true, true, true, false, 0, true};
  ScreenWriter writer(SequencesFor(kind));
  writer.SetPalette(kind.palette, false);
  ModelTerminal terminal(25, 80, true, true);
  Placement at = PlaceScreen(25, 80);
  VideoBuffer v;
  v.cursorVisible = true;
  struct Step {
    int start, stop, shape;
  } steps[] = {{1, 13, 1}, {6, 13, 3}, {1, 13, 1}, {6, 7, 3}, {3, 7, 1}, {12, 2, 1}};
  terminal.Play(writer.Frame(v, at, 25, 80, true));
  for (const Step& s : steps) {
    v.cursorStart = s.start;
    v.cursorStop = s.stop;
    v.Touch();
    terminal.Play(writer.Frame(v, at, 25, 80, false));
    EXPECT_EQ(terminal.shape(), s.shape) << s.start << "-" << s.stop;
  }
  EXPECT_EQ(writer.Frame(v, at, 25, 80, false), "") << "a shape is sent when it changes";
  terminal.Play(writer.Normal());
  EXPECT_EQ(terminal.shape(), 0) << "the terminal's own shape back at the end";
}

// Runs of one character: a long one goes out as the character and a count
// where the terminal can repeat, a short one (or on a terminal that cannot)
// as its cells.
TEST(ScreenWriter, LongRunsOfOneCharacterAreRepeated) {
  struct Case {
    bool repeats;
    char ch;
    int length;
    bool repeated;
  } cases[] = {{true, ' ', 40, true}, {true, '-', 30, true}, {true, ' ', 4, false}, {false, ' ', 40, false}};
  for (const Case& c : cases) {
    Kind kind{"k", Palette::Sixteen, 25, 80, c.repeats, true, true, true, true, false};
    ScreenWriter writer(SequencesFor(kind));
    writer.SetPalette(kind.palette, false);
    Placement at = PlaceScreen(25, 80);
    VideoBuffer v;
    v.Clear(0x1E);
    v.PutText(std::string(50, 'x'), 0x1E);
    writer.Frame(v, at, 25, 80, true);
    v.MoveCursor(1, 1);
    v.PutText(std::string(static_cast<std::size_t>(c.length), c.ch), 0x1E);
    const std::string frame = writer.Frame(v, at, 25, 80, false);
    const std::string repeat = std::string(1, c.ch) + Csi(c.length - 1, 'b');
    EXPECT_EQ(frame.find(repeat) != std::string::npos, c.repeated) << c.repeats << " " << c.length;
    EXPECT_EQ(frame.find(std::string(static_cast<std::size_t>(c.length), c.ch)) != std::string::npos, !c.repeated);
  }
}

}  // namespace
}  // namespace korv
