// The main menu, to which every feature returns, and the two exits.
#include <string>
#include <string_view>

#include "catalog/catalogue.h"
#include "catalog/read_only.h"
#include "store/catalogue_layout.h"
#include "index/catalogue_writers.h"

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
  con.PrintText(kSingleRule, true);
  con.Locate(19, 20);
  con.PrintText("PRESS FUNCTION KEY FOR SELECTION", false);
  con.Locate(19, 15, 1, 1, 13);
}

}  // namespace

Screen::Fn MenuChoice(std::string_view reading) {
  static const Screen::Fn kByFunctionKey[10] = {
      ShowDirectory,       // F1
      AddDiskDialogue,     // F2
      ReviewIndex,         // F3
      SearchMenu,          // F4
      DeleteDiskDialogue,  // F5
      PrintDiskLabels,     // F6
      PrintFilesByDisk,    // F7
      VolumeListMenu,      // F8
      StatusScreen,        // F9
      SaveAndExit,         // F10
  };
  for (int n = 1; n <= 10; ++n)
    if (reading == keys::F(n)) return kByFunctionKey[n - 1];
  if (reading == keys::kAltF10) return CompressAndExit;
  return nullptr;
}

Screen MainMenu(Catalogue& c) {
  Console& con = c.console;
  // Whatever the feature printed is one job. A job end the user gives up
  // with A leaves the job undone and the menu comes up: the abort must not
  // lead back into the same failing end.
  try {
    con.Printer().EndJob();
  } catch (const AbandonToMenu&) {
  }
  for (;;) {
    DrawMainMenu(con);
    for (;;) {
      std::string key = con.WaitKey();
      if (key.size() == 1) {
        con.Beep();
        break;  // a character key: the menu is drawn again
      }
      if (Screen::Fn next = MenuChoice(key)) {
        if (WriterRefused(c, next)) break;  // a read-only catalogue: the menu again
        return {next};
      }
      con.Beep();  // another extended key: the menu stays as it is
    }
  }
}

// The settings and the pointers are written as one update, so a crash in
// between cannot leave the one file new and the other old.
void SaveAndClose(Catalogue& c) {
  // An update still open here was never finished by its feature (the end
  // was requested in the middle): none of its writes may land.
  if (c.files.updating()) c.files.AbandonUpdate();
  if (c.files.recordFileOpen()) c.files.CloseRecordFile();
  if (!c.dataFilesLoaded || c.files.readOnly()) return;
  SaveCatalogue(c.files);
}

Screen SaveAndExit(Catalogue& c) {
  if (ExitWithoutSaving(c)) {
    // The notice stays on the screen after the end.
    SaveAndClose(c);
    c.exitCode = 0;
    return {};
  }
  SaveAndClose(c);
  c.console.ClearScreen();
  c.exitCode = 0;
  return {};
}

Screen CompressAndExit(Catalogue& c) {
  if (c.dataFilesLoaded && !c.files.readOnly() && c.files.recordFileOpen()) CompressRecordFile(c);
  return SaveAndExit(c);
}

}  // namespace korv
