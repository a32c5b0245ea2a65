// The console rules: number forms, the tab and fit rules, typed entry with
// its re-asks, the printer channel, and the clock helpers.
#include "console/console.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/line_editor.h"
#include "store/printer_columns.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// Carries out printing, typed entry and timing on top of the machine's video, keyboard, printer
// and clock. Screen text passes the fit rule in PrintText and is written with attribute_, which
// SetColour rebuilds; the screen column is read from the video buffer, while the printer's is
// counted in column_. Printer output goes through Send and so through the error trap, but screen
// and keyboard calls reach the machine directly. The Input functions print a prompt, collect a
// line with ReadEntryLine and, where the entry has a form to meet, ask again until it does.
constexpr int kCols = VideoBuffer::kCols;
constexpr int kRows = VideoBuffer::kRows;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// An integer entry: optional sign, digits, an optional fraction (rounded half
// away from zero). Returns false for anything else.
bool ParseNumber(const std::string& text, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t digits = 0;
  double v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    v = v * 10 + (text[i++] - '0');
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v += (text[i++] - '0') * scale;
      scale /= 10;
      ++digits;
    }
  }
  // At least one digit is needed and nothing may follow the number: "5." and ".5" pass, "+", "."
  // and "12A" fail. On failure value is left untouched.
  if (digits == 0 || i != text.size()) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printer channel

void PrinterChannel::Send(std::string_view bytes) {
  console_.Run([&] { console_.machine().Printer().Write(bytes); });
  // Reached only when the write succeeded. If the trap throws instead, the column and the job
  // state stay as they were before the call.
  jobOpen_ = true;
  column_ = PrinterColumnAfter(column_, bytes);
}

void PrinterChannel::PrintText(std::string_view text, bool lineEnd) {
  if (!lineEnd) {
    Send(text);
    return;
  }
  // The text and its line end go to the printer in one write; a line of a
  // listing is built without a new string.
  std::array<char, 256> line;
  // The 2 is for the carriage return and line feed, so texts of up to 254 characters use the
  // buffer and longer ones take the string below.
  if (text.size() + 2 <= line.size()) {
    std::memcpy(line.data(), text.data(), text.size());
    std::memcpy(line.data() + text.size(), "\r\n", 2);
    Send(std::string_view(line.data(), text.size() + 2));
    return;
  }
  Send(std::string(text) + "\r\n");
}

void PrinterChannel::PrintInteger(long value, bool lineEnd) { PrintText(PrintForm(value), lineEnd); }

void PrinterChannel::Tab(int column) {
  std::string bytes = PrinterTabBytes(column_, column);
  // A tab that needs no bytes sends nothing and therefore does not open a job.
  if (!bytes.empty()) Send(bytes);
}

void PrinterChannel::PrintUsing(long value, std::string_view format) { PrintText(UsingForm(value, format), false); }

void PrinterChannel::EndJob() {
  column_ = 1;
  if (!jobOpen_) return;
  // Cleared before the step, because the trap may throw out of Run and nothing after it would then
  // be reached.
  jobOpen_ = false;
  console_.Run([&] { console_.machine().Printer().EndJob(); });
}

// ---------------------------------------------------------------------------
// Screen

Console::Console(Machine& machine) : machine_(machine), printer_(*this) {}


void Console::ClearScreen() { machine_.Video().Clear(attribute_); }

void Console::Locate(int row, int column, int visible, int start, int stop) {
  VideoBuffer& v = machine_.Video();
  v.MoveCursor(row, column);
  if (visible >= 0) v.cursorVisible = visible != 0;
  if (start >= 0) v.cursorStart = start;
  if (stop >= 0) v.cursorStop = stop;
  v.Touch();
}

void Console::SetColour(int foreground, int background, int border) {
  // The mask wraps numbers beyond the range instead of refusing them: 33 becomes 1.
  if (foreground >= 0) foreground_ = foreground & 31;
  if (background >= 0) background_ = background & 7;
  attribute_ = MakeAttribute(foreground_, background_);
  if (border >= 0) {
    machine_.Video().border = border & 15;
    machine_.Video().Touch();
  }
}

void Console::SetTextMode(bool colourOn) {
  machine_.Video().colourOn = colourOn;
  machine_.Video().Touch();
}

int Console::row() const { return machine_.Video().cursorRow(); }
int Console::column() const { return machine_.Video().cursorCol(); }

void Console::Emit(std::string_view text) {
  machine_.Video().PutText(text, attribute_);
}

void Console::PrintText(std::string_view text, bool lineEnd) {
  VideoBuffer& v = machine_.Video();
  // After a character in column 80 the cursor still waits on that row; counting it as column 81
  // leaves no room, so the next non-empty text starts a new row.
  int col = v.pendingWrap() ? kCols + 1 : v.cursorCol();
  int left = kCols - col + 1;
  // Ten characters at column 75 have 6 cells left and move to the next row whole. At column 1 a
  // text too long for the row stays, since a new row would offer no more room.
  if (static_cast<int>(text.size()) > left && col != 1) v.LineEnd(attribute_);
  if (lineEnd) {
    v.PutLine(text, attribute_);
    return;
  }
  Emit(text);
}

void Console::PrintInteger(long value, bool lineEnd) { PrintText(PrintForm(value), lineEnd); }

void Console::BlankRows(int first, int last) {
  machine_.Video().BlankRows(first, last, attribute_);
}

void Console::Tab(int column) {
  VideoBuffer& v = machine_.Video();
  if (column < 1) column = 1;
  if (column > kCols) column = kCols;
  int col = v.pendingWrap() ? kCols + 1 : v.cursorCol();
  // A column already passed is reached on the next row: from column 10, Tab(5) ends the line and
  // writes 4 blanks. A waiting wrap counts as 81 and so does this for every column.
  if (col > column) {
    v.LineEnd(attribute_);
    col = 1;
  }
  Emit(std::string(static_cast<std::size_t>(column - col), ' '));
}

void Console::PrintUsing(long value, std::string_view format) { PrintText(UsingForm(value, format), false); }

// ---------------------------------------------------------------------------
// Speaker and keyboard

void Console::Beep() { machine_.Beep(); }
void Console::Tone(int hertz, int ticks) { machine_.Tone(hertz, ticks); }

std::string Console::ReadKey() { return machine_.PollKey(kKeyPollMs); }

std::string Console::WaitKey() {
  for (;;) {
    std::string key = machine_.PollKey(-1);
    // An empty poll is not a key, so the wait goes on.
    if (!key.empty()) return key;
  }
}

std::string Console::ReadEntryLine() {
  VideoBuffer& v = machine_.Video();
  // The editor changes the cursor shape when insert mode is toggled, so the caller's shape and
  // visibility are kept here and put back once the entry is finished.
  const bool wasVisible = v.cursorVisible;
  const int shapeStart = v.cursorStart, shapeStop = v.cursorStop;
  v.cursorVisible = true;
  v.Touch();
  LineEditor editor(v, attribute_);
  // Esc clears the entry: it is read at once, not held back for a function
  // key that may follow. The other screens get the Alt prefix back however
  // the entry ends (a request to end leaves it in the middle).
  struct EscAtOnce {
    Machine& machine;
    explicit EscAtOnce(Machine& m) : machine(m) { machine.ReadLoneEscAtOnce(true); }
    ~EscAtOnce() { machine.ReadLoneEscAtOnce(false); }
  } escAtOnce(machine_);
  for (;;) {
    LineEditor::Result result = editor.Apply(WaitKey());
    if (result == LineEditor::Result::Finished) break;
    // Only refused keys beep; keys the editor ignores pass silently.
    if (result == LineEditor::Result::Refused) Beep();
  }
  v.cursorVisible = wasVisible;
  v.cursorStart = shapeStart;
  v.cursorStop = shapeStop;
  v.LineEnd(attribute_);
  return editor.text();
}

int Console::InputInteger(std::string_view prompt) {
  for (;;) {
    PrintText(std::string(prompt) + "? ", false);
    std::string entry = Trim(ReadEntryLine());
    // Enter alone, or blanks only, counts as 0 and is not asked again.
    if (entry.empty()) return 0;
    double value = 0;
    if (entry.find(',') == std::string::npos && ParseNumber(entry, value)) {
      // Rounding comes before the range test: "2.5" gives 3, "-2.5" gives -3, "32767.4" is
      // accepted as 32767, and "32767.5" becomes 32768 and overflows. An overflow prints both
      // messages and asks again.
      double rounded = std::round(value);
      if (rounded >= -32768 && rounded <= 32767) return static_cast<int>(rounded);
      PrintText("Overflow", true);
    }
    PrintText("Redo from start", true);
  }
}

std::string Console::InputText(std::string_view prompt) {
  for (;;) {
    PrintText(std::string(prompt) + "? ", false);
    std::string entry = ReadEntryLine();
    std::size_t i = 0;
    while (i < entry.size() && IsBlank(entry[i])) ++i;
    if (i < entry.size() && entry[i] == '"') {
      std::size_t close = entry.find('"', i + 1);
      // Commas and blanks inside quotes are kept, so "A,B" in quotes is one item. Without a
      // closing quote the rest of the line is taken; anything but blanks after the closing quote
      // causes a re-ask.
      std::string item = entry.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      if (close == std::string::npos || Trim(entry.substr(close + 1)).empty()) return item;
    } else if (entry.find(',') == std::string::npos) {
      return Trim(entry);
    }
    PrintText("Redo from start", true);
  }
}

std::string Console::InputLine(std::string_view prompt) {
  // No question mark is added, and the line is returned as typed, with its blanks, commas and
  // quotes.
  PrintText(prompt, false);
  return ReadEntryLine();
}

// ---------------------------------------------------------------------------
// Clock helpers

void Console::WaitSeconds(int seconds) {
  if (seconds <= 0) return;
  double start = machine_.SecondsSinceMidnight();
  for (;;) {
    double elapsed = machine_.SecondsSinceMidnight() - start;
    // The clock restarts at 0: a wait begun at 86390 and read at 5 gives -86385, corrected to 15
    // seconds.
    if (elapsed < 0) elapsed += 86400.0;  // the clock passed midnight
    if (elapsed >= seconds) return;
    // Sleeps only for what remains, then reads the clock again, so a sleep that ends early does
    // not shorten the wait.
    machine_.Sleep(seconds - elapsed);
  }
}

void Console::RunStep(const std::function<void()>& step) { Run(step); }

std::string Console::MakeDateText() { return DateTextOf(machine_.SystemDate()); }

void Console::SetMonitorColours(std::string_view monitorCode) {
  // Any other code leaves the colours unchanged, and BW leaves the border as it is.
  if (monitorCode == "CLR") SetColour(14, 1, 1);
  else if (monitorCode == "BW") SetColour(7, 0);
}

}  // namespace korv
