// What the printed outputs' tests share: the printed bytes cut into lines,
// disks of many files, a fixture that runs the labels or the file list with
// a typed range, and the check of a dialogue's screens step by step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {

inline const std::string kCrlf = "\r\n";
inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The printed bytes cut into lines at CRLF (the last piece without one).
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find(kCrlf, start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      return lines;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
}

inline std::vector<DiskFile> ManyFiles(int n) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= n; ++i) files.push_back({"F" + std::to_string(i), "DAT"});
  return files;
}

struct PrintingFixture : ::testing::Test {
  CatalogueFixture f;
  void Printer(const std::string& code, const std::string& size = "5.25") {
    f.data.settings.printerCode = code;
    f.data.settings.driveSize = size;
  }
  // F6 with the range typed, the printer question answered.
  std::string PrintedLabels(const std::string& first, const std::string& last) {
    f.vm.Type("x");
    f.vm.Type(first + "\r" + last + "\r\r");
    RunResult run = f.RunFrom({PrintDiskLabels});
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(f.Row(5), "              KORVANE MENU OF OPTIONS") << "back at the menu";
    return f.vm.printed();
  }
  std::string PrintedFileList(const std::string& first, const std::string& last) {
    f.vm.Type(first + "\r" + last + "\r\r");
    RunResult run = f.RunFrom({PrintFilesByDisk});
    EXPECT_FALSE(run.ended);
    return f.vm.printed();
  }
};

// Where each dialogue stands when the keys run out: its rows, and the
// cursor's place and visibility.
struct DialogueStep {
  const char* keys;
  int row;
  std::string text;  // the row without trailing blanks
  int cursorRow, cursorCol;
  bool cursorVisible;
};

inline void CheckDialogue(Screen::Fn screen, const std::vector<DialogueStep>& steps) {
  for (const DialogueStep& step : steps) {
    CatalogueFixture f;
    f.data.AddDisk({.number = 1, .volume = "V"});
    f.vm.Type(step.keys);
    RunResult run = f.RunFrom({screen});
    ASSERT_FALSE(run.ended) << step.keys;
    EXPECT_EQ(f.Row(step.row), step.text) << step.keys;
    const VideoBuffer& v = f.vm.Video();
    EXPECT_EQ(v.cursorRow(), step.cursorRow) << step.keys;
    EXPECT_EQ(v.cursorCol(), step.cursorCol) << step.keys;
    EXPECT_EQ(v.cursorVisible, step.cursorVisible) << step.keys;
  }
}

}  // namespace korv::test
