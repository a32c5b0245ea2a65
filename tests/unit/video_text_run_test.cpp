// A run of text written at once leaves the video buffer exactly as the same
// bytes written one by one: cells, cursor, the column-80 wait, scrolling and
// every generation a backend redraws by; a run with its line end as the two
// apart.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/video_buffer.h"

namespace korv {
namespace {

struct RunCase {
  const char* name;
  int row, col;
  bool waiting;  // starts in the column-80 wait
  std::string text;
};

void ExpectSame(const VideoBuffer& run, const VideoBuffer& chars, const char* name) {
  EXPECT_EQ(run.ScreenText(), chars.ScreenText()) << name;
  for (int r = 1; r <= VideoBuffer::kRows; ++r) {
    for (int c = 1; c <= VideoBuffer::kCols; ++c) ASSERT_EQ(run.At(r, c).attr, chars.At(r, c).attr) << name;
    EXPECT_EQ(run.rowGeneration(r), chars.rowGeneration(r)) << name << " row " << r;
  }
  EXPECT_EQ(run.cursorRow(), chars.cursorRow()) << name;
  EXPECT_EQ(run.cursorCol(), chars.cursorCol()) << name;
  EXPECT_EQ(run.pendingWrap(), chars.pendingWrap()) << name;
  EXPECT_EQ(run.generation(), chars.generation()) << name;
}

const RunCase kCases[] = {
    {"empty", 5, 10, false, ""},
    {"inside a row", 5, 10, false, "DISK #  NAME"},
    {"ends in column 80", 5, 71, false, "0123456789"},
    {"crosses column 80", 5, 75, false, "0123456789"},
    {"from the wait", 5, 80, true, "ab"},
    {"several rows", 2, 1, false, std::string(200, 'x')},
    {"scrolls at row 25", 25, 70, false, std::string(100, '\xB0')},
    {"a whole last row", 25, 1, false, std::string(80, 'z')},
    {"inside the last row", 25, 3, false, "LAST"},
    {"a run of 7", 3, 1, false, "abcdefg"},
    {"a run of 8", 3, 2, false, "ABCDEFGH"},
    {"a run of 9", 3, 3, false, "123456789"},
    {"a run of 15", 3, 4, false, std::string(15, 'o')},
    {"a run of 16", 3, 5, false, std::string(16, 'p')},
    {"a run of 17", 3, 6, false, std::string(17, 'q')},
    {"a run of 31", 3, 7, false, std::string(31, 'r')},
};

TEST(VideoTextRun, LeavesTheBufferAsCharacterByCharacter) {
  for (const RunCase& c : kCases) {
    VideoBuffer run, chars;
    for (VideoBuffer* v : {&run, &chars}) {
      v->Clear(0x17);
      v->MoveCursor(c.row, c.col);
      if (c.waiting) v->PutChar('w', 0x17);
    }
    run.PutText(c.text, 0x1E);
    for (char ch : c.text) chars.PutChar(static_cast<std::uint8_t>(ch), 0x1E);
    ExpectSame(run, chars, c.name);
  }
}

// A run and its line end at once (a printed line) as the run, then the end.
TEST(VideoTextRun, ALineAsTheRunThenItsEnd) {
  for (const RunCase& c : kCases) {
    VideoBuffer line, apart;
    for (VideoBuffer* v : {&line, &apart}) {
      v->Clear(0x17);
      v->MoveCursor(c.row, c.col);
      if (c.waiting) v->PutChar('w', 0x17);
    }
    line.PutLine(c.text, 0x1E);
    for (char ch : c.text) apart.PutChar(static_cast<std::uint8_t>(ch), 0x1E);
    apart.LineEnd(0x1E);
    ExpectSame(line, apart, c.name);
  }
}

}  // namespace
}  // namespace korv
