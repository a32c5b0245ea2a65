// The printed file list by disk (F7): the screen that asks for a range of
// disks and sends their file list (index/printouts.h) to the printer.
#include <string>

#include "catalog/catalogue.h"
#include "catalog/channel_output.h"
#include "store/catalogue_layout.h"
#include "store/printer_kind.h"
#include "index/printouts.h"

namespace korv {

Screen PrintFilesByDisk(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("LIST FLOPPY FILES BY DISK NUMBER", true);
  con.PrintText(kDoubleRule, true);
  con.Locate(12, 20, 1);
  int firstDisk = con.InputInteger("INPUT THE FIRST DISK TO PRINT OUT");
  con.Locate(12, 1, 0);
  con.PrintText(kBlankRow, false);
  con.Locate(12, 20, 1);
  int lastDisk = con.InputInteger("INPUT THE LAST DISK TO PRINT OUT ");
  con.Locate(12, 20, 0);
  con.PrintText("Printer ready?  Press <enter> when ready", false);
  con.InputText("");

  ChannelOutput lpt(con.Printer());
  const SettingsRecord& s = c.files.settings;
  PrintoutSettings printout{ParsePrinterKind(s.printerCode), s.driveSize, con.MakeDateText()};
  PrintFileList(lpt, printout, {{firstDisk, lastDisk}}, [&c](int d) {
    return PrintedDisk(c.files.pointers, d, [&c](int n) { return c.files.RecordView(n); });
  });
  return {MainMenu};
}

}  // namespace korv
