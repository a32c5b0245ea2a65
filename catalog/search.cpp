// The search (F4): the sub-menu, the entry screen, and the paging of the
// results of the scan (index/search_rules) on the screen (19 lines) or the
// printer (62 lines; a page's result lines go to the printer together).
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "catalog/catalogue.h"
#include "store/printer_kind.h"
#include "index/search_rules.h"

namespace korv {

// ---------------------------------------------------------------------------
// The screens

namespace {

void DrawTitleBlock(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(22);
  con.PrintText("SEARCH FOR VOLUME/COMMENT/FILE/KEYWORD", true);
  con.PrintText(kDoubleRule, true);
}

bool IsMenuKey(const std::string& key) { return key == "M" || key == "m"; }

// The function key 1..7 of the sub-menu; 0 for any other reading.
int FunctionKey(const std::string& key) {
  for (int n = 1; n <= 7; ++n)
    if (key == keys::F(n)) return n;
  return 0;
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
      : c_(c), con_(c.console), kind_(kind), printing_(SearchPrints(kind)), search_(std::move(search)) {}

  Screen Run() {
    DrawHeadings();
    c_.buffer.Clear();
    // The handler of the kind: a disk's lines, a file line on the screen,
    // a printed file line.
    std::function<HitAnswer(const SearchHit&)> show;
    if (kind_ == SearchKind::VolumeComment) show = [this](const SearchHit& hit) { return ShowDisk(hit); };
    else if (printing_) show = [this](const SearchHit& hit) { return PrintFile(hit.record); };
    else show = [this](const SearchHit& hit) { return ShowFile(hit.record); };
    bool finished = ScanForMatches(
        kind_, search_, c_.files.settings.lastDiskNumber, c_.files.pointers,
        [this](int n) { return c_.files.RecordView(n); }, [this] { return c_.files.RecordsForScan(); }, show);
    if (!finished) return {SearchMenu};
    return EndPrompt();
  }

 private:
  void DrawHeadings() {
    if (printing_) {
      PrintHeadings();
      return;
    }
    if (kind_ == SearchKind::VolumeComment) {
      con_.Locate(3, 1, 0);
      con_.PrintText(kBlankRow, false);
      con_.Locate(3, 1, 0);
      con_.PrintText("DISK #  VOLUME", true);
      con_.PrintText("        COMMENT", true);
      con_.PrintText(kDoubleRule, true);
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
    if (ParsePrinterKind(c_.files.settings.printerCode) == PrinterKind::Mx80) lpt.PrintText("\x1b@", true);  // printer reset
    for (int i = 0; i < 3; ++i) lpt.PrintText("", true);
    lpt.Tab(5);
    lpt.PrintText("KORVANE SOFTWARE INDEX BY FILE NAME OR EXTENSION   " + con_.MakeDateText(), true);
    lpt.PrintText(std::string(kRowWidth, '='), true);
    lpt.Tab(8);
    lpt.PrintText("DISK #  NAME    .EXT   DESCRIPTION", true);
    lpt.Tab(8);
    lpt.PrintText("------  --------.---   -----------------", true);
    lines_ = 7;
  }

  // One match of the scan, with its paging. Stop on M at a screen page
  // prompt; the scan is told when a wait for a key or a printer write came
  // between (steps that could change the catalogue's files under it).
  HitAnswer ShowDisk(const SearchHit& hit) {
    con_.PrintText(ScreenVolumeLine(hit.record), true);
    con_.PrintText(ScreenCommentLine(hit.comment1, hit.comment2), true);
    lines_ += 2;
    return PageOnScreen();
  }

  HitAnswer ShowFile(std::string_view record) {
    ++lines_;
    con_.PrintText(ScreenFileLine(record, line_), true);
    return PageOnScreen();
  }

  HitAnswer PrintFile(std::string_view record) {
    ++lines_;
    const bool printed = PrintMatch(record);
    return PageOnPrinter() || printed ? HitAnswer::GoOnAfterSteps : HitAnswer::GoOn;
  }

  // After a match on the screen: at 19 lines, the page prompt. Stop on M.
  HitAnswer PageOnScreen() {
    if (lines_ < 19) return HitAnswer::GoOn;
    con_.Locate(23, 10, 1);
    con_.PrintText("PRESS ANY KEY TO CONTINUE LISTING, `M' FOR MENU", false);
    if (IsMenuKey(con_.WaitKey())) return HitAnswer::Stop;
    lines_ = 4;
    con_.BlankRows(6, 23);
    con_.Locate(6, 1, 0);
    return HitAnswer::GoOnAfterSteps;
  }

  // On the printer the result lines of a page are put together in one
  // buffer and go out in one write, at the page's end: each from the start
  // of a line, so its tab to column 11 is ten blanks, then the result line
  // and its line end. A line that would not start a line is printed as
  // the tab and the line. Whether something went to the printer.
  bool PrintMatch(std::string_view record) {
    PrinterChannel& lpt = con_.Printer();
    if (pageBytes_ == 0 && lpt.column() != 1) {
      lpt.Tab(11);
      lpt.PrintText(PrinterFileLine(record, line_), true);
      return true;
    }
    char* out = page_.data() + pageBytes_;
    std::memcpy(out, "          ", 10);
    std::size_t n = 10 + WritePrinterFileLine(record, out + 10);
    std::memcpy(out + n, "\r\n", 2);
    pageBytes_ += n + 2;
    if (page_.size() - pageBytes_ >= kLongestPrintedLine) return false;
    SendPage();
    return true;
  }

  void SendPage() {
    if (pageBytes_ == 0) return;
    con_.Printer().PrintText(std::string_view(page_.data(), pageBytes_), false);
    pageBytes_ = 0;
  }

  // After a match on the printer: at 62 lines, a new page with the
  // continuation headings. Whether it came.
  bool PageOnPrinter() {
    if (lines_ < 62) return false;
    SendPage();
    PrinterChannel& lpt = con_.Printer();
    lpt.PrintText("\f", true);
    for (int i = 0; i < 3; ++i) lpt.PrintText("", true);
    lpt.Tab(8);
    lpt.PrintText("DISK #  NAME    .EXT    DESCRIPTION", true);
    lpt.Tab(8);
    lpt.PrintText("------  --------.---    -----------------", true);
    lines_ = 6;
    return true;
  }

  Screen EndPrompt() {
    if (printing_) {
      SendPage();
      con_.Printer().PrintText("\f", true);
    }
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
  bool printing_;  // the results go to the printer
  SearchText search_;
  int lines_ = 0;  // the line counter of the page
  FileLineBuffer line_;  // the result line being written
  // The printed result lines of the page not yet sent.
  static constexpr std::size_t kLongestPrintedLine = 10 + sizeof(FileLineBuffer) + 2;
  std::array<char, 62 * kLongestPrintedLine> page_;
  std::size_t pageBytes_ = 0;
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
  // The columns of the record file's names and extensions are made (once)
  // while the user chooses and types, not after the Enter of the search.
  c.files.MakeRecordColumns();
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
