// Teletype rules of the PC text screen: column-80 wait, line end, scrolling.
#include "platform/terminal/video_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
#include <emmintrin.h>
#endif

namespace korv {

namespace {
int ClampRow(int r) { return std::clamp(r, 1, VideoBuffer::kRows); }
int ClampCol(int c) { return std::clamp(c, 1, VideoBuffer::kCols); }

static_assert(sizeof(Cell) == 2, "a cell is its character byte, then its attribute byte");

// The cells of `n` characters in one attribute: 16 (or 8) at a time where
// the machine has SSE2, each character byte paired with the attribute
// byte; the last 16 (or 8) may overlap the ones before.
inline void WriteCells(Cell* out, const char* text, std::size_t n, Attribute attr) {
#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  auto sixteen = [&](std::size_t k) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(t, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(t, a));
  };
  auto eight = [&](std::size_t k) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(t, a));
  };
  if (n >= 16) {
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) sixteen(k);
    if (k < n) sixteen(n - 16);
    return;
  }
  if (n >= 8) {
    eight(0);
    eight(n - 8);
    return;
  }
  // Fewer than eight, one by one without a loop (a loop here would be
  // vectorised again, at a cost for every run).
  std::size_t k = 0;
  auto one = [&] {
    out[k] = Cell{static_cast<std::uint8_t>(text[k]), attr};
    ++k;
  };
  if (n >= 4) one(), one(), one(), one();
  if (n - k >= 2) one(), one();
  if (n - k >= 1) one();
#else
  for (std::size_t k = 0; k < n; ++k) out[k] = Cell{static_cast<std::uint8_t>(text[k]), attr};
#endif
}

// `n` cells all alike, 32 at a time.
void FillCells(Cell* out, std::size_t n, Cell cell) {
  Cell many[32];
  std::fill(many, many + 32, cell);
  const std::size_t whole = n / 32 * 32;
  for (std::size_t k = 0; k < whole; k += 32) std::memcpy(out + k, many, sizeof many);
  std::fill(out + whole, out + n, cell);
}
}  // namespace

// Handing out a cell for writing counts as a write into its row.
Cell& VideoBuffer::At(int row, int col) {
  RowWritten(ClampRow(row));
  return cells_[(ClampRow(row) - 1) * kCols + (ClampCol(col) - 1)];
}

std::uint64_t VideoBuffer::rowGeneration(int row) const { return rowGeneration_[ClampRow(row) - 1]; }

void VideoBuffer::AllRowsWritten() {
  ++generation_;
  rowGeneration_.fill(generation_);
}

void VideoBuffer::PutChar(std::uint8_t ch, Attribute attr) {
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
  // Most runs stay inside the row: one step.
  if (!pendingWrap_ && text.size() <= static_cast<std::size_t>(kCols - cursorCol_)) {
    const std::size_t n = text.size();
    WriteCells(&cells_[static_cast<std::size_t>((cursorRow_ - 1) * kCols + (cursorCol_ - 1))], text.data(), n, attr);
    generation_ += 2 * n;
    if (n > 0) rowGeneration_[static_cast<std::size_t>(cursorRow_ - 1)] = generation_ - 1;
    cursorCol_ += static_cast<int>(n);
    return;
  }
  PutTextAcrossRows(text, attr);
}

void VideoBuffer::PutLine(std::string_view text, Attribute attr) {
  // Inside the row and above the last: the run and the move to the next
  // row's start, as PutText and LineEnd leave them.
  if (!pendingWrap_ && cursorRow_ < kRows && text.size() <= static_cast<std::size_t>(kCols - cursorCol_)) {
    const std::size_t n = text.size();
    WriteCells(&cells_[static_cast<std::size_t>((cursorRow_ - 1) * kCols + (cursorCol_ - 1))], text.data(), n, attr);
    generation_ += 2 * n;
    if (n > 0) rowGeneration_[static_cast<std::size_t>(cursorRow_ - 1)] = generation_ - 1;
    ++generation_;
    cursorCol_ = 1;
    ++cursorRow_;
    return;
  }
  PutLineAcrossRows(text, attr);
}

[[gnu::noinline]] void VideoBuffer::PutLineAcrossRows(std::string_view text, Attribute attr) {
  PutText(text, attr);
  LineEnd(attr);
}

// Kept out of PutText, so that the one step of most runs saves no more
// registers than it uses.
[[gnu::noinline]] void VideoBuffer::PutTextAcrossRows(std::string_view text, Attribute attr) {
  while (!text.empty()) {
    if (pendingWrap_) LineEnd(attr);
    const std::size_t room = static_cast<std::size_t>(kCols - cursorCol_ + 1);
    const std::size_t n = std::min(room, text.size());
    WriteCells(&cells_[static_cast<std::size_t>((cursorRow_ - 1) * kCols + (cursorCol_ - 1))], text.data(), n, attr);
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
  pendingWrap_ = false;
  cursorCol_ = 1;
  if (cursorRow_ == kRows) {
    ScrollUp(fillAttr);
  } else {
    ++cursorRow_;
  }
  ++generation_;
}

void VideoBuffer::BlankRows(int first, int last, Attribute attr) {
  first = ClampRow(first);
  last = ClampRow(last);
  if (first > last) return;
  const std::size_t from = static_cast<std::size_t>((first - 1) * kCols);
  FillCells(&cells_[from], static_cast<std::size_t>((last - first + 1) * kCols), Cell{' ', attr});
  for (int row = first; row <= last; ++row) RowWritten(row);
}

void VideoBuffer::ScrollUp(Attribute fillAttr) {
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  FillCells(cells_.data() + (kRows - 1) * kCols, kCols, Cell{' ', fillAttr});
  AllRowsWritten();
}

void VideoBuffer::Clear(Attribute fillAttr) {
  FillCells(cells_.data(), cells_.size(), Cell{' ', fillAttr});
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
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

std::string VideoBuffer::ScreenText() const {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    std::string row = RowText(r);
    row.erase(row.find_last_not_of(' ') + 1);
    text += row;
    text += '\n';
  }
  return text;
}

}  // namespace korv
