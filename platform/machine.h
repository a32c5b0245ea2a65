// Machine: the seam between the system and the operating system, the one
// way the programs reach the screen, keyboard, speaker, clock, files,
// printer port, drives and command interpreter. Everything above this
// interface knows nothing of Linux. Two machines implement it:
// - RealMachine talks to Linux: the terminal (ncursesw), the host's files
//   and drives (directories, FAT images through mtools), the printer
//   destination of KORVANE_PRINTER, the real clock.
// - VirtualMachine is the test double of the unit and flow tests: the same
//   video buffer, a keyboard fed from a script of keys (a program that waits
//   for a key when the script has run out ends the run with
//   ScriptExhausted), a fake clock whose waits return at once and are
//   recorded, a speaker that counts beeps and records tones, a printer
//   captured as bytes (raising a printer fault on request), the reports at
//   exit collected, and real host files in a scratch directory of its own,
//   with drives that point at fixtures.
#pragma once

#include <string>

#include "platform/drives/drive_listing.h"
#include "platform/drives/floppy_contents.h"
#include "platform/host/control_flow.h"
#include "platform/host/file_system.h"
#include "platform/host/printer_port.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/video_buffer.h"

namespace korv {


// Exit status of a program started without a terminal.
constexpr int kExitNoTerminal = 3;

// Raised from PollKey when the terminal was closed (SIGHUP) or the program
// was asked to end (SIGTERM): the program ends as on F10.
struct EndRequested : ControlFlow {
  explicit EndRequested(int endSignal = 0) : signal(endSignal) {}
  int signal = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Screen.
  VideoBuffer& Video() { return video_; }
  // Shows the video buffer now (the terminal backend draws what changed).
  virtual void Present() = 0;

  // Keyboard: the next reading, waiting at most `maxWaitMs` (a negative value
  // waits for ever). Presents the screen first. Never spins.
  virtual std::string PollKey(int maxWaitMs) = 0;
  // In a typed entry Esc means something by itself (it clears the entry):
  // there a lone ESC is read at once. Elsewhere it waits a moment for a
  // function key, so that ESC then F10 is ALT F10 where the desktop keeps
  // Alt+F10 for itself.
  virtual void ReadLoneEscAtOnce(bool atOnce) = 0;

  // Speaker.
  virtual void Beep() = 0;
  virtual void Tone(int hertz, int ticks) = 0;

  // Clock: the date as MM-DD-YYYY, local seconds since midnight, a monotonic
  // clock in seconds, and a sleep that presents the screen first. A request
  // to end (SIGHUP, SIGTERM) during the sleep raises EndRequested at once.
  virtual std::string SystemDate() = 0;
  virtual double SecondsSinceMidnight() = 0;
  virtual double MonotonicSeconds() = 0;
  virtual void Sleep(double seconds) = 0;

  // Files, the printer port and the drives.
  virtual FileSystem& Files() = 0;
  virtual PrinterPort& Printer() = 0;
  // The entries of a drive's root directory; DosError 71/72/57 when the drive
  // cannot be read.
  virtual DriveListing ListDrive(char drive) = 0;
  // Every file on the floppy in a drive with its checksums, and the
  // image's (platform/drives/floppy_contents.h), for the side store: begun
  // here, read beside what the caller does next (the drive's listing); the
  // reading's Take() gives them, or DosError as ListDrive when the drive
  // cannot be read.
  virtual DriveContentsReading BeginReadingDriveContents(char drive) = 0;
  // The command interpreter: runs "DIR X: > FILEDAT" (the listing into the
  // file FILEDAT of the current directory) or "DIR X:/W" (the wide listing on
  // the screen). Any other line raises DosError.
  virtual void RunCommand(const std::string& commandLine) = 0;

  // The text of a file that ships with the programs (the title screen): from
  // the current directory, else beside the executable, else the installed
  // data directory. DosError 53 naming the file when none has it.
  virtual std::string ReadProgramFile(const std::string& name) = 0;

  // A report for the user (a program ending on an error): shown on the
  // normal screen after the terminal is restored, below the last screen.
  virtual void ReportAtExit(const std::string& text) = 0;

 protected:
  VideoBuffer video_;
};

}  // namespace korv
