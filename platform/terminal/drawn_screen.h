// What the screen writer has drawn of the video buffer, so that a frame
// writes to the terminal only the cells that changed: rows not written
// since the last frame are skipped by their generation, and in a row that
// was written only the cells that differ from what was drawn are drawn.
// (ncurses draws nothing: the screen writer's frame is the only output.)
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/terminal/video_buffer.h"

namespace korv {

class DrawnScreen {
 public:
  // Forgets what was drawn (the terminal was resized or cleared, every
  // cell's look changed): the next update draws every cell.
  void Invalidate() { valid_ = false; }

  // Calls draw(row, column, cell) for every cell that changed since the
  // last update and remembers the buffer as drawn. Returns the number of
  // cells drawn.
  template <class Draw>
  int Update(const VideoBuffer& video, Draw&& draw) {
    int drawn = 0;
    for (int r = 1; r <= VideoBuffer::kRows; ++r) {
      std::uint64_t generation = video.rowGeneration(r);
      if (valid_ && generation == rowGeneration_[r - 1]) continue;
      rowGeneration_[r - 1] = generation;
      // A row written again with what it had (a screen drawn anew over the
      // same one) is passed over whole.
      const Cell* row = video.RowCells(r);
      Cell* shownRow = &cells_[static_cast<std::size_t>((r - 1) * VideoBuffer::kCols)];
      if (valid_ && std::equal(row, row + VideoBuffer::kCols, shownRow)) continue;
      for (int c = 1; c <= VideoBuffer::kCols; ++c) {
        const Cell& cell = row[c - 1];
        Cell& shown = shownRow[c - 1];
        if (valid_ && cell == shown) continue;
        draw(r, c, cell);
        shown = cell;
        ++drawn;
      }
    }
    valid_ = true;
    return drawn;
  }

 private:
  bool valid_ = false;
  std::array<std::uint64_t, VideoBuffer::kRows> rowGeneration_{};
  std::array<Cell, VideoBuffer::kRows * VideoBuffer::kCols> cells_{};
};

}  // namespace korv
