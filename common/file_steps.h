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

#include "platform/file_system.h"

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

// The steps of a program without a trap: run once, errors propagate; the
// files and the date of the machine.
class PlainFileSteps : public FileSteps {
 public:
  explicit PlainFileSteps(Machine& machine) : machine_(machine) {}
  FileSystem& Files() override;
  void RunStep(const std::function<void()>& step) override { step(); }
  std::string DateText() override;

 private:
  Machine& machine_;
};

}  // namespace korv
