// Capturing the directory of the floppy in the read drive: the file list on
// the screen, then "DIR X: > FILEDAT" and FILEDAT read back, all under the
// directory trap, which turns "nothing visible" into an outcome of its own.
#include "catalog/capture.h"

#include <algorithm>

#include "catalog/error_trap.h"
#include "store/text_rules.h"
#include "platform/host/dos_error.h"

namespace korv {

namespace {

// Marks the listing steps for the trap, also when the user abandons them.
class CaptureInProgress {
 public:
  explicit CaptureInProgress(CatalogueTrap& trap) : trap_(trap) { trap_.SetCaptureInProgress(true); }
  ~CaptureInProgress() { trap_.SetCaptureInProgress(false); }
  CaptureInProgress(const CaptureInProgress&) = delete;
  CaptureInProgress& operator=(const CaptureInProgress&) = delete;

 private:
  CatalogueTrap& trap_;
};

// The names of the files matching "X:*.*", several to a row, then the free
// bytes. A drive where nothing matches raises file-not-found.
void ShowFileList(Console& con, const DriveListing& listing) {
  if (ShowsNoFiles(listing)) throw DosError(kFileNotFound, std::string("drive ") + listing.drive + ": (no files)");
  constexpr int kPerRow = 4;
  constexpr std::size_t kWidth = 18;
  int inRow = 0;
  for (const DirectoryEntry& e : listing.entries) {
    std::string cell = Fit(e.name, 8) + "." + Fit(e.extension, 3) + (e.isDirectory ? "<DIR>" : "");
    if (++inRow == kPerRow) {
      con.PrintText(cell, true);
      inRow = 0;
    } else {
      con.PrintText(Fit(cell, kWidth), false);
    }
  }
  if (inRow != 0) con.PrintText("", true);
  con.PrintText(WriteForm(static_cast<long>(std::min<std::uint64_t>(listing.freeBytes, 999999999))) + " Bytes free",
                true);
}

std::string DirCommandLine(char drive) { return std::string("DIR ") + drive + ": > FILEDAT"; }

}  // namespace

char ReadDriveLetter(const SettingsRecord& settings) {
  if (settings.readDrive.empty()) return 'A';
  return UpperCase(settings.readDrive.substr(0, 1))[0];
}

CaptureOutcome CaptureDirectory(Catalogue& c, char drive) {
  CaptureResults& r = c.capture;
  ClearCapture(r);
  c.buffer.Clear();

  c.trap->ArmDirectoryTrap();
  Console& con = c.console;
  con.ClearScreen();
  DriveListing listed;          // the drive as it was read last
  bool nothingVisible = false;  // ... and nothing on it is visible
  try {
    CaptureInProgress capturing(*c.trap);
    con.Run([&] {
      nothingVisible = false;
      listed = c.machine.ListDrive(drive);
      nothingVisible = ShowsNoFiles(listed);
      ShowFileList(con, listed);
      c.machine.RunCommand(DirCommandLine(drive));
    });
    std::string bytes = con.Run([&] { return c.machine.Files().ReadWhole("FILEDAT"); });
    ReadListingLines(bytes, r);
  } catch (const NoVisibleFiles&) {
    ClearCapture(r);
    if (nothingVisible) CaptureWithoutFiles(listed, r);
    return CaptureOutcome::NoVisibleFiles;
  }
  ParseVolumeLine(r);
  return CaptureOutcome::Captured;
}

int ParseListing(Catalogue& c, const std::string& diskNumberText) {
  return ParseListing(c.capture, diskNumberText, c.buffer);
}

}  // namespace korv
