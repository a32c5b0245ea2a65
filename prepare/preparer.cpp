// The preparers' shared body: size menu, warning screen, the check that the
// record file holds no data and that the chosen size fits, the writing of the
// three data files, and the closing screen. What the files hold, and the
// check of the place, are the catalogue core's (index/prepare_catalogue.h).
//
// Each of the three files is replaced whole (temporary file, fsync, rename),
// the pointer file first, then the settings file, the record file last. A
// run cut short by an error or a power cut therefore never leaves a record
// file that is partly written: until the whole record file is in place the
// target reads as not initialised, to the catalogue program ("DATA DISK NOT
// INITIALIZED") and to the preparer itself, which then simply runs again
// instead of stopping at "FILE ALREADY EXITS". (Settings last would leave a
// complete record file without settings: the catalogue would ask for the
// data disk and the preparer would refuse to run again.)
#include "prepare/preparer.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "console/console.h"
#include "store/text_rules.h"
#include "store/update_journal.h"
#include "index/catalogue_lock.h"
#include "index/prepare_catalogue.h"
#include "platform/host/dos_error.h"

namespace korv {

const PreparerTable kDiskPrepTable = {
    "DISKPREP",
    "B:",
    "drive B",
    "26SEP88",
    "B",
    {
        {0, "WARNING!! DISK INITIALIZATION FOLLOWS!!", true},
        {10, "Put the work disk you have prepared to be the ", true},
        {10, "KORVANE data disk in DRIVE B. If KORVANE and data ", true},
        {10, "are to be on the same disk, insert the KORVANE work", true},
        {10, "disk in DRIVE B.  Disk initialization and file", true},
        {10, "creation will take several minutes.  ", true},
        {0, "", true},
        {10, "PRESS ANY KEY WHEN READY", true},
        {18, "OR", true},
        {10, "PRESS `A' TO ABORT INITIALIZATION NOW", false},
    },
    "WAIT, INITIALIZING DATA DISK",
    12,
    1,
    {
        {0, "", true},
        {0, "   To run KORVANE3 put the KORVANE3 program disk in the active drive", true},
        {0, "   type: KORVANE3 [ENTER] to start.  If prompted to install the data disk,", true},
        {0, "   remove the KORVANE program disk from the active drive, and insert", true},
        {0, "   the data disk in the same drive.  The data disk must remain installed", true},
        {0, "   in the active drive until program exit.", true},
    },
    false,
};

const PreparerTable kFixdPrepTable = {
    "FIXDPREP",
    "",
    "the current directory",
    kHardDiskLastDateUsed,
    kHardDiskReadDrive,
    {
        {0, "DISK FILE INITIALIZATION FOLLOWS!! WHEN COMPLETE", true},
        {10, "REMOVE KORVANE MASTER DISK AND PUT IN A SAFE PLACE. ", true},
        {10, "THIS PROGRAM WILL INITIALIZE KORVANE DATA FILES", true},
        {10, "ON THE HARD DISK", true},
        {0, "", true},
        {10, "PRESS ANY KEY WHEN READY", true},
        {18, "OR", true},
        {10, "PRESS `A' TO ABORT INITIALIZATION ", false},
    },
    "STAND BY, INITIALIZING DATA FILES",
    10,
    10,
    {
        {0, "TO RUN KORVANE: ", true},
        {0, "PRESS THE <ENTER> KEY TO EXIT THIS PROGRAM AND", true},
        {10, "TYPE `KORVANE3' <ENTER>", true},
    },
    true,
};

namespace {

// Space is counted in allocation units of this size (an upper bound for
// floppy clusters and ordinary host file systems), so the check errs on the
// side of refusing rather than running out of room half-way.
constexpr std::uint64_t kAllocationUnit = 4096;

bool IsAbortKey(const std::string& key) {
  return key.size() == 1 && UpperCaseLetter(key[0]) == 'A';
}

void PrintLines(Console& console, const std::vector<PreparerLine>& lines) {
  for (const PreparerLine& line : lines) {
    if (line.tab > 0) console.Tab(line.tab);
    console.PrintText(line.text, line.lineEnd);
  }
}

// The size menu; returns the chosen capacity, or 0 for the user's abort.
int SizeMenu(Console& console) {
  console.ClearScreen();
  console.Locate(5, 10, 0);
  console.PrintText("SELECT DATA FILE SIZE-- SEE DOCUMENTATION!", true);
  for (const char* line : {"1 - 4000 RECORDS = 128k", "2 - 7000 RECORDS = 224k", "3 - 10000 RECORDS = 320k",
                           "4 - 15000 RECORDS = 480K", "A - Abort this routine"}) {
    console.Tab(10);
    console.PrintText(line, true);
  }
  console.Tab(10);
  console.PrintText("PRESS DESIRED NUMBER KEY", false);
  for (;;) {
    std::string key = console.WaitKey();
    if (key == "1") return 4000;
    if (key == "2") return 7000;
    if (key == "3") return 10000;
    if (key == "4") return 15000;
    if (IsAbortKey(key)) return 0;
    console.Beep();
  }
}

// The warning screen; true when the user lets the initialization start.
bool WarningScreen(Console& console, const PreparerTable& table) {
  console.ClearScreen();
  console.Locate(12, 10);
  PrintLines(console, table.warning);
  return !IsAbortKey(console.WaitKey());
}

void AbortScreen(Console& console) {
  console.ClearScreen();
  console.Locate(12, 10);
  console.PrintText("INITIALIZATION ABORTED", true);
  console.Tab(10);
  console.PrintText("FILE ALREADY EXITS OR YOU CHOSE TO EXIT", true);
}

void ClosingScreen(Console& console, const PreparerTable& table) {
  console.ClearScreen();
  console.Locate(table.closingRow, table.closingColumn, 0);
  PrintLines(console, table.closing);
  if (table.closingWaitsForKey) console.WaitKey();
}

std::uint64_t Allocated(std::uint64_t bytes) {
  return (bytes + kAllocationUnit - 1) / kAllocationUnit * kAllocationUnit;
}

// One preparation run from the record file check to the closing screen.
class Preparation {
 public:
  Preparation(Machine& machine, Console& console, const PreparerTable& table, int capacity)
      : machine_(machine), console_(console), table_(table), capacity_(capacity),
        recordName_(table.drivePrefix + "RFILE.DAT") {}

  int Run() {
    FileSystem& files = machine_.Files();
    const std::vector<PreparedFile> prepared =
        PreparedCatalogueFiles(table_.drivePrefix, table_.lastDateUsed, table_.readDrive, capacity_);

    std::uint64_t freeBytes = 0;
    std::unique_ptr<HeldLock> lock;  // held until the files are written
    try {
      lock = LockCatalogue(files, table_.drivePrefix);
    } catch (const CatalogueInUse& inUse) {
      InUseScreen();
      machine_.ReportAtExit(table_.programName + ": " + inUse.what() + " (" + table_.targetName +
                            "). Nothing was written.\n");
      return kPreparerRefused;
    } catch (const DosError& error) {
      return Fail("locking " + LockName(table_.drivePrefix), error, {});
    }
    try {
      if (HoldsData()) {
        AbortScreen(console_);
        return kPreparerRefused;
      }
      freeBytes = files.FreeBytes(recordName_);
    } catch (const DosError& error) {
      return Fail("reading " + recordName_, error, {});
    }

    std::uint64_t needed = 0;
    for (const PreparedFile& file : prepared) needed += Allocated(file.bytes.size());
    if (needed > freeBytes) {
      NoRoomScreen(needed, freeBytes);
      return kPreparerRefused;
    }

    console_.ClearScreen();
    console_.Locate(12, 14);
    console_.PrintText(table_.fillingMessage, true);
    machine_.Present();

    // Each file is replaced whole, so a cut leaves it old or new, and the
    // record file comes last: until it is in place the target reads as not
    // initialised, and the preparer can simply run again.
    std::vector<std::string> written;
    try {
      WritePreparedCatalogue(files, prepared, written);
    } catch (const DosError& error) {
      return Fail("writing " + prepared[written.size()].name, error, written);
    }

    try {
      ClosingScreen(console_, table_);
    } catch (const EndRequested&) {
      // The files are complete; a request to end now just ends.
    }
    return kPreparerDone;
  }

 private:
  void InUseScreen() {
    console_.ClearScreen();
    console_.Locate(12, 14);
    console_.PrintText("THE CATALOGUE IS IN USE BY ANOTHER PROGRAM: NOTHING WRITTEN", true);
  }

  // True when the record file holds data, or when an update of a catalogue
  // there was cut short and its journal is still waiting to be carried out
  // (the catalogue program would carry it out over the new files).
  bool HoldsData() {
    switch (CheckPreparationTarget(machine_.Files(), table_.drivePrefix)) {
      case PreparationTarget::kEmpty:
        return false;
      case PreparationTarget::kHoldsData:
        return true;
      case PreparationTarget::kUnfinishedUpdate:
        break;
    }
    machine_.ReportAtExit(table_.programName + ": " + JournalName(table_.drivePrefix) +
                          " holds an unfinished update of a catalogue on " + table_.targetName +
                          ". Nothing was written; start KORVANE3 there to finish it.\n");
    return true;
  }

  void NoRoomScreen(std::uint64_t needed, std::uint64_t freeBytes) {
    const bool onDrive = !table_.drivePrefix.empty();
    console_.ClearScreen();
    console_.Locate(12, 10);
    console_.PrintText("INITIALIZATION ABORTED", true);
    console_.Tab(10);
    console_.PrintText(std::string("NOT ENOUGH ROOM ") + (onDrive ? "ON " : "IN ") + UpperCase(table_.targetName) +
                           " FOR " + std::to_string(capacity_) + " RECORDS",
                       true);
    console_.Tab(10);
    console_.PrintText(std::to_string(needed) + " BYTES NEEDED, " + std::to_string(freeBytes) + " FREE", true);
    machine_.ReportAtExit(table_.programName + ": not enough room " + (onDrive ? "on " : "in ") + table_.targetName +
                          " for " + std::to_string(capacity_) + " records: " + std::to_string(needed) +
                          " bytes needed, " + std::to_string(freeBytes) +
                          " bytes free. Nothing was written; choose a smaller size or make room.\n");
  }

  // Ends the run on a file or device error, saying where the files stand.
  // The record file is never left half-written: it is replaced whole or not
  // at all.
  int Fail(const std::string& action, const DosError& error, const std::vector<std::string>& written) {
    std::string report =
        table_.programName + ": " + action + " on " + table_.targetName + " failed: " + error.what() + ".\n";
    if (written.empty()) {
      report += "Nothing was written.";
    } else {
      report += "Written:";
      for (const std::string& name : written) report += " " + name;
      report += "; " + recordName_ + " was not, so the data files read as not initialised.";
    }
    report += " Run " + table_.programName + " again once the cause is fixed.\n";
    machine_.ReportAtExit(report);
    return kPreparerFailed;
  }

  Machine& machine_;
  Console& console_;
  const PreparerTable& table_;
  int capacity_;
  std::string recordName_;
};

}  // namespace

int RunPreparer(Machine& machine, const PreparerTable& table) {
  Console console(machine);
  try {
    int capacity = SizeMenu(console);
    if (capacity == 0 || !WarningScreen(console, table)) {
      AbortScreen(console);
      return kPreparerDone;
    }
    return Preparation(machine, console, table, capacity).Run();
  } catch (const EndRequested& end) {
    // The terminal went away or the program was asked to end before anything
    // was written.
    return 128 + end.signal;
  }
}

}  // namespace korv
