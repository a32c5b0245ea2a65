// The real machine: the terminal (ncursesw, through /dev/tty), the host
// clock, files and drives as the environment wires them (KORVANE_DRIVE_A..E),
// and the printer port (KORVANE_PRINTER).
#pragma once

#include <memory>
#include <string>

#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/host_printer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/machine.h"

namespace korv {

class Terminal;

class RealMachine : public Machine {
 public:
  // `programName` starts every report at exit ("KORVANE3: ..."); a report
  // that does not name the program already is given the name.
  explicit RealMachine(std::string programName = {});
  // Whether there is a terminal; false when there is none (no /dev/tty, an
  // unknown TERM): the reason is reported at exit. The terminal itself is
  // started when it is first drawn on or read, so a program can get on
  // with its work meanwhile (KORVANE3 takes its lock and reads its title).
  bool HasTerminal();
  // Restores the terminal, leaves the last screen visible on the normal
  // screen, then prints the reports.
  ~RealMachine() override;

  void Present() override;
  std::string PollKey(int maxWaitMs) override;
  void ReadLoneEscAtOnce(bool atOnce) override { decoder_.ReadLoneEscAtOnce(atOnce); }
  void Beep() override;
  void Tone(int hertz, int ticks) override;
  std::string SystemDate() override;
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  void Sleep(double seconds) override;
  FileSystem& Files() override { return *files_; }
  PrinterPort& Printer() override { return *printer_; }
  DriveListing ListDrive(char drive) override { return hostDrives_->List(drive); }
  DriveContentsReading BeginReadingDriveContents(char drive) override {
    return DriveContentsReading([this, drive] { return drives_.Resolve(drive); }, std::string(1, drive) + ":");
  }
  void RunCommand(const std::string& commandLine) override;
  std::string ReadProgramFile(const std::string& name) override;
  void ReportAtExit(const std::string& text) override;

 private:
  Terminal& terminal();  // started on first use, so a program that never draws never touches the tty
  // Waits at most `waitMs` (negative: until something comes) for the
  // keyboard, a resize or a signal; keys go to the decoder.
  void TakeInput(Terminal& t, double waitSeconds);

  std::string programName_;
  DriveMap drives_;
  std::unique_ptr<HostFileSystem> files_;
  std::unique_ptr<HostDrives> hostDrives_;
  std::unique_ptr<HostPrinter> printer_;
  std::unique_ptr<Terminal> terminal_;
  KeyDecoder decoder_;
  std::string report_;
};

}  // namespace korv
