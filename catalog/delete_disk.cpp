// Deleting a disk (F5): its block becomes blank records, which stay in place
// until the record file is compressed, and its pointers become 0. The blank
// records, the settings and the pointer file are written in one update, so
// the delete is on disk at once and whole: a delete kept only in memory
// until the exit would be lost by a crash, and one that had reached the
// record file but not the pointer file would leave pointers to blanks.
#include "catalog/catalogue.h"
#include "catalog/disk_block.h"

namespace korv {

namespace {

void DrawDeleteScreen(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("DELETE DISK FROM INVENTORY", true);
  con.PrintText(std::string(79, '\xCD'), true);
  con.Locate(12, 20, 0);
  con.PrintText("Input disk number to be deleted", true);
  con.Locate(14, 20, 0);
  con.PrintText("(Input zero to exit without deleting)", true);
  con.Locate(12, 53, 1);
}

}  // namespace

Screen DeleteDiskDialogue(Catalogue& c) {
  Console& con = c.console;
  SettingsRecord& settings = c.files.settings;
  DiskPointerTable& pointers = c.files.pointers;
  for (;;) {
    DrawDeleteScreen(con);
    int n = con.InputInteger("");
    if (n == 0) return {MainMenu};
    // Lowered before the look-up, so also when the disk turns out absent.
    const int lastDiskBefore = settings.lastDiskNumber;
    if (n == settings.lastDiskNumber) --settings.lastDiskNumber;
    // The table answers 0 for numbers outside 0..1000: not in the index.
    int first = pointers.firstRecord(n);
    if (first == 0) {
      con.Locate(12, 20, 1);
      con.PrintText("Disk not found!  Already deleted?     ", false);
      con.WaitSeconds(3);
      continue;
    }
    int last = pointers.lastRecord(n);
    CatalogFiles& files = c.files;
    bool committing = false;
    try {
      files.BeginUpdate();
      // Only records that surely are the disk's are blanked (a damaged
      // pointer may name other disks' records); the disk leaves the index
      // all the same.
      int trustedLast = TrustedBlockEnd(c, n);
      if (trustedLast != 0) files.BlankRecordRange(first, trustedLast);
      pointers.Set(n, 0, 0);
      files.SaveSettingsAndPointers();
      // Once its journal is written the delete counts as made; abandoned
      // half-way, the next file step finishes it.
      committing = true;
      files.CommitUpdate();
    } catch (...) {
      // Abandoned through the error trap before the journal was written: the
      // disk stays, and so does the last disk number that keeps it in the
      // pointer file.
      bool made = committing && !files.updating();
      if (files.updating()) files.AbandonUpdate();
      if (!made) {
        pointers.Set(n, first, last);
        settings.lastDiskNumber = lastDiskBefore;
      }
      throw;
    }
    return {MainMenu};
  }
}

}  // namespace korv
