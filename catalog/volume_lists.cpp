// The volume-name lists (F8): every disk number up to the last one with its
// volume name and free bytes, in disk-number or alphabetical order, on the
// screen or on the printer and the screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

namespace {

enum class ListKind { NumericScreen = 1, NumericPrinter, AlphaScreen, AlphaPrinter };

bool Alphabetical(ListKind k) { return k == ListKind::AlphaScreen || k == ListKind::AlphaPrinter; }
bool Printed(ListKind k) { return k == ListKind::NumericPrinter || k == ListKind::AlphaPrinter; }

int LastDisk(const Catalogue& c) { return std::clamp(c.files.settings.lastDiskNumber, 0, kMaxDiskNumber); }

// Builds entries 1..last of the volume table afresh from the record file.
void BuildVolumeTable(Catalogue& c) {
  auto& table = c.volumeTable;
  for (int d = 1; d <= kMaxDiskNumber; ++d) table[d].clear();
  int last = LastDisk(c);
  for (int d = 1; d <= last; ++d) {
    int first = c.files.pointers.firstRecord(d);
    if (first == 0) table[d] = DiskNumberText(d) + "*** NOT ON FILE ***      0       0   ";
    else table[d].assign(c.files.RecordView(first));
  }
}

// The selection sort on the upper-cased volume names (positions 4 to 23): at
// each position the first smallest key of the rest is exchanged into place.
// A tournament tree finds that key in log n steps, so the order - ties
// included - is exactly the selection sort's.
void SortVolumeTable(Catalogue& c) {
  int n = LastDisk(c);
  if (n < 2) return;
  // Keys of a fixed 20 characters (blank-padded, a to z upper-cased), held
  // as three numbers whose order is that of the bytes as unsigned codes, so a
  // comparison is at most three compares of numbers.
  struct Key {
    std::uint64_t high = 0, middle = 0;
    std::uint32_t low = 0;
    bool operator<(const Key& other) const {
      if (high != other.high) return high < other.high;
      if (middle != other.middle) return middle < other.middle;
      return low < other.low;
    }
  };
  std::vector<Key> key(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const std::string& entry = c.volumeTable[i];
    Key& k = key[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < 20; ++j) {
      const char ch = j + 3 < entry.size() ? entry[j + 3] : ' ';
      const auto code = static_cast<unsigned char>(UpperCaseLetter(ch));
      if (j < 8) k.high = k.high << 8 | code;
      else if (j < 16) k.middle = k.middle << 8 | code;
      else k.low = k.low << 8 | code;
    }
  }
  int size = 1;
  while (size < n) size *= 2;
  // tree[node] = the position of the smallest key below it (leftmost on ties); 0 = none.
  std::vector<int> tree(2 * static_cast<std::size_t>(size), 0);
  auto better = [&](int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return key[b] < key[a] ? b : a;  // a lies left of b: a wins ties
  };
  auto update = [&](int position, bool present) {
    int node = size + position - 1;
    tree[node] = present ? position : 0;
    for (node /= 2; node >= 1; node /= 2) tree[node] = better(tree[2 * node], tree[2 * node + 1]);
  };
  for (int i = 1; i <= n; ++i) tree[size + i - 1] = i;
  for (int node = size - 1; node >= 1; --node) tree[node] = better(tree[2 * node], tree[2 * node + 1]);
  for (int i = 1; i <= n; ++i) {
    int m = tree[1];
    if (m > i) {
      std::swap(c.volumeTable[i], c.volumeTable[m]);
      std::swap(key[i], key[m]);
      update(m, true);
    }
    update(i, false);
  }
}

void DrawListHeading(Catalogue& c, ListKind kind) {
  Console& con = c.console;
  con.Locate(1, 10, 0);
  con.PrintText(Alphabetical(kind) ? "LIST VOLUME NAMES IN ALPHABETICAL ORDER" : "LIST VOLUME NAMES BY DISK NUMBER", true);
  con.PrintText(kSingleRule, true);
  con.PrintText("DISK #   VOLUME                   FREEBYTES", true);
  con.PrintText(kSingleRule, true);
}

void PrintListHeading(Catalogue& c, ListKind kind) {
  PrinterChannel& lpt = c.console.Printer();
  lpt.Tab(10);
  lpt.PrintText(Alphabetical(kind) ? "KORVANE ALPHABETICAL LIST OF VOLUME NAMES" : "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER", true);
  lpt.PrintText("", true);
  lpt.PrintText("DISK #   VOLUME             FREEBYTES", true);
  lpt.PrintText(std::string(40, '_'), true);
}

Screen ShowVolumeList(Catalogue& c, ListKind kind) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(12, 20, 0);
  con.PrintText("WAIT---PROCESSING YOUR REQUEST", true);
  BuildVolumeTable(c);
  if (Alphabetical(kind)) SortVolumeTable(c);

  int last = LastDisk(c);
  con.ClearScreen();
  int printed = 0;
  if (Printed(kind)) {
    PrintListHeading(c, kind);
    printed = 4;
  }
  int row = 5;
  // Rows 1 to 4 are drawn once per screen page: drawing them again for
  // every entry, as the list's steps read, shows exactly the same screen.
  bool headingShown = false;
  for (int p = 1;;) {
    if (!headingShown) DrawListHeading(c, kind);
    headingShown = true;
    const std::string& entry = c.volumeTable[p];
    long n = ValueOfText(Mid(entry, 1, 3));
    if (n != 0) {
      std::string volume = Fit(Mid(entry, 4, 20), 20);
      long freeBytes = ValueOfText(Mid(entry, 24, 6));
      con.Locate(row, 4, 0);
      con.PrintUsing(n, "###");
      con.Locate(row, 10, 0);
      con.PrintText(volume, false);
      con.Locate(row, 35, 0);
      con.PrintUsing(freeBytes, "######");
      if (Printed(kind)) {
        PrinterChannel& lpt = c.console.Printer();
        lpt.PrintUsing(n, "######");
        lpt.PrintText("   " + volume, false);
        lpt.PrintUsing(freeBytes, "#######");
        lpt.PrintText("", true);
        ++printed;
      }
      ++row;
    }
    ++p;
    if (Printed(kind)) {
      if (printed > 60) {
        con.Printer().PrintText("\f", true);
        printed = 0;
      }
      if (p > last) {
        con.Printer().PrintText("\f", true);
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
