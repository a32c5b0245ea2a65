// The frame of changed cells for one write to the terminal.
#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <utility>

namespace korv {

namespace {

// A look key: the bits of one look, a number below kLookKeys that indexes
// the table of its bytes.
constexpr int kColourBits = 4;                      // a colour number, 0-15
constexpr int kColourMask = (1 << kColourBits) - 1;
constexpr int kForegroundShift = 0;                 // bits 0-3: the foreground
constexpr int kBackgroundShift = kColourBits;       // bits 4-7: the background
constexpr int kBackgroundMask = kColourMask << kBackgroundShift;
constexpr int kBoldBit = 1 << 8;
constexpr int kBlinkBit = 1 << 9;
constexpr int kReverseBit = 1 << 10;
constexpr int kLookKeys = 1 << 11;
// Beside a look key in the attribute table (never in a key itself): the
// attribute shows every cell as a blank.
constexpr int kBlank = 1 << 12;
static_assert(kBlank >= kLookKeys, "the blank bit lies outside every look key");
// Two looks show a blank alike: the same background, reversed or not.
bool SameBlank(int look, int other) {
  constexpr int kBlankShows = kBackgroundMask | kReverseBit;
  return (look & kBlankShows) == (other & kBlankShows);
}
// The bits of terminfo's ncv (attributes not shown together with colours).
constexpr int kNcvReverse = 4, kNcvBlink = 8, kNcvBold = 32;

}  // namespace

ScreenWriter::ScreenWriter(TerminalSequences sequences)
    : seq_(std::move(sequences)), lookBytes_(kLookKeys), lookKnown_(kLookKeys, false) {
  attrKey_.fill(kUnknown);
  for (std::size_t b = 0; b < blankGlyphs_.size(); ++b) blankGlyphs_[b] = seq_.glyphs[b] == blankGlyph_;
}

void ScreenWriter::SetPalette(Palette palette, bool directColour) {
  palette_ = palette;
  direct_ = directColour;
  attrKey_.fill(kUnknown);
  lookKnown_.assign(kLookKeys, false);
  Forget();
}

void ScreenWriter::Forget() {
  drawn_.Invalidate();
  border_ = kUnknown;
  look_ = kUnknown;
  row_ = col_ = kUnknown;
  visibility_ = kUnknown;
  shape_ = kUnknown;
  beforeLastLook_ = kUnknown;
  beforeLastGlyph_ = nullptr;
}

int ScreenWriter::LookKey(const CellLook& look) const {
  int fg = look.foreground & kColourMask, bg = look.background & kColourMask;
  if (palette_ == Palette::None) fg = bg = 0;
  return fg << kForegroundShift | bg << kBackgroundShift | (look.bold ? kBoldBit : 0) | (look.blink ? kBlinkBit : 0) |
         (look.reverse ? kReverseBit : 0);
}

// A blank shows only its background (and, without colours, its reverse):
// every blank of the same background has one look.
int ScreenWriter::BlankKey(const CellLook& look) const {
  CellLook blank;
  blank.background = look.background;
  blank.foreground = look.background == 7 ? 0 : 7;
  blank.reverse = look.reverse;
  return LookKey(blank);
}

ScreenWriter::Shown ScreenWriter::ShownOf(const Cell& cell) {
  int& known = attrKey_[cell.attr];
  if (known == kUnknown) {
    CellLook look = LookOf(cell.attr, colourOn_, palette_);
    known = LookKey(look) | (look.blank ? kBlank : 0);
    blankKey_[cell.attr] = BlankKey(look);
  }
  if (known & kBlank) return {blankKey_[cell.attr], &blankGlyph_};
  if (blankGlyphs_[cell.ch]) return {known, &blankGlyph_};
  return {known, &seq_.glyphs[cell.ch]};
}

// Every attribute off, then those of the look and its colours: one sequence
// whatever the terminal had before.
const std::string& ScreenWriter::LookBytes(int key) {
  std::string& bytes = lookBytes_[static_cast<std::size_t>(key)];
  if (lookKnown_[static_cast<std::size_t>(key)]) return bytes;
  const bool colours = palette_ != Palette::None && seq_.foreground && seq_.background;
  auto shown = [&](int ncvBit) { return !colours || (seq_.noColourVideo & ncvBit) == 0; };
  bytes = seq_.normal;
  if ((key & kBoldBit) && shown(kNcvBold)) bytes += seq_.bold;
  if ((key & kBlinkBit) && shown(kNcvBlink)) bytes += seq_.blink;
  if ((key & kReverseBit) && shown(kNcvReverse)) bytes += seq_.reverse;
  if (colours) {
    auto colour = [this](int ansi) { return direct_ ? PcRgbOfAnsiColour(ansi) : ansi; };
    bytes += seq_.foreground(colour(key >> kForegroundShift & kColourMask));
    bytes += seq_.background(colour(key >> kBackgroundShift & kColourMask));
  }
  lookKnown_[static_cast<std::size_t>(key)] = true;
  return bytes;
}

// The cursor address of a cell, made by the terminal's own capability once
// and kept (formatting it anew each time costs more than the cells).
const std::string& ScreenWriter::Address(int y, int x) {
  if (y >= addressLines_ || x >= addressCols_) {
    addressLines_ = std::max(addressLines_, y + 1);
    addressCols_ = std::max(addressCols_, x + 1);
    addresses_.assign(static_cast<std::size_t>(addressLines_ * addressCols_), std::string());
  }
  std::string& address = addresses_[static_cast<std::size_t>(y * addressCols_ + x)];
  if (address.empty()) address = seq_.move(y, x);
  return address;
}

void ScreenWriter::MoveTo(int y, int x) {
  if (y == row_ && x == col_) return;
  // Where the cursor may not move with attributes on, they go off first,
  // also when the terminal's are not known.
  if (!seq_.moveInStandout && look_ != kPlain) {
    out_ += seq_.normal;
    look_ = kPlain;
  }
  out_ += Address(y, x);
  row_ = y;
  col_ = x;
}

// One cell at 0-based terminal row y, column x. Cells of one single-byte
// glyph in a row are held back as a run: a long one goes out as the glyph
// and a count (rep, on a terminal that has it), which paints the cells as
// writing them would.
void ScreenWriter::Put(int y, int x, int lookKey, const std::string& glyph, int lines, int cols) {
  const bool blank = &glyph == &blankGlyph_;
  // A blank is written in the look the terminal has when that shows the
  // same background.
  if (blank && look_ >= 0 && SameBlank(lookKey, look_)) lookKey = look_;
  if (run_.count > 0 && y == run_.y && x == run_.x + run_.count && Continues(lookKey, glyph)) {
    ++run_.count;
    return;
  }
  FlushRun();
  if (seq_.repeat && glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80) {
    run_ = {y, x, 1, lookKey, &glyph, lines, cols};
    return;
  }
  Write(y, x, lookKey, glyph, lines, cols);
}

// Whether a cell of `look` and `glyph` is one more of the run held back.
bool ScreenWriter::Continues(int look, const std::string& glyph) const {
  if (&glyph != run_.glyph && glyph != *run_.glyph) return false;
  return &glyph == &blankGlyph_ ? SameBlank(look, run_.look) : look == run_.look;
}

void ScreenWriter::FlushRun() {
  if (run_.count == 0) return;
  Run run = run_;
  run_.count = 0;
  // The terminal's last cell, where writing it would scroll, is written
  // on its own.
  const bool last = run.y == run.lines - 1 && run.x + run.count == run.cols;
  if (last && seq_.autoMargins && !seq_.eatsNewline) --run.count;
  const std::string repeat = run.count > 1 ? seq_.repeat(static_cast<unsigned char>((*run.glyph)[0]), run.count) : "";
  if (repeat.empty() || static_cast<std::size_t>(run.count) <= repeat.size()) {  // fewer bytes as cells
    for (int k = 0; k < run.count; ++k) Write(run.y, run.x + k, run.look, *run.glyph, run.lines, run.cols);
  } else {
    MoveTo(run.y, run.x);
    if (run.look != look_) {
      out_ += LookBytes(run.look);
      look_ = run.look;
    }
    out_ += repeat;
    if (run.y == run.lines - 1 && run.x <= run.cols - 2 && run.x + run.count > run.cols - 2) {
      beforeLastLook_ = run.look;
      beforeLastGlyph_ = run.glyph;
    }
    if (run.x + run.count >= run.cols) row_ = col_ = kUnknown;
    else col_ += run.count;
  }
  if (last && seq_.autoMargins && !seq_.eatsNewline)
    Write(run.y, run.cols - 1, run.look, *run.glyph, run.lines, run.cols);
}

void ScreenWriter::Write(int y, int x, int lookKey, const std::string& glyph, int lines, int cols) {
  const bool lastCell = y == lines - 1 && x == cols - 1;
  const bool scrolls = lastCell && seq_.autoMargins && !seq_.eatsNewline;
  if (scrolls && (seq_.marginsOff.empty() || seq_.marginsOn.empty())) {
    PaintLastCell(y, x, lookKey, glyph);
    return;
  }
  if (y == lines - 1 && x == cols - 2) {
    beforeLastLook_ = lookKey;
    beforeLastGlyph_ = &glyph;
  }
  MoveTo(y, x);
  if (lookKey != look_) {
    out_ += LookBytes(lookKey);
    look_ = lookKey;
  }
  if (scrolls) out_ += seq_.marginsOff;
  out_ += glyph;
  if (scrolls) out_ += seq_.marginsOn;
  // Past the last column the cursor waits at the margin or has moved on:
  // the next cell is addressed.
  if (x + 1 >= cols) row_ = col_ = kUnknown;
  else ++col_;
}

// The bottom right cell of a terminal that scrolls when it is written and
// cannot switch its margins off: the glyph is written one cell to the left,
// where the cursor stays on the row, and the glyph that belongs there is
// inserted before it, which moves it into the last cell. Without a way to
// insert, or while the cell to the left is not known, the cell is left.
void ScreenWriter::PaintLastCell(int y, int x, int lookKey, const std::string& glyph) {
  const bool insertMode = !seq_.insertOn.empty() && !seq_.insertOff.empty();
  if (x == 0 || beforeLastGlyph_ == nullptr || (!insertMode && seq_.insertOne.empty())) return;
  const int beforeLook = beforeLastLook_;
  const std::string& before = *beforeLastGlyph_;
  MoveTo(y, x - 1);
  if (lookKey != look_) {
    out_ += LookBytes(lookKey);
    look_ = lookKey;
  }
  out_ += glyph;
  row_ = col_ = kUnknown;  // the cursor is in the last column: addressed again
  MoveTo(y, x - 1);
  if (beforeLook != look_) {
    out_ += LookBytes(beforeLook);
    look_ = beforeLook;
  }
  if (insertMode) {
    out_ += seq_.insertOn;
    out_ += before;
    out_ += seq_.insertOff;
  } else {
    out_ += seq_.insertOne;
    out_ += before;
  }
  row_ = col_ = kUnknown;
}

// A few unchanged cells before the next changed one on the same row, all
// in the look the terminal has, are written again rather than moved over:
// their glyphs are shorter than a cursor address.
void ScreenWriter::BridgeTo(const VideoBuffer& video, const Placement& at, int y, int x) {
  constexpr int kLongestBridge = 8;  // cells; at most the bytes of a cursor address
  if (run_.count > 0 && y == run_.y && x > run_.x + run_.count) {
    // A run held back reaches over unchanged cells of its glyph and look:
    // painting those again costs nothing.
    const Cell* row = video.RowCells(y - at.top + 1);
    int bx = run_.x + run_.count;
    while (bx < x) {
      const Shown shown = ShownOf(row[bx - at.left]);
      if (!Continues(shown.look, *shown.glyph)) break;
      ++bx;
    }
    if (bx == x) run_.count = x - run_.x;
  }
  if (run_.count > 0 && y == run_.y && x == run_.x + run_.count) return;  // the run goes on
  FlushRun();
  if (y != row_ || col_ >= x || x - col_ > kLongestBridge || look_ < 0) return;
  const Cell* row = video.RowCells(y - at.top + 1);
  std::string bridge;
  for (int bx = col_; bx < x; ++bx) {
    const Shown shown = ShownOf(row[bx - at.left]);
    const bool fits = shown.glyph == &blankGlyph_ ? SameBlank(shown.look, look_) : shown.look == look_;
    if (!fits) return;
    bridge += *shown.glyph;
  }
  if (bridge.size() > Address(y, x).size()) return;
  out_ += bridge;
  col_ = x;
}

void ScreenWriter::PaintBorder(const VideoBuffer& video, const Placement& at, int lines, int cols) {
  CellLook border;
  border.background = BorderColour(video.border, video.colourOn, palette_);
  border.foreground = border.background;
  border.blank = true;
  if (palette_ != Palette::Sixteen) border.background &= 7;
  const int key = BlankKey(border);
  for (int y = 0; y < lines; ++y) {
    bool inside = y >= at.top && y < at.top + VideoBuffer::kRows;
    for (int x = 0; x < cols; ++x) {
      if (inside && x >= at.left && x < at.left + VideoBuffer::kCols) continue;
      Put(y, x, key, blankGlyph_, lines, cols);
    }
  }
}

void ScreenWriter::AppendCursorTo(int visibility, int shape) {
  const bool shownAgain = visibility != 0 && visibility != visibility_;
  if (visibility != visibility_) {
    if (visibility == 0) {
      out_ += seq_.hideCursor;
    } else if (visibility == 2 && !seq_.veryVisibleCursor.empty()) {
      // The very visible cursor of some terminals only makes the cursor
      // blink and does not show a hidden one: the ordinary one first.
      if (visibility_ != 1) out_ += seq_.normalCursor;
      out_ += seq_.veryVisibleCursor;
    } else {
      out_ += seq_.normalCursor;  // also a terminal without a very visible cursor
    }
    visibility_ = visibility;
  }
  // The shape after the visibility, which may set a shape of its own.
  if (visibility != 0 && seq_.cursorShape && (shape != shape_ || shownAgain)) {
    out_ += seq_.cursorShape(shape == 2 ? 1 : 3);
    shape_ = shape;
  }
}

const std::string& ScreenWriter::Notice(const std::vector<std::string>& text, int lines, int cols) {
  out_.clear();
  Forget();
  AppendCursorTo(0, kUnknown);
  CellLook plain;
  const int key = LookKey(plain), blank = BlankKey(plain);
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < cols; ++x) Put(y, x, blank, blankGlyph_, lines, cols);
  int top = std::max(0, (lines - static_cast<int>(text.size())) / 2);
  for (std::size_t i = 0; i < text.size() && top + static_cast<int>(i) < lines; ++i) {
    const std::string& line = text[i];
    int left = std::max(0, (cols - static_cast<int>(line.size())) / 2);
    for (std::size_t k = 0; k < line.size() && left + static_cast<int>(k) < cols; ++k)
      Put(top + static_cast<int>(i), left + static_cast<int>(k), key, seq_.glyphs[static_cast<unsigned char>(line[k])],
          lines, cols);
  }
  FlushRun();
  // The screen comes back whole when the terminal is large enough again.
  drawn_.Invalidate();
  border_ = kUnknown;
  return out_;
}

std::string ScreenWriter::Normal() {
  look_ = kUnknown;
  if (shape_ == kUnknown || !seq_.cursorShape) return seq_.normal;
  shape_ = kUnknown;
  return seq_.normal + seq_.cursorShapeReset;
}

const std::string& ScreenWriter::Frame(const VideoBuffer& video, const Placement& at, int lines, int cols,
                                       bool whole) {
  out_.clear();
  if (whole) Forget();
  look_ = kUnknown;  // another program may have set attributes of its own since the last frame
  if (video.colourOn != colourOn_) {
    colourOn_ = video.colourOn;
    attrKey_.fill(kUnknown);
    whole = true;
  }
  const int visibility = CursorVisibility(video.cursorVisible, video.cursorStart, video.cursorStop);
  const int shape = CursorShape(video.cursorStart, video.cursorStop);
  // A cursor about to go is hidden before the cells change under it.
  if (visibility == 0) AppendCursorTo(0, shape);
  if (whole) drawn_.Invalidate();
  if (whole || video.border != border_) {
    PaintBorder(video, at, lines, cols);
    border_ = video.border;
  }
  drawn_.Update(video, [&](int r, int c, const Cell& cell) {
    const Shown shown = ShownOf(cell);
    const int y = at.top + r - 1, x = at.left + c - 1;
    BridgeTo(video, at, y, x);
    Put(y, x, shown.look, *shown.glyph, lines, cols);
  });
  const int cursorY = at.top + video.cursorRow() - 1, cursorX = at.left + video.cursorCol() - 1;
  FlushRun();
  MoveTo(cursorY, cursorX);
  AppendCursorTo(visibility, shape);
  return out_;
}

}  // namespace korv
