// The hardware configuration dialogue: four screens in a fixed order (read
// drive, drive size, printer, monitor), each storing its setting in memory
// the moment its key is accepted. It ends at the status screen; M on the
// first three screens leaves for the menu, keeping the earlier choices.
#include <string>

#include "catalog/catalogue.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"

namespace korv {

namespace {

Screen DriveSizeScreen(Catalogue& c);
Screen PrinterScreen(Catalogue& c);
Screen MonitorScreen(Catalogue& c);

// The next key that is not the empty reading, a letter in upper case. An
// extended key comes back as its two bytes, so it matches no letter.
std::string NextKey(Console& con) {
  std::string key = con.WaitKey();
  if (key.size() == 1) key[0] = UpperCaseLetter(key[0]);
  return key;
}

Screen ReadDriveScreen(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(12, 12, 0);
  con.PrintText("PRESENT FLOPPY READ DIRECTORY DRIVE IS: " + c.files.settings.readDrive, true);
  con.PrintText("", true);
  con.Tab(12);
  con.PrintText("Press letter of desired READ DRIVE or M for MENU", false);
  for (;;) {
    std::string key = NextKey(con);
    if (key == "A" || key == "B" || key == "D" || key == "E") {
      c.files.settings.readDrive = key;
      return {DriveSizeScreen};
    }
    if (key == "M") return {MainMenu};
    con.Beep();
  }
}

Screen DriveSizeScreen(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(12, 12, 0);
  con.PrintText("PRESENT FLOPPY DRIVE SIZE IS = " + c.files.settings.driveSize, true);
  con.PrintText("", true);
  con.Tab(12);
  con.PrintText("3 - For 3.5 inch drives", true);
  con.Tab(12);
  con.PrintText("5 - For 5.25 inch drives", true);
  con.Tab(12);
  con.PrintText("M - Exit to Main Menu", true);
  con.Tab(12);
  con.PrintText(std::string(22, '\xCD'), true);
  con.Tab(12);
  con.PrintText("Press selection of desired drive size", true);
  con.PrintText("", true);
  for (;;) {
    std::string key = NextKey(con);
    if (key == "3" || key == "5") {
      c.files.settings.driveSize = key == "3" ? "3.5" : "5.25";
      return {PrinterScreen};
    }
    if (key == "M") return {MainMenu};
    con.Beep();
  }
}

Screen PrinterScreen(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(12, 13, 0);
  con.PrintText("Present printer selected is " + c.printerDescription, true);
  con.Tab(13);
  con.PrintText("____________________________________", true);
  con.PrintText("", true);
  con.Tab(13);
  con.PrintText("I - IBM / Epson dot matrix", true);
  con.Tab(13);
  con.PrintText("S - Starwriter / Diablo daisy wheel", true);
  con.Tab(13);
  con.PrintText("A - Any printer          ", true);
  con.Tab(13);
  con.PrintText("M - Return to Main Menu", true);
  con.Tab(13);
  con.PrintText("____________________________________", true);
  con.PrintText("", true);
  con.Tab(13);
  con.PrintText("Press key for selection", false);
  for (;;) {
    std::string key = NextKey(con);
    const PrinterKind kind = key == "I"   ? PrinterKind::Mx80
                             : key == "S" ? PrinterKind::Diablo
                             : key == "A" ? PrinterKind::Any
                                          : PrinterKind::Unknown;
    if (kind != PrinterKind::Unknown) {
      c.files.settings.printerCode = PrinterCode(kind);
      return {MonitorScreen};
    }
    if (key == "M") return {MainMenu};
    con.Beep();
  }
}

// M means monochrome here: the only way on is choosing a monitor.
Screen MonitorScreen(Catalogue& c) {
  Console& con = c.console;
  const std::string& monitor = c.files.settings.monitorCode;
  con.ClearScreen();
  con.Locate(12, 12, 0);
  if (monitor == "CLR") con.PrintText("COLOR MONITOR SELECTED", true);
  else if (monitor == "BW") con.PrintText("MONOCHROME MONITOR SELECTED", true);
  con.Tab(13);
  con.PrintText("________________________", true);
  con.PrintText("", true);
  con.Tab(13);
  con.PrintText("C - COLOR MONITOR", true);
  con.Tab(13);
  con.PrintText("M - MONOCHROME MONITOR", true);
  con.Tab(13);
  con.PrintText("_______________________", true);
  con.PrintText("", true);
  con.Tab(13);
  con.PrintText("Press key for selection.", false);
  for (;;) {
    std::string key = NextKey(con);
    if (key == "C" || key == "M") {
      c.files.settings.monitorCode = key == "C" ? "CLR" : "BW";
      return {StatusScreen};
    }
    con.Beep();
  }
}

}  // namespace

Screen ConfigurationDialogue(Catalogue& c) { return ReadDriveScreen(c); }

}  // namespace korv
