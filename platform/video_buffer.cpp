// Teletype rules of the PC text screen: column-80 wait, line end, scrolling.
#include "platform/video_buffer.h"

#include <algorithm>

namespace korv {

namespace {
int ClampRow(int r) { return std::clamp(r, 1, VideoBuffer::kRows); }
int ClampCol(int c) { return std::clamp(c, 1, VideoBuffer::kCols); }
}  // namespace

// Handing out a cell for writing counts as a write into its row.
Cell& VideoBuffer::At(int row, int col) {
  // The stamp is taken as the reference is handed out; writing later through a kept reference
  // leaves the row's generation unchanged.
  RowWritten(ClampRow(row));
  return cells_[(ClampRow(row) - 1) * kCols + (ClampCol(col) - 1)];
}

std::uint64_t VideoBuffer::rowGeneration(int row) const { return rowGeneration_[ClampRow(row) - 1]; }

void VideoBuffer::AllRowsWritten() {
  ++generation_;
  rowGeneration_.fill(generation_);
}

const Cell& VideoBuffer::At(int row, int col) const {
  return cells_[(ClampRow(row) - 1) * kCols + (ClampCol(col) - 1)];
}

void VideoBuffer::PutChar(std::uint8_t ch, Attribute attr) {
  // The wrap waits until here so that text ending in column 80 of row 25 does not scroll by
  // itself.
  if (pendingWrap_) LineEnd(attr);
  At(cursorRow_, cursorCol_) = Cell{ch, attr};
  if (cursorCol_ == kCols) {
    pendingWrap_ = true;
  } else {
    ++cursorCol_;
  }
  ++generation_;
}

void VideoBuffer::PutText(std::string_view text, Attribute attr) {
  while (!text.empty()) {
    // This can change the row, so it comes before the cell address is worked out.
    if (pendingWrap_) LineEnd(attr);
    // At column 75 the room is 6: ten characters put 6 here and 4 on the next row, leaving the
    // cursor in column 5.
    const std::size_t room = static_cast<std::size_t>(kCols - cursorCol_ + 1);
    const std::size_t n = std::min(room, text.size());
    Cell* out = &cells_[static_cast<std::size_t>((cursorRow_ - 1) * kCols + (cursorCol_ - 1))];
    for (std::size_t k = 0; k < n; ++k) out[k] = Cell{static_cast<std::uint8_t>(text[k]), attr};
    // The generations PutChar leaves: two steps a character, the row's the
    // last but one.
    generation_ += 2 * n;
    rowGeneration_[static_cast<std::size_t>(cursorRow_ - 1)] = generation_ - 1;
    if (n == room) {
      cursorCol_ = kCols;
      pendingWrap_ = true;
    } else {
      cursorCol_ += static_cast<int>(n);
    }
    text.remove_prefix(n);
  }
}

void VideoBuffer::LineEnd(Attribute fillAttr) {
  // Dropping the wait makes a line end after a full row move down one row, not two.
  pendingWrap_ = false;
  cursorCol_ = 1;
  if (cursorRow_ == kRows) {
    ScrollUp(fillAttr);
  } else {
    ++cursorRow_;
  }
  ++generation_;
}

void VideoBuffer::ScrollUp(Attribute fillAttr) {
  // The ranges overlap, so the copy runs from the front, reading each cell before it is
  // overwritten.
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), Cell{' ', fillAttr});
  AllRowsWritten();
}

void VideoBuffer::Clear(Attribute fillAttr) {
  cells_.fill(Cell{' ', fillAttr});
  AllRowsWritten();
  MoveCursor(1, 1);
}

void VideoBuffer::MoveCursor(int row, int col) {
  cursorRow_ = ClampRow(row);
  cursorCol_ = ClampCol(col);
  pendingWrap_ = false;
  ++generation_;
}

std::string VideoBuffer::RowText(int row) const {
  std::string text(kCols, ' ');
  // The const At is chosen here, so reading does not mark the row as written.
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

std::string VideoBuffer::ScreenText() const {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    std::string row = RowText(r);
    // In a blank row the search gives npos, and npos + 1 wraps to 0, so only the line end remains.
    row.erase(row.find_last_not_of(' ') + 1);
    text += row;
    text += '\n';
  }
  return text;
}

}  // namespace korv
