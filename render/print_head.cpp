// The head and the paper: characters placed, lines wrapped at the margin,
// forms counted as the paper moves on.
#include "render/print_head.h"

#include <algorithm>
#include <utility>

namespace korv::render {

PrintHead::PrintHead(int lineWidth, int formLength, int advance, int spacing)
    : lineWidth_(lineWidth), formLength_(formLength), advance_(advance), spacing_(spacing), right_(lineWidth) {}

void PrintHead::Print(std::uint8_t byte) {
  // A character that would cross the right margin wraps first, unless the head is already at the
  // left margin: there a glyph wider than the line prints anyway instead of feeding empty lines.
  // With pitch 132 on 10560 units, the 80th character ends exactly at 10560 and stays; the 81st
  // wraps.
  if (x_ + advance_ > right_ && x_ > left_) {
    CarriageReturn();
    LineFeed();
  }
  glyphs_.push_back({byte, page_, x_, y_, advance_, spacing_});
  x_ += advance_;
}

void PrintHead::CarriageReturn() {
  x_ = left_;
  EndLine();
}

void PrintHead::Feed(int units) {
  EndLine();
  y_ += units;
  if (y_ < 0) y_ = 0;
  if (skip_ > 0 && units > 0 && y_ > formLength_ - skip_ && y_ < formLength_) {
    NextForm();
    return;
  }
  // What is left over past the form end carries into the next form, and a long feed can cross
  // several. On a 9504-unit form, y 9360 plus 288 gives 9648, so the head lands at 144 on the next
  // page.
  while (y_ >= formLength_) {
    y_ -= formLength_;
    ++page_;
  }
}

void PrintHead::NextForm() {
  y_ = 0;
  ++page_;
}

void PrintHead::FormFeed() {
  EndLine();
  x_ = left_;
  NextForm();
}

void PrintHead::Backspace(int units) { x_ = std::max(left_, x_ - units); }

void PrintHead::HorizontalTab() {
  for (int stop : tabs_) {
    if (stop > x_ && stop < right_) {
      x_ = stop;
      return;
    }
  }
}

void PrintHead::VerticalTab() {
  for (int stop : verticalTabs_) {
    if (stop > y_ && stop < formLength_) {
      MoveDownTo(stop);
      return;
    }
  }
  LineFeed();
}

void PrintHead::MoveTo(int x) { x_ = std::clamp(x, left_, std::max(left_, right_ - 1)); }

void PrintHead::MoveDownTo(int y) {
  if (y > y_ && y < formLength_) Feed(y - y_);
}

void PrintHead::CancelLine() {
  glyphs_.resize(lineStart_);
  x_ = left_;
}

void PrintHead::DeleteLast() {
  if (glyphs_.size() <= lineStart_) return;
  // The glyph's own x is restored, not x_ minus advance_, because the pitch may have changed since
  // it was printed.
  x_ = glyphs_.back().x;
  glyphs_.pop_back();
}

void PrintHead::SetFormLength(int units) {
  if (units <= 0) return;
  formLength_ = units;
  while (y_ >= formLength_) {
    y_ -= formLength_;
    ++page_;
  }
}

void PrintHead::SetLeftMargin(int x) {
  if (x < 0 || x >= right_) return;
  left_ = x;
  if (x_ < left_) x_ = left_;
}

void PrintHead::SetRightMargin(int x) {
  if (x <= left_ || x > lineWidth_) return;
  right_ = x;
}

void PrintHead::SetTabStops(std::vector<int> xs) {
  std::sort(xs.begin(), xs.end());
  tabs_ = std::move(xs);
}

void PrintHead::SetVerticalTabStops(std::vector<int> ys) {
  std::sort(ys.begin(), ys.end());
  verticalTabs_ = std::move(ys);
}

void PrintHead::AddTabStop(int x) {
  if (std::find(tabs_.begin(), tabs_.end(), x) != tabs_.end()) return;
  // Inserting in sorted place keeps HorizontalTab right: it takes the first stop beyond the head
  // as the nearest one.
  tabs_.insert(std::upper_bound(tabs_.begin(), tabs_.end(), x), x);
}

void PrintHead::ClearTabStop(int x) { std::erase(tabs_, x); }

std::vector<PlacedGlyph> PrintHead::TakeGlyphs() {
  // The old index would lie past the emptied vector, and CancelLine's resize would then add
  // default glyphs.
  lineStart_ = 0;
  return std::exchange(glyphs_, {});
}

void PrintHead::RestartAtTop() {
  x_ = left_;
  y_ = 0;
  page_ = 0;
  glyphs_.clear();
  lineStart_ = 0;
}

}  // namespace korv::render
