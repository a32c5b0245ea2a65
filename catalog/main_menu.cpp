// The main menu, to which every feature returns, and the two exits.
#include <string>

#include "catalog/catalogue.h"

namespace korv {

namespace {

void DrawMainMenu(Console& con) {
  con.ClearScreen();
  con.Locate(5, 15, 0);
  con.PrintText("KORVANE MENU OF OPTIONS", true);
  con.PrintText(std::string(80, '\xF0'), true);
  con.Tab(15);
  con.PrintText("F1  =  DISPLAY FLOPPY DISK DIRECTORY", true);
  con.Tab(15);
  con.PrintText("F2  =  ADD / CHANGE DISK IN INDEX", true);
  con.Tab(15);
  con.PrintText("F3  =  REVIEW OR COMMENT DISK INDEX FILE", true);
  con.Tab(15);
  con.PrintText("F4  =  SEARCH FOR VOLUME / COMMENT / EXT / KEYWORD ", true);
  con.Tab(15);
  con.PrintText("F5  =  DELETE DISK FROM INDEX", true);
  con.Tab(15);
  con.PrintText("F6  =  PRINT DISK LABEL", true);
  con.Tab(15);
  con.PrintText("F7  =  PRINT FILES BY DISK", true);
  con.Tab(15);
  con.PrintText("F8  =  LIST DISKS BY VOLUME NAME", true);
  con.Tab(15);
  con.PrintText("F9  =  CHANGE HARDWARE CONFIGURATION", true);
  con.Tab(14);
  con.PrintText("F10  =  NORMAL PROGRAM EXIT", true);
  con.Tab(10);
  con.PrintText("ALT F10  =  COMPRESS AND EXIT", true);
  con.PrintText(std::string(79, '\xC4'), true);
  con.Locate(19, 20);
  con.PrintText("PRESS FUNCTION KEY FOR SELECTION", false);
  con.Locate(19, 15, 1, 1, 13);
}

// The screen of an extended key; the empty screen for a key the menu has no
// use for.
Screen Dispatch(int scan) {
  switch (scan) {
    case 59: return {ShowDirectory};
    case 60: return {AddDiskDialogue};
    case 61: return {ReviewIndex};
    case 62: return {SearchMenu};
    case 63: return {DeleteDiskDialogue};
    case 64: return {PrintDiskLabels};
    case 65: return {PrintFilesByDisk};
    case 66: return {VolumeListMenu};
    case 67: return {StatusScreen};
    case 68: return {SaveAndExit};
    case 113: return {CompressAndExit};
    default: return {};
  }
}

}  // namespace

Screen MainMenu(Catalogue& c) {
  Console& con = c.console;
  con.Printer().EndJob();  // whatever the feature printed is one job
  for (;;) {
    DrawMainMenu(con);
    for (;;) {
      std::string key = con.ReadKey();
      if (key.empty()) continue;
      if (key.size() == 1) {
        con.Beep();
        break;  // a character key: the menu is drawn again
      }
      bool extended = key.size() == 2 && key[0] == '\0';
      if (Screen next = Dispatch(extended ? static_cast<unsigned char>(key[1]) : -1); next.run) return next;
      con.Beep();
    }
  }
}

void SaveAndClose(Catalogue& c) {
  if (c.files.recordFileOpen()) c.files.CloseRecordFile();
  if (c.dataFilesLoaded) c.files.SaveSettingsAndPointers();
}

Screen SaveAndExit(Catalogue& c) {
  SaveAndClose(c);
  c.console.ClearScreen();
  c.exitCode = 0;
  return {};
}

Screen CompressAndExit(Catalogue& c) {
  if (c.dataFilesLoaded && c.files.recordFileOpen()) CompressRecordFile(c);
  return SaveAndExit(c);
}

}  // namespace korv
