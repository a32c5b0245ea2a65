// Disk labels (F6): one label per disk of a range, in the 5.25-inch layout
// (five names a row on 12, 24 or 36 lines) or the 3.5-inch layout (three
// names a row on 16 lines), with each printer's set-up codes.
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "store/catalogue_layout.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"
#include "index/disk_block.h"

namespace korv {

namespace {

constexpr int kSlots = 120;

struct LabelTexts {
  std::string disk;     // 3
  std::string volume;   // 20
  std::string free;     // "Free:" + 6
  std::string comment;  // 64, fill characters as blanks
  std::string date;     // DDMONYY
  std::vector<std::string> slots;  // 1..120, 8 blanks when unfilled
  int names = 0;
};

std::string SetUpCodes(PrinterKind printer) {
  if (printer == PrinterKind::Diablo) return "\x1b" "E10" "\x1b" "L06";
  if (printer == PrinterKind::Mx80) return "\x0f\x1b" "0";
  return "";
}

LabelTexts BuildTexts(Catalogue& c, const RecordBuffer& block, int entries, PrinterKind printer) {
  bool mx80 = printer == PrinterKind::Mx80;
  LabelTexts t;
  const std::string& header = block[1];
  t.disk = Mid(header, 1, 3);
  t.volume = Mid(header, 4, 20);
  t.free = "Free:" + Mid(header, 24, 6);
  t.comment = CommentAsPrinted(block[2] + block[3]);
  t.date = c.console.MakeDateText();
  t.slots.assign(kSlots + 1, std::string(8, ' '));
  for (int k = 4; k <= entries && t.names < kSlots; ++k) {
    const std::string& e = block[k];
    if (e.empty() || AllBlanks(Mid(e, 4, 8))) continue;
    t.slots[++t.names] = mx80 ? Mid(e, 4, 8) + "." + Mid(e, 13, 3) : Mid(e, 4, 8);
  }
  return t;
}

void PrintLabel525(PrinterChannel& lpt, const LabelTexts& t, bool mx80) {
  if (mx80) lpt.PrintText(t.volume + std::string(11, ' ') + t.date + "  " + t.free + " #" + t.disk, true);
  else lpt.PrintText(t.volume + " " + t.date + " " + t.free + " #" + t.disk, true);
  lpt.PrintText(mx80 ? t.comment : Mid(t.comment, 1, 38), true);
  int rows = t.names / 5;
  rows = rows <= 9 ? 9 : rows <= 20 ? 20 : 30;
  for (int r = 1; r <= rows; ++r) {
    int k = 5 * r - 4;
    if (k <= kSlots) {
      std::string line = t.slots[k];
      for (int s = k + 1; s <= k + 4; ++s) line += " " + t.slots[s];
      lpt.PrintText(line, true);
      if (k == kSlots - 4) lpt.PrintText("", true);
    } else {
      lpt.PrintText("", true);
    }
    if (r == 9 || r == 20 || r == 30) lpt.PrintText("", true);
  }
}

void PrintLabel35(PrinterChannel& lpt, const LabelTexts& t, PrinterKind printer) {
  bool mx80 = printer == PrinterKind::Mx80;
  if (mx80) {
    lpt.PrintText(t.volume + " " + t.free + " #" + t.disk, true);
    lpt.PrintText(t.date + " " + Mid(t.comment, 1, 34), true);
    lpt.PrintText(Mid(t.comment, 35, 30), true);
  } else {
    lpt.PrintText(t.volume + "  #" + t.disk, true);
    lpt.PrintText(Mid(t.comment, 1, 32), true);
    lpt.PrintText(Mid(t.comment, 33, 21) + t.free, true);
  }
  std::string gap = printer == PrinterKind::Any ? " " : "   ";
  for (int r = 1; r <= 12; ++r) {
    std::string line = t.slots[3 * r - 2] + gap + t.slots[3 * r - 1] + gap + t.slots[3 * r];
    if (r == 12 && t.names > 36) line += "+";
    lpt.PrintText(line, true);
  }
  lpt.PrintText("", true);
}

}  // namespace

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
  con.InputText("");

  PrinterChannel& lpt = con.Printer();
  RecordBuffer& block = c.buffer;
  const PrinterKind printer = ParsePrinterKind(s.printerCode);
  std::string codes = SetUpCodes(printer);
  int disk = firstDisk;
  do {
    if (!codes.empty()) lpt.PrintText(codes, false);
    int first = c.files.pointers.firstRecord(disk);
    int last = c.files.pointers.lastRecord(disk);
    if (first != 0 && last != 0) {
      int entries = LoadDiskBlock(c.files, first, last, block);
      if (entries > 0) {
        LabelTexts t = BuildTexts(c, block, entries, printer);
        if (s.driveSize == "3.5") PrintLabel35(lpt, t, printer);
        else PrintLabel525(lpt, t, printer == PrinterKind::Mx80);
      }
    }
    ++disk;
  } while (disk <= lastDisk);
  return {MainMenu};
}

}  // namespace korv
