// The catalogue program's error trap: the data-disk handler for a missing
// data file, the drive handler for every other failure, and the directory
// trap that is in force from the first floppy listing on.
#include "catalog/error_trap.h"

#include <string>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

void CatalogueTrap::Handle(const DosError& error) {
  if (directoryTrap_) {
    DirectoryTrap(error);
  } else if (error.code() == kFileNotFound) {
    DataDiskErrorHandler(error);
  } else {
    DriveErrorHandler(error);
  }
}

// A data file is missing: at start-up that means the data disk is not in
// the active drive. Any key retries.
void CatalogueTrap::DataDiskErrorHandler(const DosError&) {
  Console& con = c_.console;
  con.ClearScreen();
  con.Locate(12, 15, 0);
  con.PrintText("Insert DATA disk in active drive. ", true);
  con.Tab(15);
  con.PrintText("Press any key when ready.", false);
  con.WaitKey();
}

// The texts start wherever the cursor stands: below the screen of the step
// that failed. Any key but A clears the three message rows and retries.
void CatalogueTrap::DriveErrorHandler(const DosError& error) {
  Console& con = c_.console;
  switch (error.code()) {
    case kDriveNotReady: con.PrintText("DISK DRIVE DOOR OPEN OR DISK MISSING", true); break;
    case kMediaError: con.PrintText("DISK MEDIA ERROR ", true); break;
    case kDeviceIoError: con.PrintText("DEVICE I/O ERROR ", true); break;
    default: break;
  }
  con.PrintText("", true);
  con.Tab(20);
  con.PrintText("Error = ", false);
  con.PrintInteger(error.code(), true);
  con.PrintText("", true);
  con.Tab(20);
  con.PrintText("CORRECT THEN PRESS ANY KEY TO RESUME", true);
  con.Tab(20);
  con.PrintText("OR PRESS `A' TO ABORT", true);
  std::string key = con.WaitKey();
  if (key.size() == 1 && UpperCaseLetter(key[0]) == 'A') throw AbandonToMenu{};
  con.Locate(12, 1, 0);
  for (int row = 0; row < 3; ++row) con.PrintText(kBlankRow, true);
  con.Locate(3, 1, 0);
}

// Code 53 means "no visible files" only while a floppy's directory is being
// captured. Outside a capture (a data file gone missing later on) it is an
// ordinary failure, offered for retry or abort like any other: ending a
// capture that is not running would leave the step that failed nowhere.
void CatalogueTrap::DirectoryTrap(const DosError& error) {
  Console& con = c_.console;
  con.ClearScreen();
  con.Locate(12, 15, 0);
  if (error.code() != kFileNotFound || !capturing_) {
    DriveErrorHandler(error);
    return;
  }
  con.PrintText("Disk you are reading contains no visible files or", true);
  con.Tab(15);
  con.PrintText("it is formated under a copy protection scheme.", true);
  con.Tab(15);
  con.PrintText("Title and number will be added without filenames.", true);
  con.WaitSeconds(6);
  throw NoVisibleFiles{};
}

}  // namespace korv
