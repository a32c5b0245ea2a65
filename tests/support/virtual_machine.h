// The virtual machine for tests: the same video buffer, a scripted keyboard,
// a fake clock, a counting speaker, a capturing printer, and a working
// directory of its own on the host (removed when the machine goes). Drives
// point at fixtures through drives().
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/machine.h"

namespace korv {

// Thrown when the program asks for a key and the script has none left: the
// run ends and the test reads the screen, files and printer bytes.
struct ScriptExhausted : ControlFlow {};

class VirtualMachine : public Machine {
 public:
  VirtualMachine();
  ~VirtualMachine() override;

  // The PC's current directory (a fresh temporary directory).
  const std::string& dir() const { return dir_; }
  DriveMap& drives() { return drives_; }
  // Where ReadProgramFile looks after the current directory.
  void SetProgramDirectory(const std::string& dir) { programDir_ = dir; }

  // Keyboard script. Type queues one reading per byte; Press one reading;
  // NoKey an empty reading (ReadKey sees "" once); Signal a request to end
  // (PollKey raises EndRequested).
  void Type(std::string_view text);
  void Press(const std::string& reading);
  void NoKey();
  void Signal(int signal);
  std::size_t keysLeft() const { return script_.size(); }
  // Key polls that asked for a time limit (a blocking wait asks for none):
  // a screen that waits for a key must not wake up to poll.
  int timedKeyPolls() const { return timedKeyPolls_; }

  // Real (steady-clock) times of a run, for the benchmarks: the time the
  // program read the reading queued last when MarkLastReading was called,
  // and the time it then asked for a key the script did not have. The wait
  // a user has from a key to the next prompt lies between the two.
  using RealClock = std::chrono::steady_clock;
  void MarkLastReading();
  RealClock::time_point markedReadingTaken() const { return markedTaken_; }
  RealClock::time_point scriptRanOut() const { return ranOut_; }
  // The real time the last timed wait (Sleep) ended.
  RealClock::time_point lastSleepEnded() const { return sleepEnded_; }

  // Clock.
  void SetDate(int year, int month, int day);
  void SetTime(double secondsSinceMidnight);
  double sleptSeconds() const { return slept_; }
  // Runs `action` once, at the next timed wait: what a user does meanwhile
  // (while the title is shown, say).
  void WhileNextWait(std::function<void()> action) { whileWaiting_ = std::move(action); }

  // Speaker.
  int beeps() const { return beeps_; }
  const std::vector<std::pair<int, int>>& tones() const { return tones_; }

  // Printer: every byte written (ForgetPrinted drops them, the jobs counted
  // stay), the number of jobs ended, and a fault to raise on the next
  // `times` writes.
  const std::string& printed() const { return printer_.bytes; }
  void ForgetPrinted() { printer_.bytes.clear(); }
  int printJobs() const { return printer_.jobs; }
  void FailPrinter(int code, int times) { printer_.failCode = code; printer_.failTimes = times; }

  // Screen as 25 text rows (trailing blanks removed) and one row.
  std::string Screen() const { return video_.ScreenText(); }
  std::string Row(int row) const { return video_.RowText(row); }

  // Files of the current directory, by host name.
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, std::string_view bytes) const;
  bool HasFile(const std::string& name) const;

  // Machine.
  void Present() override {}
  std::string PollKey(int maxWaitMs) override;
  void ReadLoneEscAtOnce(bool atOnce) override { escAtOnce_ = atOnce; }
  // Whether a lone ESC is read at once now, and how many key polls were
  // made while it was.
  bool escAtOnce() const { return escAtOnce_; }
  int escAtOncePolls() const { return escAtOncePolls_; }
  void Beep() override { ++beeps_; }
  void Tone(int hertz, int ticks) override { tones_.emplace_back(hertz, ticks); }
  std::string SystemDate() override;
  double SecondsSinceMidnight() override { return time_; }
  double MonotonicSeconds() override { return monotonic_; }
  void Sleep(double seconds) override;
  FileSystem& Files() override { return *files_; }
  PrinterPort& Printer() override { return hostPrinter_ ? *hostPrinter_ : printer_; }
  DriveListing ListDrive(char drive) override { return hostDrives_->List(drive); }
  DriveContentsReading BeginReadingDriveContents(char drive) override {
    return DriveContentsReading([this, drive] { return drives_.Resolve(drive); }, std::string(1, drive) + ":");
  }
  void RunCommand(const std::string& commandLine) override { hostDrives_->RunCommand(commandLine, video_); }
  std::string ReadProgramFile(const std::string& name) override;
  void ReportAtExit(const std::string& text) override { report_ += text; }
  const std::string& report() const { return report_; }

  // Lets a test put a real printer port in place of the capturing one
  // (nullptr: back to capturing).
  void SetPrinter(std::unique_ptr<PrinterPort> printer) { hostPrinter_ = std::move(printer); }
  // Lets a test wrap the file system (fault injection).
  void SetFileSystem(std::unique_ptr<FileSystem> files);
  FileSystem& HostFiles() { return *hostFiles_; }
  // The drives' reader, for tests that set the mdir program or its limit.
  HostDrives& Drives() { return *hostDrives_; }

 private:
  struct CapturePrinter : PrinterPort {
    std::string bytes;
    int jobs = 0;
    int failCode = 0;
    int failTimes = 0;
    void Write(std::string_view data) override;
    void EndJob() override { ++jobs; }
  };
  struct Reading {
    enum Kind { Key, Empty, Signal } kind = Key;
    std::string key;
    int signal = 0;
    bool marked = false;  // its reading time is noted (MarkLastReading)
  };

  std::function<void()> whileWaiting_;
  std::string dir_;
  std::string programDir_;
  DriveMap drives_;
  std::unique_ptr<HostFileSystem> hostFiles_;
  std::unique_ptr<FileSystem> wrappedFiles_;
  FileSystem* files_ = nullptr;
  std::unique_ptr<HostDrives> hostDrives_;
  CapturePrinter printer_;
  std::unique_ptr<PrinterPort> hostPrinter_;
  std::deque<Reading> script_;
  int timedKeyPolls_ = 0;
  bool escAtOnce_ = false;
  int escAtOncePolls_ = 0;
  RealClock::time_point markedTaken_{};
  RealClock::time_point ranOut_{};
  RealClock::time_point sleepEnded_{};
  int year_ = 1989, month_ = 1, day_ = 5;
  double time_ = 12 * 3600.0;
  double monotonic_ = 1000.0;
  double slept_ = 0;
  int beeps_ = 0;
  std::vector<std::pair<int, int>> tones_;
  std::string report_;
};

}  // namespace korv
