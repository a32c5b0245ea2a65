// The PC's 80 x 25 text screen: cells of a code page 437 byte and a colour
// attribute, the cursor, the colour signal and the border colour. Programs
// write only here; a terminal backend shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

// A colour attribute as on the PC: bits 0-3 foreground, bits 4-6 background,
// bit 7 blink.
using Attribute = std::uint8_t;
constexpr Attribute MakeAttribute(int foreground, int background) {
  return static_cast<Attribute>((foreground & 15) | ((background & 7) << 4) | (foreground >= 16 ? 0x80 : 0));
}

struct Cell {
  std::uint8_t ch = ' ';
  Attribute attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class VideoBuffer {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Rows and columns count from 1. Positions outside the screen are clamped.
  Cell& At(int row, int col);
  const Cell& At(int row, int col) const {
    return cells_[static_cast<std::size_t>((Clamp(row, kRows) - 1) * kCols + (Clamp(col, kCols) - 1))];
  }
  // The 80 cells of a row (from 1), for a backend that compares them.
  const Cell* RowCells(int row) const { return &cells_[static_cast<std::size_t>((Clamp(row, kRows) - 1) * kCols)]; }

  // Teletype output at the cursor. After a character in column 80 the cursor
  // waits at the end of the row (`pendingWrap`); the next character or line
  // end moves it to column 1 of the next row. A line end on row 25 scrolls.
  void PutChar(std::uint8_t ch, Attribute attr);
  // The same as PutChar for each byte of `text` in turn, written a row's run
  // of cells at a time.
  void PutText(std::string_view text, Attribute attr);
  void LineEnd(Attribute fillAttr);
  // PutText then LineEnd in `attr`.
  void PutLine(std::string_view text, Attribute attr);
  // Rows `first` to `last` filled with blanks in `attr`, as 80 blanks
  // written into each; the cursor stays where it is.
  void BlankRows(int first, int last, Attribute attr);
  void ScrollUp(Attribute fillAttr);
  void Clear(Attribute fillAttr);
  void MoveCursor(int row, int col);

  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  bool pendingWrap() const { return pendingWrap_; }

  bool cursorVisible = false;
  int cursorStart = 6;  // scan lines of the cursor shape (1..13 is a block)
  int cursorStop = 7;
  bool colourOn = true;
  int border = 0;

  // The 80 bytes of a row, and the whole screen as 25 rows of text with
  // trailing blanks removed (for tests and for the screen left behind).
  std::string RowText(int row) const;
  std::string ScreenText() const;

  // Changes on every write, so a backend can tell whether to redraw.
  std::uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }
  // The generation of the last write into a row's cells (rows from 1), so a
  // backend redraws only the rows written since it last drew.
  std::uint64_t rowGeneration(int row) const;

 private:
  static int Clamp(int v, int most) { return v < 1 ? 1 : v > most ? most : v; }
  std::array<Cell, kRows * kCols> cells_{};
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool pendingWrap_ = false;
  void RowWritten(int row) { rowGeneration_[row - 1] = ++generation_; }
  void PutTextAcrossRows(std::string_view text, Attribute attr);
  void PutLineAcrossRows(std::string_view text, Attribute attr);
  void AllRowsWritten();

  std::uint64_t generation_ = 0;
  std::array<std::uint64_t, kRows> rowGeneration_{};
};

}  // namespace korv
