// Console: the one layer through which the four programs draw their screens,
// read keys, take typed entries, drive the printer and read the clock. It
// keeps the PC's display rules: the three number forms, the tab rule, the fit
// rule, the column-80 wait, and the typed-entry re-asks.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "store/file_steps.h"
#include "platform/host/dos_error.h"
#include "platform/machine.h"

namespace korv {

// The handler in force for failed platform steps (the catalogue program's
// error trap). Handle returns to have the step run again from its start, or
// throws to leave it. Without a trap, errors propagate to the caller (the
// preparers and XFERDISK end with a report).
class ErrorTrap {
 public:
  virtual ~ErrorTrap() = default;
  virtual void Handle(const DosError& error) = 0;
};

// How long one empty key poll blocks, so a polling loop uses no CPU.
constexpr int kKeyPollMs = 50;

class Console;

// The printer channel: the same printing operations as the screen, with the
// printer's own column count for Tab. Each call is one step of the trap.
class PrinterChannel {
 public:
  explicit PrinterChannel(Console& console) : console_(console) {}
  void PrintText(std::string_view text, bool lineEnd);
  void PrintInteger(long value, bool lineEnd);
  void Tab(int column);
  void PrintUsing(long value, std::string_view format);
  // Ends the print job (when a feature returns to the menu). A job with
  // nothing sent since the last end is no job; a job whose end the user gave
  // up in the trap is not ended again.
  void EndJob();
  int column() const { return column_; }

 private:
  void Send(std::string_view bytes);
  Console& console_;
  int column_ = 1;
  bool jobOpen_ = false;  // bytes were sent since the last end of a job
};

// Console is the data files' FileSteps in the catalogue program: each file
// step runs inside the error trap.
class Console : public FileSteps {
 public:
  explicit Console(Machine& machine);
  Machine& machine() { return machine_; }

  FileSystem& Files() override { return machine_.Files(); }
  void RunStep(const std::function<void()>& step) override;
  std::string DateText() override { return MakeDateText(); }

  // The error trap.
  void InstallTrap(ErrorTrap* trap) { trap_ = trap; }
  ErrorTrap* trap() const { return trap_; }
  // Runs one platform step inside the trap: on DosError the handler in force
  // runs, and when it returns the step runs again from its start.
  template <class Step>
  decltype(auto) Run(Step&& step) {
    for (;;) {
      try {
        return step();
      } catch (const DosError& error) {
        if (!trap_) throw;
        trap_->Handle(error);
      }
    }
  }

  // Screen.
  void ClearScreen();
  // visible: 0 hides the cursor, 1 shows it, -1 leaves it; start/stop set
  // the shape when given.
  void Locate(int row, int column, int visible = -1, int start = -1, int stop = -1);
  // foreground 0-31 (16-31 blink), background 0-7, border 0-15; -1 leaves.
  void SetColour(int foreground, int background = -1, int border = -1);
  void SetTextMode(bool colourOn);
  void PrintText(std::string_view text, bool lineEnd);
  void PrintInteger(long value, bool lineEnd);
  void Tab(int column);
  void PrintUsing(long value, std::string_view format);
  // Rows `first` to `last` blanked in the current colours, as a blank row
  // printed at column 1 of each would leave them; the cursor stays.
  void BlankRows(int first, int last);
  int row() const;
  int column() const;
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Speaker.
  void Beep();
  void Tone(int hertz, int ticks);

  // Keyboard and typed entry.
  std::string ReadKey();  // "" when no key is waiting (after a short sleep)
  std::string WaitKey();
  int InputInteger(std::string_view prompt);
  std::string InputText(std::string_view prompt);
  std::string InputLine(std::string_view prompt);

  // Printer channel.
  PrinterChannel& Printer() { return printer_; }

  // Clock helpers.
  void WaitSeconds(int seconds);
  std::string MakeDateText();
  void SetMonitorColours(std::string_view monitorCode);

 private:
  void Emit(std::string_view text);  // teletype output without the fit rule
  std::string ReadEntryLine();       // echoing line editor of the entries

  Machine& machine_;
  ErrorTrap* trap_ = nullptr;
  PrinterChannel printer_;
  int foreground_ = 7;
  int background_ = 0;
  Attribute attribute_ = MakeAttribute(7, 0);  // of the two, for the cells written
};

}  // namespace korv
