// The preparers DISKPREP and FIXDPREP: one body that creates the three data
// files empty (default settings, a pointer table of zeros, a record file of
// blank records), and one table per program of what differs between them.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace korv {

// One printed row of a preparer screen: `tab` 0 prints at the cursor,
// otherwise Tab to that column first.
struct PreparerLine {
  int tab = 0;
  std::string text;
  bool lineEnd = true;
};

struct PreparerTable {
  std::string programName;  // in reports: "DISKPREP"
  std::string drivePrefix;  // put before the three names: "B:" or ""
  std::string targetName;   // in messages: "drive B", "the current directory"
  std::string lastDateUsed; // line 1 of the settings file
  std::string readDrive;    // line 2 of the settings file
  std::vector<PreparerLine> warning;  // drawn from row 12, column 10
  std::string fillingMessage;         // at row 12, column 14
  int closingRow = 0;                 // the closing screen starts here
  int closingColumn = 0;
  std::vector<PreparerLine> closing;
  bool closingWaitsForKey = false;
};

extern const PreparerTable kDiskPrepTable;
extern const PreparerTable kFixdPrepTable;

// How a preparer run ends (its exit status).
enum PreparerExit : int {
  kPreparerDone = 0,       // files written, or the user chose to abort
  kPreparerFailed = 1,     // a file or device error ended it (reported)
  kPreparerRefused = 2,    // record file already holds data, or no room
};

// Runs the size menu, the warning screen, the check, the writing of the
// three files and the closing screen. Installs no error trap: a file or
// device error ends the run with a report (machine.ReportAtExit). Returns the
// exit status.
int RunPreparer(Machine& machine, const PreparerTable& table);

}  // namespace korv
