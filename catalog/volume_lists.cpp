// The volume-name lists (F8): every disk number up to the last one with its
// volume name and free bytes, in disk-number or alphabetical order, on the
// screen or on the printer and the screen.
#include <optional>
#include <string>

#include "catalog/catalogue.h"
#include "catalog/channel_output.h"
#include "store/catalogue_layout.h"
#include "index/printouts.h"
#include "index/volume_table.h"

namespace korv {

namespace {

enum class ListKind { NumericScreen = 1, NumericPrinter, AlphaScreen, AlphaPrinter };

bool Alphabetical(ListKind k) { return k == ListKind::AlphaScreen || k == ListKind::AlphaPrinter; }
bool Printed(ListKind k) { return k == ListKind::NumericPrinter || k == ListKind::AlphaPrinter; }

int LastDisk(const Catalogue& c) { return VolumeListLastDisk(c.files.settings); }

// Builds entries 1..last of the volume table afresh from the record file.
void BuildVolumeTable(Catalogue& c) {
  c.volumeTable = korv::BuildVolumeTable(LastDisk(c), c.files.pointers, [&c](int n) { return c.files.RecordView(n); });
}

void DrawListHeading(Catalogue& c, ListKind kind) {
  Console& con = c.console;
  con.Locate(1, 10, 0);
  con.PrintText(Alphabetical(kind) ? "LIST VOLUME NAMES IN ALPHABETICAL ORDER" : "LIST VOLUME NAMES BY DISK NUMBER", true);
  con.PrintText(kSingleRule, true);
  con.PrintText("DISK #   VOLUME                   FREEBYTES", true);
  con.PrintText(kSingleRule, true);
}

Screen ShowVolumeList(Catalogue& c, ListKind kind) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(12, 20, 0);
  con.PrintText("WAIT---PROCESSING YOUR REQUEST", true);
  BuildVolumeTable(c);
  if (Alphabetical(kind)) SortVolumeTable(c.volumeTable, LastDisk(c));

  int last = LastDisk(c);
  con.ClearScreen();
  ChannelOutput lpt(con.Printer());
  std::optional<VolumeListPrintout> printout;
  if (Printed(kind)) printout.emplace(lpt, Alphabetical(kind));
  int row = 5;
  // Rows 1 to 4 are drawn once per screen page: drawing them again for
  // every entry, as the list's steps read, shows exactly the same screen.
  bool headingShown = false;
  for (int p = 1;;) {
    if (!headingShown) DrawListHeading(c, kind);
    headingShown = true;
    const VolumeEntry entry = ReadVolumeEntry(c.volumeTable[static_cast<std::size_t>(p)]);
    if (entry.number != 0) {
      con.Locate(row, 4, 0);
      con.PrintUsing(entry.number, "###");
      con.Locate(row, 10, 0);
      con.PrintText(entry.volume, false);
      con.Locate(row, 35, 0);
      con.PrintUsing(entry.freeBytes, "######");
      if (printout) printout->Line(entry.number, entry.volume, entry.freeBytes);
      ++row;
    }
    ++p;
    if (printout) {
      if (p > last) {
        printout->End();
        return {VolumeListMenu};
      }
      if (row > 23) {
        con.ClearScreen();
        headingShown = false;
        row = 5;
      }
    } else if (row > 23 || p > last) {
      con.Locate(24, 10, 1);
      con.PrintText("Press any key to continue. ", false);
      con.WaitKey();
      if (p > last) return {VolumeListMenu};
      con.ClearScreen();
      headingShown = false;
      row = 5;
    }
  }
}

}  // namespace

Screen VolumeListMenu(Catalogue& c) {
  Console& con = c.console;
  con.Printer().EndJob();  // each list is one print job
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("LIST BY DISK VOLUME", true);
  con.PrintText(kDoubleRule, true);
  const char* const lines[] = {
      "F1: LIST VOLUMES TO SCREEN IN NUMERICAL ORDER",    "F2: LIST VOLUMES TO PRINTER IN NUMERICAL ORDER",
      "F3: LIST VOLUMES TO SCREEN IN ALPHABETICAL ORDER", "F4: LIST VOLUMES TO PRINTER IN ALPHABETICAL ORDER",
      "F5: RETURN TO MAIN MENU",
  };
  for (int i = 0; i < 5; ++i) {
    con.Locate(10 + i, 20, 0);
    con.PrintText(lines[i], true);
  }
  con.Locate(15, 20, 0);
  con.PrintText(std::string(49, '\xC4'), true);
  con.Locate(16, 20, 0);
  con.PrintText("    PRESS FUNCTION KEY TO SELECT", true);
  con.Locate(16, 20, 1, 1, 13);
  for (;;) {
    std::string key = con.WaitKey();
    for (int n = 1; n <= 4; ++n)
      if (key == keys::F(n)) return ShowVolumeList(c, static_cast<ListKind>(n));
    if (key == keys::F(5)) return {MainMenu};
    con.Beep();
  }
}

}  // namespace korv
