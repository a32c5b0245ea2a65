// Disk labels (F6): the screen that asks for a range of disks and sends
// their labels (index/printouts.h) to the printer.
#include <string>

#include "catalog/catalogue.h"
#include "catalog/channel_output.h"
#include "store/catalogue_layout.h"
#include "store/printer_kind.h"
#include "index/printouts.h"

namespace korv {

// Takes the user through one screen, where M leaves before anything is asked, and then turns the
// two typed numbers into one print run. The range goes to the printout as typed; the printout asks
// back for each disk by number, and the callback answers from the pointers and the record file.
// Returning to the main menu closes the run, because the menu ends the print job.
Screen PrintDiskLabels(Catalogue& c) {
  Console& con = c.console;
  const SettingsRecord& s = c.files.settings;
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(10);
  con.PrintText("PRINT DISK LABELS     Drive size selected = " + s.driveSize, true);
  con.PrintText(kDoubleRule, true);
  con.Tab(5);
  con.PrintText("Press `M' for main menu, or any other key to continue.", false);
  std::string key = con.WaitKey();
  if (key == "M" || key == "m") return {MainMenu};
  con.Locate(4, 1, 0);
  con.PrintText(kBlankRow, false);
  con.Locate(12, 20, 1);
  int firstDisk = con.InputInteger("INPUT THE FIRST DISK LABEL DESIRED");
  con.Locate(12, 1, 0);
  con.PrintText(kBlankRow, false);
  con.Locate(12, 20, 1);
  int lastDisk = con.InputInteger("INPUT THE LAST DISK LABEL TO PRINT");
  con.Locate(12, 1, 0);
  con.PrintText(kBlankRow, false);
  con.Locate(12, 20, 0);
  con.PrintText("Printer ready?  Press <enter> when ready", false);
  // The typed text is dropped; the call only holds printing back until enter is pressed.
  con.InputText("");

  ChannelOutput lpt(con.Printer());
  PrintoutSettings printout{ParsePrinterKind(s.printerCode), s.driveSize, con.MakeDateText()};
  PrintDiskLabels(lpt, printout, {{firstDisk, lastDisk}}, [&c](int d) {
    return PrintedDisk(c.files.pointers, d, [&c](int n) { return c.files.RecordView(n); });
  });
  return {MainMenu};
}

}  // namespace korv
