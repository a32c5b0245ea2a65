// What the data files need of the program that uses them: the file system,
// a way to run one platform step, and today's date as the settings file
// stores it. The catalogue program's Console runs each step inside its error
// trap (a step the user retries runs again from its start); a tool runs it
// plainly, so an error propagates to its caller. So the data files and the
// catalogue core work without a screen or a keyboard.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace korv {

class Machine;

class FileSteps {
 public:
  virtual ~FileSteps() = default;
  virtual FileSystem& Files() = 0;
  // Runs `step`; how a failing step is handled is the program's.
  virtual void RunStep(const std::function<void()>& step) = 0;
  // Today as the settings file's last date used: "25DEC26".
  virtual std::string DateText() = 0;
};

// The date text of a system date in the form MM-DD-YYYY ("12-25-2026" gives
// "25DEC26"); a shorter text is given back as it is.
std::string DateTextOf(std::string_view systemDate);

// The steps of a program without a trap: run once, errors propagate. The
// files and the date of a machine, or a file system and a clock of the
// program's own (a tool that has no stand-in PC).
class PlainFileSteps : public FileSteps {
 public:
  explicit PlainFileSteps(Machine& machine);
  // `systemDate` gives today as MM-DD-YYYY.
  PlainFileSteps(FileSystem& files, std::function<std::string()> systemDate)
      : files_(files), systemDate_(std::move(systemDate)) {}
  FileSystem& Files() override { return files_; }
  void RunStep(const std::function<void()>& step) override { step(); }
  std::string DateText() override { return DateTextOf(systemDate_()); }

 private:
  FileSystem& files_;
  std::function<std::string()> systemDate_;
};

}  // namespace korv
