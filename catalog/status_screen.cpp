// The system status screen: today's date, the last date used, the records
// in use and free, the configuration, and the offer to change it.
#include <string>

#include "catalog/catalogue.h"
#include "store/catalogue_layout.h"
#include "store/printer_kind.h"

namespace korv {

namespace {

// Only the exact code "CLR" selects the colour setup. Every other value, an empty or unrecognised
// code included, falls to the monochrome branch, so the screen is drawn whatever the settings
// hold.
void SetStatusColours(Catalogue& c) {
  Console& con = c.console;
  if (c.files.settings.monitorCode == "CLR") {
    con.SetTextMode(true);
    con.SetColour(14, 1, 1);
  } else {
    con.SetTextMode(false);
    con.SetColour(7, 0, 0);
  }
}

void DrawStatus(Catalogue& c) {
  Console& con = c.console;
  const SettingsRecord& s = c.files.settings;
  std::string today = con.MakeDateText();
  // Derived at each drawing, not stored: a capacity of 5000 with 1200 records used shows 3800.
  int freeRecords = s.recordCapacity - s.usedRecords;
  // Has to come before the printer line below, which prints the shared c.printerDescription rather
  // than the code in the settings.
  UpdatePrinterDescription(c);

  con.Locate(5, 15, 0);
  con.PrintText("KORVANE SYSTEM STATUS ON:  " + today, true);
  con.PrintText(kTripleRule, true);
  con.Locate(7, 15, 0);
  con.PrintText("LAST DATE USED WAS : " + s.lastDateUsed, true);
  con.PrintText("", true);
  con.Tab(15);
  con.PrintText("Data File has ", false);
  con.PrintInteger(s.usedRecords, false);
  con.PrintText(" records.", true);
  con.PrintText("", true);
  con.Tab(15);
  con.PrintInteger(freeRecords, false);
  con.PrintText("more records may be added.", true);
  con.PrintText("", true);
  con.Tab(15);
  con.PrintText("SYSTEM CONFIGURED FOR :", true);
  con.PrintText("", true);
  con.Tab(20);
  con.PrintText("DIRECTORY READ DRIVE IS DRIVE: " + s.readDrive, true);
  con.Tab(20);
  con.PrintText("FLOPPY DRIVE SIZE IS = " + s.driveSize, true);
  con.Tab(20);
  con.PrintText(c.printerDescription + " PRINTER ", true);
  // Stricter than SetStatusColours: a code that is neither "CLR" nor "BW" prints no monitor line,
  // and the rule below moves up one row.
  if (s.monitorCode == "CLR") {
    con.Tab(20);
    con.PrintText("COLOR MONITOR", true);
  } else if (s.monitorCode == "BW") {
    con.Tab(20);
    con.PrintText("MONOCHROME MONITOR", true);
  }
  con.PrintText(kSingleRule, true);
  con.PrintText("", true);
  con.PrintText("", true);
  con.Tab(10);
  con.PrintText("DO YOU WISH TO CHANGE CONFIGURATION?", true);
  con.PrintText("", true);
  con.Tab(10);
  con.PrintText("Press (Y)es to change.  Any key to continue unchanged.", false);
}

}  // namespace

void UpdatePrinterDescription(Catalogue& c) {
  switch (ParsePrinterKind(c.files.settings.printerCode)) {
    case PrinterKind::Mx80: c.printerDescription = "EPSON / IBM DOT MATRIX"; break;
    case PrinterKind::Diablo: c.printerDescription = "DIABLO / STARWRITER F-10 DAISY WHEEL"; break;
    case PrinterKind::Any: c.printerDescription = "ANY"; break;
    // An unrecognised code keeps whatever description was set before.
    case PrinterKind::Unknown: break;
  }
}

// DrawStatus does not clear the screen itself, so colours and clearing come first. The next screen
// is returned, not called; any key but y or Y leads to the main menu.
Screen StatusScreen(Catalogue& c) {
  SetStatusColours(c);
  c.console.ClearScreen();
  DrawStatus(c);
  std::string key = c.console.WaitKey();
  if (key == "y" || key == "Y") return {ConfigurationDialogue};
  return {MainMenu};
}

}  // namespace korv
