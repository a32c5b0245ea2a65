// Start-up of KORVANE3: the title screen, the error trap, the data files, and
// the refusal to go on with a record file that was never prepared.
#include <string>
#include <string_view>

#include "catalog/catalogue.h"
#include "catalog/error_trap.h"
#include "catalog/read_only.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"
#include "index/catalogue_file_list.h"
#include "index/catalogue_lock.h"
#include "index/open_catalogue.h"

namespace korv {

namespace {

constexpr const char* kTitleFile = "korv3-0.ttl";

// The colours a console starts with.
constexpr int kStartForeground = 7;
constexpr int kStartBackground = 0;

// Exit statuses of the two ways start-up ends the program.
constexpr int kExitNotInitialised = 1;
constexpr int kExitNoTitleFile = 2;
constexpr int kExitInUse = 4;

// Prints the text line by line, each with a line end. Lines end with CR LF
// or LF alone; a last line without an end is printed too. A DOS end-of-file
// mark (^Z) ends the text, as it does for the data files.
void PrintLines(Console& con, std::string_view text) {
  for (std::string_view line : TextLines(text)) con.PrintText(line, true);
}

// The title file is shown before the trap is installed: when it cannot be
// read the program ends with a report, which this returns (empty when the
// title is shown).
std::string ShowTitleFile(Catalogue& c) {
  c.console.ClearScreen();
  std::string title;
  try {
    title = c.machine.ReadProgramFile(kTitleFile);
  } catch (const DosError& error) {
    // The message names the file and where it was looked for.
    return std::string("KORVANE3: the title file cannot be shown: ") + error.what() + "\n";
  }
  PrintLines(c.console, title);
  return {};
}

// The message stays on the screen after the program has ended; the empty
// record file that opening created stays behind.
Screen NotInitialised(Catalogue& c) {
  c.console.Locate(12, 12, 0);
  c.console.PrintText("DATA DISK NOT INITIALIZED, SEE DOCUMENTATION", true);
  c.files.CloseRecordFile();
  c.exitCode = kExitNotInitialised;
  return {};
}

// A journal that no update of this catalogue makes was set aside unused;
// the user is told once, and the report stays after the end.
void ShowRejectedJournal(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(10, 5, 0);
  con.PrintText("THE UPDATE JOURNAL KORVANE.JNL IS NOT AN UPDATE OF THIS CATALOGUE.", true);
  con.Tab(5);
  con.PrintText("NOTHING OF IT WAS CARRIED OUT; IT IS KEPT AS KORVANE.BAD.", true);
  con.Tab(5);
  con.PrintText("PRESS ANY KEY TO CONTINUE", false);
  c.machine.ReportAtExit("KORVANE3: " + c.files.rejectedJournal() +
                         "; nothing of it was carried out, it is kept as KORVANE.BAD.\n");
  con.WaitKey();
}

// Another program holds the catalogue: said on a clear screen, in the
// colours the program started with, which stays after the program has
// ended; not a file is touched.
Screen InUse(Catalogue& c, const LockHolder& holder) {
  Console& con = c.console;
  con.SetColour(kStartForeground, kStartBackground);
  con.ClearScreen();
  con.Locate(10, 10, 0);
  con.PrintText("THE CATALOGUE IS IN USE BY ANOTHER PROGRAM", true);
  con.Locate(12, 10, 0);
  con.PrintText(holder.place.empty() ? "in this directory" : "in " + holder.place, true);
  if (holder.pid > 0) {
    con.Locate(14, 10, 0);
    con.PrintText("held by process " + WriteForm(holder.pid), true);
  }
  con.Locate(16, 10, 0);
  con.PrintText("Only one program at a time may change it. Nothing was written.", true);
  c.exitCode = kExitInUse;
  return {};
}

}  // namespace

Screen StartUp(Catalogue& c) {
  Console& con = c.console;
  for (std::string& volume : c.volumeTable) volume.clear();
  c.files.settings.printerCode = PrinterCode(PrinterKind::Mx80);
  // The title's four seconds count from the moment it is on the screen:
  // the lock, the terminal (started when the title is first drawn, if it
  // was not yet), the journal's file (made so that the first update does
  // not wait for its directory flush) and room in memory for the record
  // file are all made while it is shown.
  con.ClearScreen();
  con.SetTextMode(true);
  con.SetColour(14, 0);
  const std::string titleProblem = ShowTitleFile(c);
  const double shown = c.machine.MonotonicSeconds();
  // One writer at a time: the lock is taken before any data file is read,
  // and held for the whole run; a refusal is said instead of the title,
  // which was never drawn. Only a lock another program holds is that
  // refusal. A lock that cannot be taken for any other reason (a directory
  // this user may not write, a lock file that is a directory or a link, a
  // file system that refuses locks) could not keep a second writer out:
  // the catalogue is opened for reading only, and a notice names the lock
  // file and the reason.
  try {
    c.lock = LockCatalogue(c.machine.Files());
  } catch (const CatalogueInUse& inUse) {
    return InUse(c, inUse.holder());
  } catch (const LockNotTaken& e) {
    c.lock.reset();
    c.files.OpenReadOnly(e.reason(), e.forAccess() ? CatalogueFiles::ReadOnlyCause::kAccess
                                                   : CatalogueFiles::ReadOnlyCause::kLock);
  } catch (const DosError& e) {
    c.lock.reset();
    c.files.OpenReadOnly(std::string("the catalogue lock ") + LockName(c.files.drivePrefix()) +
                             " cannot be taken: " + e.what(),
                         CatalogueFiles::ReadOnlyCause::kLock);
  }
  if (!titleProblem.empty()) {
    c.machine.ReportAtExit(titleProblem);
    c.exitCode = kExitNoTitleFile;
    return {};
  }
  c.machine.Present();
  // Should the journal fail, the first update makes it.
  try {
    c.files.PrepareJournal();
  } catch (const DosError&) {
  }
  c.files.PrepareRecordMemory();
  c.machine.Sleep(4 - (c.machine.MonotonicSeconds() - shown));

  con.InstallTrap(c.trap.get());
  // Printer bytes never go into the catalogue's own files.
  c.machine.Printer().KeepOff(CatalogueFileNames(c.files.drivePrefix()));
  // An update cut short by a crash or a power cut is carried out first, so
  // the files loaded below are whole.
  CatalogueOpening opening;
  try {
    OpenCatalogue(c.files, opening);
  } catch (...) {
    c.dataFilesLoaded = opening.loaded;
    // Settings or pointers given up: whatever is in memory must not be
    // saved over them.
    if (!opening.loaded) c.files.OpenReadOnly("FIUSE.DAT or DSKPRT.DAT could not be read whole");
    throw;
  }
  if (!c.files.rejectedJournal().empty()) ShowRejectedJournal(c);
  ShowLoadCheck(c, opening.check);
  ShowReadOnlyNotice(c);
  c.dataFilesLoaded = true;
  if (!opening.prepared) return NotInitialised(c);

  con.ClearScreen();
  return {StatusScreen};
}

}  // namespace korv
