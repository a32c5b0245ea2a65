// The sheets of labels: one box size for a whole run (the largest label's
// width and height), as many boxes across and down as the sheet holds,
// filled in order, left to right, top to bottom, sheet after sheet.
#include "render/label_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korv::render {
namespace {

constexpr double kInch = 72;

// A label of the MX-80 run: its set-up codes, `lines` lines of 1/8 inch,
// the first `width` condensed characters long.
std::string Label(int width, int lines) {
  std::string run = "\x0f\x1b" "0" + std::string(static_cast<std::size_t>(width), 'X') + "\r\n";
  for (int i = 1; i < lines; ++i) run += "\r\n";
  return run;
}

TEST(LabelSheet, OneBoxAsLargeAsTheLargestLabel) {
  // A wide short label, a narrow tall one.
  std::vector<Printout> labels = CutLabels(Label(64, 12) + Label(40, 36) + Label(20, 12), PrinterModel::Mx80);
  ASSERT_EQ(labels.size(), 3u);
  LabelSize box = CommonLabelSize(labels);
  EXPECT_DOUBLE_EQ(box.width, SizeOf(labels[0]).width);
  EXPECT_DOUBLE_EQ(box.height, SizeOf(labels[1]).height);
  EXPECT_GT(box.width, SizeOf(labels[1]).width);
  EXPECT_GT(box.height, SizeOf(labels[0]).height);
  EXPECT_EQ(CommonLabelSize({}).width, 0);
}

TEST(LabelSheet, BoxesAcrossAndDownAsTheSheetHolds) {
  struct Case {
    LabelSize box;
    Paper paper;
    int columns, rows;
  };
  // Sheet margins of 1/4 inch, 0.15 inch between boxes: 8 by 10.5 inches
  // of fanfold or letter hold boxes of w, h when n * w + (n - 1) * 0.15 fit.
  const Case cases[] = {
      {{4.04 * kInch, 1.66 * kInch}, Paper::Fanfold, 1, 5},   // 5.25-inch labels, 12 lines
      {{3.55 * kInch, 1.66 * kInch}, Paper::Letter, 2, 5},    // narrower: two across
      {{2.5 * kInch, 2.16 * kInch}, Paper::Fanfold, 3, 4},    // 3.5-inch labels, 16 lines
      {{3.925 * kInch, 10.5 * kInch}, Paper::Fanfold, 2, 1},  // exactly two across, one down
      {{9 * kInch, 12 * kInch}, Paper::A4, 1, 1},             // larger than the sheet: one a sheet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box.width / kInch) + " x " + std::to_string(c.box.height / kInch));
    LabelGrid grid = GridOf(c.box, c.paper);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
  }
}

TEST(LabelSheet, FilledInOrderWithoutHoles) {
  LabelGrid grid = GridOf({2.5 * kInch, 2.16 * kInch}, Paper::Fanfold);
  ASSERT_EQ(grid.columns * grid.rows, 12);
  const double left = 0.25 * kInch, top = 0.25 * kInch;
  const double across = grid.box.width + 0.15 * kInch, down = grid.box.height + 0.15 * kInch;
  for (std::size_t k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    LabelPlace place = PlaceOf(grid, k);
    EXPECT_EQ(place.sheet, static_cast<int>(k / 12));
    EXPECT_NEAR(place.x, left + static_cast<double>(k % 3) * across, 1e-9);
    EXPECT_NEAR(place.y, top + static_cast<double>(k % 12 / 3) * down, 1e-9);
  }
}

}  // namespace
}  // namespace korv::render
