// The moving parts of a printer: where the head stands on the form, how far
// a character and a line move it, margins, tab stops, the wrap at the end
// of the carriage, and the characters it has put on the paper. The control
// codes of each printer (printer_codes.h) drive it.
#pragma once

#include <cstdint>
#include <vector>

namespace korv::render {

// Positions are whole units, so every pitch and spacing of the printers is
// exact: 1/1320 inch across (1/10, 2/33 for 132 characters on 8 inches,
// nn/120), 1/864 inch down (1/6, 1/8, 7/72, n/216, nn/48 and its half).
constexpr int kXUnitsPerInch = 1320;
constexpr int kYUnitsPerInch = 864;

// One character where the printer put it. `x` and `y` are the top left of
// its cell, measured from the left end of the print line and the top of its
// form (page, from 0); `advance` is its width and `spacing` the line
// spacing in force when it was printed.
struct PlacedGlyph {
  std::uint8_t byte = 0;  // CP437
  int page = 0;
  int x = 0;
  int y = 0;
  int advance = 0;
  int spacing = 0;
  bool operator==(const PlacedGlyph&) const = default;
};

class PrintHead {
 public:
  // `lineWidth`: the carriage's print line; `formLength`: one form.
  PrintHead(int lineWidth, int formLength, int advance, int spacing);

  // Puts a character at the head and moves it on; a character that does not
  // fit before the right margin is printed at the start of the next line,
  // as the printers do when their line is full.
  void Print(std::uint8_t byte);
  void CarriageReturn();
  // Moves the paper by one line, or by `units` (negative: back, never above
  // the top of the form).
  void LineFeed() { Feed(spacing_); }
  void Feed(int units);
  // To the top of the next form.
  void FormFeed();
  // Moves the head back, never before the left margin.
  void Backspace(int units);
  // To the next tab stop right of the head; with none, the head stays.
  void HorizontalTab();
  // To the next vertical tab stop below the head; with none, a line feed.
  void VerticalTab();
  // The head to `x` on this line (clamped to the margins).
  void MoveTo(int x);
  // To line `y` of this form (a position on the form; below it, no move).
  void MoveDownTo(int y);

  // Drops what was printed since the last line end (Epson CAN), or the last
  // character of it (Epson DEL).
  void CancelLine();
  void DeleteLast();

  void SetAdvance(int units) { advance_ = units; }
  void SetSpacing(int units) { spacing_ = units; }
  void SetFormLength(int units);
  // A skip over the perforation: the last `units` of a form are passed over
  // by a line feed (0: none).
  void SetPerforationSkip(int units) { skip_ = units; }
  void SetLeftMargin(int x);
  void SetRightMargin(int x);
  void SetTabStops(std::vector<int> xs);
  void SetVerticalTabStops(std::vector<int> ys);
  void AddTabStop(int x);
  void ClearTabStop(int x);

  int x() const { return x_; }
  int y() const { return y_; }
  int page() const { return page_; }
  int advance() const { return advance_; }
  int spacing() const { return spacing_; }
  int formLength() const { return formLength_; }
  int lineWidth() const { return lineWidth_; }
  int leftMargin() const { return left_; }

  // Back to the top left of a fresh form 0, the characters handed out;
  // pitch, spacing, margins and stops stay. Used between labels.
  std::vector<PlacedGlyph> TakeGlyphs();
  void RestartAtTop();

  const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }

 private:
  void EndLine() { lineStart_ = glyphs_.size(); }
  void NextForm();

  int lineWidth_;
  int formLength_;
  int advance_;
  int spacing_;
  int skip_ = 0;
  int left_ = 0;
  int right_;
  int x_ = 0;
  int y_ = 0;
  int page_ = 0;
  std::vector<int> tabs_;
  std::vector<int> verticalTabs_;
  std::vector<PlacedGlyph> glyphs_;
  std::size_t lineStart_ = 0;  // first glyph of the line not yet ended
};

}  // namespace korv::render
