// The line editor of the typed entries, as the PC's line editor had it:
// typed characters (overtyping, or inserted after Ins), Backspace and Del,
// the cursor Left and Right, Home and End, and Esc to clear the entry. The
// entry is echoed on the screen from where the cursor stood when it began;
// it may run on into the next rows, and scrolls the screen at the bottom
// row as teletype output does.
#pragma once

#include <cstddef>
#include <string>

#include "platform/terminal/video_buffer.h"

namespace korv {

class LineEditor {
 public:
  // The longest typed line, as on the PC.
  static constexpr std::size_t kMaxLength = 255;

  // The entry starts at the cursor; echo is drawn in `attr`.
  LineEditor(VideoBuffer& video, Attribute attr);

  enum class Result {
    Edited,    // the key changed the entry or moved in it
    Refused,   // the key can do nothing here (beep)
    Ignored,   // a key the editor has no use for
    Finished,  // Enter
  };
  // Applies one key reading.
  Result Apply(const std::string& key);

  const std::string& text() const { return text_; }
  std::size_t position() const { return pos_; }
  bool inserting() const { return inserting_; }

 private:
  // Linear cell numbers count from 0 at row 1, column 1.
  int RowOf(int cell) const { return cell / VideoBuffer::kCols + 1; }
  int ColOf(int cell) const { return cell % VideoBuffer::kCols + 1; }
  void ScrollForLength(std::size_t length);
  void Redraw(std::size_t from, std::size_t oldLength);
  void PlaceCursor();
  void ShowMode();
  Result Erase(std::size_t at);
  Result Type(char ch);

  VideoBuffer& video_;
  Attribute attr_;
  int start_;           // the cell of the cursor when the entry began
  bool startPending_;   // ... waiting at the end of its row
  int origin_;          // the cell of the entry's first character
  int shapeStart_, shapeStop_;  // the screen's cursor shape (overtyping)
  std::string text_;
  std::size_t pos_ = 0;
  bool inserting_ = false;
};

}  // namespace korv
