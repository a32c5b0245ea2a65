// The typed entry's editing keys and their echo on the screen.
#include "console/line_editor.h"

#include "platform/machine.h"

namespace korv {

namespace {
constexpr int kScreenCells = VideoBuffer::kRows * VideoBuffer::kCols;
}  // namespace

LineEditor::LineEditor(VideoBuffer& video, Attribute attr)
    : video_(video),
      attr_(attr),
      start_((video.cursorRow() - 1) * VideoBuffer::kCols + video.cursorCol() - 1),
      startPending_(video.pendingWrap()),
      origin_(start_ + (startPending_ ? 1 : 0)),
      shapeStart_(video.cursorStart),
      shapeStop_(video.cursorStop) {}

// An entry that runs past the bottom row scrolls the screen up, the entry
// with it.
void LineEditor::ScrollForLength(std::size_t length) {
  while (length > 0 && origin_ + static_cast<int>(length) - 1 >= kScreenCells) {
    video_.ScrollUp(attr_);
    origin_ -= VideoBuffer::kCols;
    start_ -= VideoBuffer::kCols;
  }
}

// Draws the entry from character `from` on, and blanks the cells an entry
// of `oldLength` characters used beyond the new end.
void LineEditor::Redraw(std::size_t from, std::size_t oldLength) {
  ScrollForLength(text_.size());
  for (std::size_t i = from; i < text_.size(); ++i) {
    int cell = origin_ + static_cast<int>(i);
    video_.At(RowOf(cell), ColOf(cell)) = Cell{static_cast<std::uint8_t>(text_[i]), attr_};
  }
  for (std::size_t i = text_.size(); i < oldLength; ++i) {
    int cell = origin_ + static_cast<int>(i);
    if (cell >= 0 && cell < kScreenCells) video_.At(RowOf(cell), ColOf(cell)) = Cell{' ', attr_};
  }
  PlaceCursor();
}

// Inside the entry the cursor stands on the character at the position. At
// its end the cursor stands behind the last character, as teletype output
// leaves it: after column 80 it waits at the end of the row, so Enter moves
// to the very next row.
void LineEditor::PlaceCursor() {
  if (pos_ < text_.size()) {
    int cell = origin_ + static_cast<int>(pos_);
    video_.MoveCursor(RowOf(cell), ColOf(cell));
    return;
  }
  int before = text_.empty() ? start_ : origin_ + static_cast<int>(text_.size()) - 1;
  if (text_.empty() && !startPending_) {
    video_.MoveCursor(RowOf(origin_), ColOf(origin_));
    return;
  }
  if (before < 0) before = 0;
  video_.MoveCursor(RowOf(before), ColOf(before));
  Cell cell = static_cast<const VideoBuffer&>(video_).At(RowOf(before), ColOf(before));
  video_.PutChar(cell.ch, cell.attr);
}

// Inserting shows a block cursor; overtyping the screen's own shape.
void LineEditor::ShowMode() {
  if (inserting_) {
    video_.cursorStart = shapeStop_ / 2;
    video_.cursorStop = shapeStop_;
  } else {
    video_.cursorStart = shapeStart_;
    video_.cursorStop = shapeStop_;
  }
  video_.Touch();
}

LineEditor::Result LineEditor::Erase(std::size_t at) {
  std::size_t oldLength = text_.size();
  text_.erase(at, 1);
  pos_ = at;
  Redraw(at, oldLength);
  return Result::Edited;
}

LineEditor::Result LineEditor::Type(char ch) {
  std::size_t oldLength = text_.size();
  if (inserting_ || pos_ == text_.size()) {
    if (text_.size() >= kMaxLength) return Result::Refused;
    text_.insert(pos_, 1, ch);
  } else {
    text_[pos_] = ch;
  }
  std::size_t at = pos_++;
  Redraw(at, oldLength);
  return Result::Edited;
}

LineEditor::Result LineEditor::Apply(const std::string& key) {
  if (key == keys::kEnter) return Result::Finished;
  if (key == keys::kBackspace) return pos_ == 0 ? Result::Refused : Erase(pos_ - 1);
  if (key == keys::kDel) return pos_ == text_.size() ? Result::Refused : Erase(pos_);
  if (key == keys::kEsc) {
    std::size_t oldLength = text_.size();
    text_.clear();
    pos_ = 0;
    Redraw(0, oldLength);
    return Result::Edited;
  }
  if (key == keys::kLeft || key == keys::kRight) {
    bool left = key == keys::kLeft;
    if (left ? pos_ == 0 : pos_ == text_.size()) return Result::Refused;
    pos_ = left ? pos_ - 1 : pos_ + 1;
    PlaceCursor();
    return Result::Edited;
  }
  if (key == keys::kHome || key == keys::kEnd) {
    pos_ = key == keys::kHome ? 0 : text_.size();
    PlaceCursor();
    return Result::Edited;
  }
  if (key == keys::kIns) {
    inserting_ = !inserting_;
    ShowMode();
    return Result::Edited;
  }
  if (key.size() != 1) return Result::Ignored;  // other extended keys
  auto ch = static_cast<unsigned char>(key[0]);
  if (ch < 32) return Result::Refused;
  return Type(static_cast<char>(ch));
}

}  // namespace korv
