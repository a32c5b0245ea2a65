// The search (F4): the sub-menu, the entry screen, the scan of every disk's
// block in disk-number order, the matching rules, and the paging of the
// results on the screen (19 lines) or the printer (62 lines).
#include "catalog/search.h"

#include <algorithm>
#include <array>

#include "catalog/catalogue.h"

namespace korv {

namespace {

const std::string kRule205(79, '\xCD');
const std::string kBlankRow(79, ' ');
const std::string kUnwrittenDescription(17, static_cast<char>(kShade));

// Positions `first` to first + count - 1 (from 1) of a record; fewer where the
// record is shorter.
std::string_view Positions(std::string_view record, std::size_t first, std::size_t count) {
  if (first < 1 || first > record.size()) return {};
  return record.substr(first - 1, count);
}

// Only the letters a to z are upper-cased; a table makes it one load.
constexpr std::array<char, 256> kUpper = [] {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return table;
}();

char Upper(char ch) { return kUpper[static_cast<unsigned char>(ch)]; }

// Copies `text` upper-cased to `out`, which has room for it; returns the end.
char* UpperInto(std::string_view text, char* out) {
  for (char ch : text) *out++ = Upper(ch);
  return out;
}

// Whether a keyword (already upper case) occurs in a text upper-cased; an
// empty keyword occurs everywhere. Compared in place, without a copy; the
// keyword's shift table (Horspool) is made once for a whole scan, so most
// texts are passed over in a few steps.
class KeywordFinder {
 public:
  explicit KeywordFinder(std::string_view upper) : key_(upper) {
    shift_.fill(key_.size());
    for (std::size_t j = 0; j + 1 < key_.size(); ++j) shift_[static_cast<unsigned char>(key_[j])] = key_.size() - 1 - j;
  }
  bool In(std::string_view text) const {
    const std::size_t m = key_.size();
    if (m == 0) return true;
    if (m > text.size()) return false;
    for (std::size_t i = 0; i + m <= text.size();) {
      char last = Upper(text[i + m - 1]);
      if (last == key_[m - 1]) {
        std::size_t j = 0;
        while (j + 1 < m && Upper(text[i + j]) == key_[j]) ++j;
        if (j + 1 == m) return true;
      }
      i += shift_[static_cast<unsigned char>(last)];
    }
    return false;
  }

 private:
  std::string key_;
  std::array<std::size_t, 256> shift_{};
};

bool IsKeywordKind(SearchKind kind) {
  return kind == SearchKind::VolumeComment || kind == SearchKind::DescriptionKeyword;
}

bool IsNameKind(SearchKind kind) { return kind == SearchKind::FileName || kind == SearchKind::FileNamePrinted; }

}  // namespace

int SearchFieldWidth(SearchKind kind) {
  if (IsKeywordKind(kind)) return 17;
  return IsNameKind(kind) ? 8 : 3;
}

bool SearchPrints(SearchKind kind) {
  return kind == SearchKind::FileNamePrinted || kind == SearchKind::ExtensionPrinted;
}

SearchText PrepareSearchText(SearchKind kind, std::string_view entry) {
  SearchText search;
  std::string& s = search.text;
  s.assign(entry);                        // 1. the entry as typed
  bool keyword = IsKeywordKind(kind);
  if (keyword) s += '*';                  // 2. keywords always match anywhere
  search.wildcard = !s.empty() && s.back() == '*';  // 3.
  std::size_t width = static_cast<std::size_t>(SearchFieldWidth(kind));
  if (!keyword && s.size() > width) s.resize(width);  // 4. the asterisk counts
  for (char& ch : s) ch = Upper(ch);                  // 5.
  if (search.wildcard) {
    s.pop_back();  // 6. the asterisk, or whatever step 4 left last
  } else {
    std::size_t padTo = IsNameKind(kind) ? 8 : 3;  // 7.
    if (s.size() < padTo) s.resize(padTo, ' ');
  }
  return search;
}

bool EndsDiskScan(std::string_view record) {
  if (record.size() >= 11) return record.substr(3, 8) == std::string_view("        ");
  std::string_view name = Positions(record, 4, 8);
  return std::all_of(name.begin(), name.end(), [](char ch) { return ch == ' '; });
}

bool IsFileRecord(std::string_view record) { return record.size() >= 12 && record[11] == '.'; }

namespace {

// The three file rules, each on a file record.
bool NameMatches(const SearchText& search, std::string_view record) {
  const std::string& s = search.text;
  std::string_view name = Positions(record, 4, 8);
  if (!search.wildcard) {
    if (name.size() != s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (name[i] != s[i]) return false;
    return true;
  }
  if (name.size() < s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (Upper(name[i]) != s[i]) return false;
  return true;
}

bool ExtensionMatches(const SearchText& search, std::string_view record) {
  std::string_view extension = Positions(record, 13, 3);
  const std::string& s = search.text;
  if (extension.size() != s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (extension[i] != s[i]) return false;
  return true;
}

bool DescriptionMatches(const SearchText& search, std::string_view record) {
  return KeywordFinder(search.text).In(Positions(record, 16, 17));
}

}  // namespace

bool MatchesFileRecord(SearchKind kind, const SearchText& search, std::string_view record) {
  if (!IsFileRecord(record)) return false;
  switch (kind) {
    case SearchKind::FileName:
    case SearchKind::FileNamePrinted:
      return NameMatches(search, record);
    case SearchKind::Extension:
    case SearchKind::ExtensionPrinted:
      return ExtensionMatches(search, record);
    case SearchKind::DescriptionKeyword:
      return DescriptionMatches(search, record);
    case SearchKind::VolumeComment:
      break;
  }
  return false;
}

bool MatchesDisk(const SearchText& search, std::string_view header, std::string_view comment1,
                 std::string_view comment2) {
  // The volume name and the comment are searched as one text, so a keyword
  // may straddle the end of the name and the start of the comment.
  std::array<char, 20 + 32 + 32> text;
  char* end = UpperInto(Positions(header, 4, 20), text.data());
  end = UpperInto(comment1.substr(0, 32), end);
  end = UpperInto(comment2.substr(0, 32), end);
  return std::string_view(text.data(), static_cast<std::size_t>(end - text.data())).find(search.text) !=
         std::string_view::npos;
}

std::string ScreenFileLine(std::string_view record) {
  std::string line = "   ";
  line.reserve(40);
  line.append(Positions(record, 1, 3)).append("  ").append(Positions(record, 4, 12)).append("   ");
  line.append(Positions(record, 16, 17));
  return line;
}

std::string PrinterFileLine(std::string_view record) {
  std::string line(Positions(record, 1, 3));
  line.reserve(37);
  line.append("  ").append(Positions(record, 4, 12)).append("   ");
  std::string_view description = Positions(record, 16, 17);
  if (description != kUnwrittenDescription) line.append(description);
  return line;
}

std::string ScreenVolumeLine(std::string_view header) {
  std::string line = "   ";
  line.append(Positions(header, 1, 3)).append("  ").append(Positions(header, 4, 20));
  return line;
}

std::string ScreenCommentLine(std::string_view comment1, std::string_view comment2) {
  std::string line(8, ' ');
  line.append(comment1.substr(0, 32)).append(comment2.substr(0, 32));
  return line;
}

// ---------------------------------------------------------------------------
// The screens

namespace {

void DrawTitleBlock(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(22);
  con.PrintText("SEARCH FOR VOLUME/COMMENT/FILE/KEYWORD", true);
  con.PrintText(kRule205, true);
}

bool IsMenuKey(const std::string& key) { return key == "M" || key == "m"; }

// The function key 1..7 of the sub-menu; 0 for any other reading.
int FunctionKey(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return 0;
  int scan = static_cast<unsigned char>(key[1]);
  return scan >= 59 && scan <= 65 ? scan - 58 : 0;
}

// Reads the entry over its field and prepares the search text; for a printed
// search also asks whether the printer is ready.
SearchText EntryScreen(Catalogue& c, SearchKind kind) {
  Console& con = c.console;
  DrawTitleBlock(con);
  con.Locate(12, 20, 0);
  if (IsKeywordKind(kind)) con.PrintText("INPUT THE KEYWORD TO LOCATE", true);
  else if (IsNameKind(kind)) con.PrintText("INPUT THE FILE NAME TO LOCATE", true);
  else con.PrintText("INPUT THE EXTENSION TO LOCATE", true);
  int width = SearchFieldWidth(kind);
  con.Locate(14, 30, 1);
  con.PrintText(std::string(static_cast<std::size_t>(width), static_cast<char>(kShade)), true);
  con.Locate(14, 30, 1);
  std::string entry = con.InputLine("");
  DrawTitleBlock(con);
  if (SearchPrints(kind)) {
    con.Locate(12, 20, 0);
    con.PrintText("PRINTER READY?  PRESS <ENTER> WHEN READY", false);
    con.InputText("");  // what is typed is ignored
  }
  return PrepareSearchText(kind, entry);
}

// One search from the headings to the end prompt.
class SearchRun {
 public:
  SearchRun(Catalogue& c, SearchKind kind, SearchText search)
      : c_(c), con_(c.console), kind_(kind), search_(std::move(search)) {}

  Screen Run() {
    DrawHeadings();
    int lastDisk = std::min(c_.files.settings.lastDiskNumber, kMaxDiskNumber);
    c_.buffer.Clear();
    for (int d = 1; d <= lastDisk; ++d) {
      if (!ScanDisk(d)) return {SearchMenu};
    }
    return EndPrompt();
  }

 private:
  void DrawHeadings() {
    if (SearchPrints(kind_)) {
      PrintHeadings();
      return;
    }
    if (kind_ == SearchKind::VolumeComment) {
      con_.Locate(3, 1, 0);
      con_.PrintText(kBlankRow, false);
      con_.Locate(3, 1, 0);
      con_.PrintText("DISK #  VOLUME", true);
      con_.PrintText("        COMMENT", true);
      con_.PrintText(kRule205, true);
      lines_ = 3;
      return;
    }
    con_.Locate(4, 1, 0);
    con_.PrintText("DISK #  NAME    .EXT   DESCRIPTION", true);
    con_.PrintText("------  --------.---   -----------------", true);
    lines_ = 4;
  }

  void PrintHeadings() {
    PrinterChannel& lpt = con_.Printer();
    if (c_.files.settings.printerCode == "MX-80") lpt.PrintText("\x1b@", true);  // printer reset
    for (int i = 0; i < 3; ++i) lpt.PrintText("", true);
    lpt.Tab(5);
    lpt.PrintText("KORVANE SOFTWARE INDEX BY FILE NAME OR EXTENSION   " + con_.MakeDateText(), true);
    lpt.PrintText(std::string(79, '='), true);
    lpt.Tab(8);
    lpt.PrintText("DISK #  NAME    .EXT   DESCRIPTION", true);
    lpt.Tab(8);
    lpt.PrintText("------  --------.---   -----------------", true);
    lines_ = 7;
  }

  // Scans the block of disk d record by record, up to the first record with
  // a blank name field. A block longer than the buffer (only a damaged
  // pointer file gives one) is scanned as far as the buffer holds, as every
  // reader of a block does. False when the user pressed M at a page prompt.
  bool ScanDisk(int d) {
    const DiskPointerTable& pointers = c_.files.pointers;
    int first = pointers.firstRecord(d);
    int last = pointers.lastRecord(d);
    if (first == 0 || last == 0) return true;
    if (first < 1) return true;  // a damaged pointer: no such record
    last = std::min(last, first + kBufferEntries - 1);
    return kind_ == SearchKind::VolumeComment ? ScanVolume(first, last) : ScanFiles(first, last);
  }

  // F1: the disk's first three records go to entries 1 to 3 of the disk
  // copy; the disk is examined once, when its third record has been read.
  bool ScanVolume(int first, int last) {
    RecordBuffer& copy = c_.buffer;
    for (int entry = 1, r = first; r <= last && entry <= 3; ++entry, ++r) {
      copy[entry].assign(c_.files.RecordView(r));
      if (EndsDiskScan(copy[entry])) return true;
    }
    if (last - first < 2 || !MatchesDisk(search_, copy[1], copy[2], copy[3])) return true;
    con_.PrintText(ScreenVolumeLine(copy[1]), true);
    con_.PrintText(ScreenCommentLine(copy[2], copy[3]), true);
    lines_ += 2;
    return PageOnScreen();
  }

  // F2 to F6: every record is examined as it is read, by the rule of the
  // kind chosen once for the whole scan. The records are looked at where the
  // catalogue files hold them, without a copy.
  bool ScanFiles(int first, int last) {
    switch (kind_) {
      case SearchKind::FileName:
      case SearchKind::FileNamePrinted:
        return ScanFilesWith(first, last, NameMatches);
      case SearchKind::Extension:
      case SearchKind::ExtensionPrinted:
        return ScanFilesWith(first, last, ExtensionMatches);
      default: {
        KeywordFinder finder(search_.text);
        return ScanFilesWith(first, last, [&finder](const SearchText&, std::string_view record) {
          return finder.In(Positions(record, 16, 17));
        });
      }
    }
  }

  template <class Rule>
  bool ScanFilesWith(int first, int last, Rule rule) {
    for (int r = first; r <= last; ++r) {
      std::string_view record = c_.files.RecordView(r);
      if (EndsDiskScan(record)) return true;
      if (!IsFileRecord(record) || !rule(search_, record)) continue;
      if (!ShowMatch(record)) return false;
    }
    return true;
  }

  // Writes the result line of a matching file record and pages. False on M
  // at a screen page prompt.
  bool ShowMatch(std::string_view record) {
    ++lines_;
    if (SearchPrints(kind_)) {
      PrinterChannel& lpt = con_.Printer();
      lpt.Tab(11);
      lpt.PrintText(PrinterFileLine(record), true);
      PageOnPrinter();
      return true;
    }
    con_.PrintText(ScreenFileLine(record), true);
    return PageOnScreen();
  }

  // After a match on the screen: at 19 lines, the page prompt. False on M.
  bool PageOnScreen() {
    if (lines_ < 19) return true;
    con_.Locate(23, 10, 1);
    con_.PrintText("PRESS ANY KEY TO CONTINUE LISTING, `M' FOR MENU", false);
    if (IsMenuKey(con_.WaitKey())) return false;
    lines_ = 4;
    for (int row = 6; row <= 23; ++row) {
      con_.Locate(row, 1, 0);
      con_.PrintText(kBlankRow, false);
    }
    con_.Locate(6, 1, 0);
    return true;
  }

  // After a match on the printer: at 62 lines, a new page with the
  // continuation headings.
  void PageOnPrinter() {
    if (lines_ < 62) return;
    PrinterChannel& lpt = con_.Printer();
    lpt.PrintText("\f", true);
    for (int i = 0; i < 3; ++i) lpt.PrintText("", true);
    lpt.Tab(8);
    lpt.PrintText("DISK #  NAME    .EXT    DESCRIPTION", true);
    lpt.Tab(8);
    lpt.PrintText("------  --------.---    -----------------", true);
    lines_ = 6;
  }

  Screen EndPrompt() {
    if (SearchPrints(kind_)) con_.Printer().PrintText("\f", true);
    con_.Locate(23, 10, 0);
    con_.PrintText("FOUND FILES SHOWN, PRESS (M) MENU OR (+) KEY FOR ANOTHER", true);
    for (;;) {
      std::string key = con_.WaitKey();
      if (IsMenuKey(key)) return {MainMenu};
      if (key == "+") return {SearchMenu};
      con_.Beep();
    }
  }

  Catalogue& c_;
  Console& con_;
  SearchKind kind_;
  SearchText search_;
  int lines_ = 0;  // the line counter of the page
};

}  // namespace

Screen SearchMenu(Catalogue& c) {
  Console& con = c.console;
  DrawTitleBlock(con);
  const char* const rows[] = {
      "F1 = SEARCH VOLUME OR COMMENT FOR KEYWORD [#] - TO SCREEN",
      "F2 = SEARCH FOR FILE NAME [*] - TO SCREEN",
      "F3 = SEARCH FOR FILE NAME [*] - TO PRINTER",
      "F4 = SEARCH FOR FILE EXTENSION - TO SCREEN",
      "F5 = SEARCH FOR FILE EXTENSION - TO PRINTER",
      "F6 = SEARCH FILE COMMENT FOR KEYWORD [#] - TO SCREEN",
      "F7 = RETURN TO MAIN MENU",
      "",
      "[#] These functions always wild card",
      "[*] Type * after text string for wild card",
      "",
  };
  int row = 7;
  for (const char* text : rows) {
    con.Locate(row++, 10, 0);
    con.PrintText(text, true);
  }
  con.Locate(18, 15, 0);
  con.PrintText("PRESS FUNCTION KEY TO SELECT ", false);
  con.Locate(18, 11, 1, 1, 13);
  for (;;) {
    std::string key = con.WaitKey();
    int f = FunctionKey(key);
    if (f == 7) return {MainMenu};
    if (f >= 1) {
      auto kind = static_cast<SearchKind>(f);
      SearchText search = EntryScreen(c, kind);
      return SearchRun(c, kind, std::move(search)).Run();
    }
    con.Beep();
  }
}

}  // namespace korv
