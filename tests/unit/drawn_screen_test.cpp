// Redrawing only what changed: the row generations of the video buffer and
// the cells a terminal backend hands on after a keystroke, a printed row,
// a cleared screen.
#include "platform/terminal/drawn_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

struct Drawn {
  int row, col;
  std::uint8_t ch;
  bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> Update(DrawnScreen& drawn, const VideoBuffer& video) {
  std::vector<Drawn> cells;
  int count = drawn.Update(video, [&](int r, int c, const Cell& cell) { cells.push_back({r, c, cell.ch}); });
  EXPECT_EQ(count, static_cast<int>(cells.size()));
  return cells;
}

TEST(DrawnScreenVideoBuffer, RowGenerationsFollowTheWrites) {
  VideoBuffer v;
  std::uint64_t row3 = v.rowGeneration(3), row4 = v.rowGeneration(4);
  v.MoveCursor(3, 80);
  EXPECT_EQ(v.rowGeneration(3), row3) << "moving the cursor writes no cell";
  v.PutChar('x', 0x07);
  EXPECT_GT(v.rowGeneration(3), row3);
  EXPECT_EQ(v.rowGeneration(4), row4);
  v.PutChar('y', 0x07);  // the wait at column 80 ends: row 4
  EXPECT_GT(v.rowGeneration(4), row4);
  std::uint64_t row1 = v.rowGeneration(1);
  v.ScrollUp(0x07);
  EXPECT_GT(v.rowGeneration(1), row1) << "a scroll moves every row";
  row1 = v.rowGeneration(1);
  v.Clear(0x07);
  EXPECT_GT(v.rowGeneration(1), row1);
  EXPECT_EQ(v.rowGeneration(1), v.rowGeneration(25));
}

// A machine that draws, as the terminal does, each time a key is read.
struct DrawingMachine : VirtualMachine {
  DrawnScreen drawn;
  std::vector<std::vector<Drawn>> draws;
  std::string PollKey(int maxWaitMs) override {
    draws.push_back(Update(drawn, Video()));
    return VirtualMachine::PollKey(maxWaitMs);
  }
};

TEST(DrawnScreen, AKeystrokeInATypedEntryDrawsOnlyTheCellsItChanged) {
  DrawingMachine vm;
  Console con{vm};
  con.ClearScreen();
  con.Locate(12, 20);
  con.PrintText("INPUT DISK NUMBER", false);
  vm.Type("12");
  vm.Press(keys::kBackspace);
  vm.Press(keys::kHome);
  vm.Press(keys::kIns);
  vm.Type("9\r");
  EXPECT_EQ(con.InputInteger(""), 91);
  // The prompt ends in "? " at columns 37 and 38; the entry starts at 39.
  const std::vector<std::vector<Drawn>> expected = {
      {},                                // before the first key: every cell (below)
      {{12, 39, '1'}},                   // 1
      {{12, 40, '2'}},                   // 2
      {{12, 40, ' '}},                   // Backspace
      {},                                // Home
      {},                                // Ins
      {{12, 39, '9'}, {12, 40, '1'}},    // 9 inserted before the 1
  };
  ASSERT_EQ(vm.draws.size(), expected.size());
  EXPECT_EQ(vm.draws[0].size(), 2000u);
  for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(vm.draws[i], expected[i]) << "draw " << i;
}

TEST(DrawnScreen, ARowPrintedAgainDrawsOnlyItsChangedCellsAndInvalidateDrawsAll) {
  VideoBuffer v;
  DrawnScreen drawn;
  Update(drawn, v);
  v.MoveCursor(5, 1);
  for (char ch : std::string("  ab")) v.PutChar(static_cast<std::uint8_t>(ch), 0x07);  // blanks as they were
  EXPECT_EQ(Update(drawn, v), (std::vector<Drawn>{{5, 3, 'a'}, {5, 4, 'b'}}));
  v.At(5, 3).attr = 0x1E;
  EXPECT_EQ(Update(drawn, v), (std::vector<Drawn>{{5, 3, 'a'}})) << "a new colour is a change";
  v.Clear(0x07);
  EXPECT_EQ(Update(drawn, v).size(), 2u) << "a cleared screen draws only the cells that were not blank";
  drawn.Invalidate();
  EXPECT_EQ(Update(drawn, v).size(), 2000u);
}

}  // namespace
}  // namespace korv
