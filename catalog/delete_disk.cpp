// Deleting a disk (F5): its block becomes blank records, which stay in place
// until the record file is compressed, and its pointers become 0. The blank
// records, the settings and the pointer file are written in one update, so
// the delete is on disk at once and whole: a delete kept only in memory
// until the exit would be lost by a crash, and one that had reached the
// record file but not the pointer file would leave pointers to blanks.
#include "catalog/catalogue.h"
#include "store/catalogue_layout.h"
#include "index/catalogue_writers.h"

namespace korv {

namespace {

void DrawDeleteScreen(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("DELETE DISK FROM INVENTORY", true);
  con.PrintText(kDoubleRule, true);
  con.Locate(12, 20, 0);
  con.PrintText("Input disk number to be deleted", true);
  con.Locate(14, 20, 0);
  con.PrintText("(Input zero to exit without deleting)", true);
  con.Locate(12, 53, 1);
}

}  // namespace

Screen DeleteDiskDialogue(Catalogue& c) {
  Console& con = c.console;
  for (;;) {
    DrawDeleteScreen(con);
    int n = con.InputInteger("");
    if (n == 0) return {MainMenu};
    // The table answers 0 for numbers outside 0..1000: not in the index.
    if (!DeleteDisk(c.files, n)) {
      con.Locate(12, 20, 1);
      con.PrintText("Disk not found!  Already deleted?     ", false);
      con.WaitSeconds(3);
      continue;
    }
    return {MainMenu};
  }
}

}  // namespace korv
