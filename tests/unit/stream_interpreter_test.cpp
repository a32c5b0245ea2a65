// The printer stream interpreter: streams in, characters out where each
// printer put them (column, line, pitch, spacing, form).
#include "render/stream_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korv::render {
namespace {

// Byte streams are run through the interpreter for one of three printer models, and the resulting
// Printout is compared glyph by glyph: page, x, y, advance and line spacing. Most expectations are
// written as columns and lines and turned into units by the pitches and spacings defined first, so
// they hold whatever the units per inch are. Further tests look at the page count, at streams that
// end inside an escape sequence, and at telling binary data from text. The last one runs a single
// interpreter twice to show which state outlives Take.
constexpr int kPica = kXUnitsPerInch / 10;
// 132 condensed columns fill the same 8 inches as 80 columns of pica. The multiplication comes
// first so that the integer division rounds just once.
constexpr int kCondensed = 8 * kXUnitsPerInch / 132;
constexpr int kElite = kXUnitsPerInch / 12;
constexpr int kSixth = kYUnitsPerInch / 6;
constexpr int kEighth = kYUnitsPerInch / 8;

// A character expected at a column and a line (both from 1) of a form.
struct Expected {
  char byte;
  int column;
  int line;
  // The defaults are the state after power-on, so a case names pitch, spacing or page only where
  // its stream changes them.
  int pitch = kPica;
  int spacing = kSixth;
  int page = 0;
  // Where a column or line of the current pitch does not say it: the
  // position in units.
  int x = -1;
  // A value of -1 means the position follows from the line; from 0 up it is the position itself
  // and the line is ignored. This is needed once spacings mix: after two lines of 1/8 inch the
  // paper stands at 1/4 inch, which is one and a half lines of 1/6.
  int y = -1;
};

struct Case {
  const char* name;
  PrinterModel model;
  std::string stream;
  // The order is that of printing, not of position: in "AB\rC" the C comes third although it lies
  // on top of the A.
  std::vector<Expected> inked;  // every character but blanks, in order
};

std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kEsc = "\x1b";
const std::string kCrlf = "\r\n";
// The literal is split because a hex escape takes in every hex digit that follows: written
// together, "\x1b0" would be read as one character and not as ESC and the digit 0.
const std::string kMxLabel = "\x0f\x1b" "0";
// E10 sets a step of 10/120 inch, which is 12 characters per inch, and L06 sets 6/48 inch, which
// is 8 lines per inch.
const std::string kDiabloLabel = "\x1b" "E10" "\x1b" "L06";

std::vector<Case> Cases() {
  using P = PrinterModel;
  // Streams with a zero byte inside are built with an explicit length, since a plain literal would
  // end at the zero. Full lines are made of 79 or 131 blanks and one letter, so the edge of the
  // line is tested with just one or two inked characters to list.
  return {
      // Epson MX-80
      {"pica at 1/6 inch after power-on", P::Mx80, "AB" + kCrlf + "C", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 2}}},
      {"reset keeps the head at the top", P::Mx80, kEsc + "@" + "A", {{'A', 1, 1}}},
      {"reset ends condensed and 1/8 inch", P::Mx80, kMxLabel + kEsc + "@" + "A\r\nB", {{'A', 1, 1}, {'B', 1, 2}}},
      {"SI condensed, DC2 back to pica", P::Mx80, "\x0f" "AB\x12" "C",
       {{'A', 1, 1, kCondensed}, {'B', 2, 1, kCondensed}, {'C', 0, 1, kPica, kSixth, 0, 2 * kCondensed}}},
      {"ESC 0 lines of 1/8 inch, ESC 2 of 1/6", P::Mx80, kEsc + "0A\r\nB\r\n" + kEsc + "2C\r\nD",
       {{'A', 1, 1, kPica, kEighth},
        {'B', 1, 2, kPica, kEighth},
        {'C', 1, 0, kPica, kSixth, 0, -1, 2 * kEighth},
        {'D', 1, 0, kPica, kSixth, 0, -1, 2 * kEighth + kSixth}}},
      {"the label set-up codes: condensed at 1/8 inch", P::Mx80, kMxLabel + "WORK\r\nX",
       {{'W', 1, 1, kCondensed, kEighth},
        {'O', 2, 1, kCondensed, kEighth},
        {'R', 3, 1, kCondensed, kEighth},
        {'K', 4, 1, kCondensed, kEighth},
        {'X', 1, 2, kCondensed, kEighth}}},
      {"CR alone returns to column 1 of the same line", P::Mx80, "AB\rC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 1}}},
      {"LF alone also returns the carriage", P::Mx80, "AB\nC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 2}}},
      {"form feed to the top of the next form", P::Mx80, "A\r\n\fB", {{'A', 1, 1}, {'B', 1, 1, kPica, kSixth, 1}}},
      {"66 lines to a form", P::Mx80, "A" + Times(65, kCrlf) + "B" + kCrlf + "C",
       {{'A', 1, 1}, {'B', 1, 66}, {'C', 1, 1, kPica, kSixth, 1}}},
      {"a full line of 80 and a line end leave no empty line", P::Mx80, Times(79, " ") + "x" + kCrlf + "Y",
       {{'x', 80, 1}, {'Y', 1, 2}}},
      {"the 81st character goes to the next line", P::Mx80, Times(79, " ") + "xy", {{'x', 80, 1}, {'y', 1, 2}}},
      {"condensed holds 132 on the line", P::Mx80, "\x0f" + Times(131, " ") + "xy",
       {{'x', 132, 1, kCondensed}, {'y', 1, 2, kCondensed}}},
      {"an unknown escape sequence is not printed", P::Mx80, kEsc + "zA", {{'A', 1, 1}}},
      {"parameters of a sequence are not printed", P::Mx80, kEsc + "W\x01" + kEsc + std::string("W\0A", 3) + kEsc + "-1B",
       {{'A', 1, 1}, {'B', 2, 1}}},
      {"graphics data is passed over, the head moves over it", P::Mx80, kEsc + "K" + std::string("\x06\x00", 2) + "ABCDEFG",
       {{'G', 2, 1}}},
      {"SO widens the one line", P::Mx80, "\x0e" "A\r\nB", {{'A', 1, 1, 2 * kPica}, {'B', 1, 2}}},
      {"ESC W expands until cancelled", P::Mx80, kEsc + "W1A\r\nB", {{'A', 1, 1, 2 * kPica}, {'B', 1, 2, 2 * kPica}}},
      {"elite", P::Mx80, kEsc + "MA", {{'A', 1, 1, kElite}}},
      {"ESC A n/72 and ESC 3 n/216", P::Mx80, kEsc + "A\x09" "A\r\n" + kEsc + "3\x24" "B\r\nC",
       {{'A', 1, 1, kPica, kEighth},
        {'B', 1, 0, kPica, kSixth, 0, -1, kEighth},
        {'C', 1, 0, kPica, kSixth, 0, -1, kEighth + kSixth}}},
      {"tab every eight columns", P::Mx80, "\tA", {{'A', 9, 1}}},
      {"tab stops set by ESC D", P::Mx80, kEsc + "D\x05\x0a" + std::string(1, '\0') + "\tA\tB",
       {{'A', 6, 1}, {'B', 11, 1}}},
      {"backspace strikes over", P::Mx80, "A\bB", {{'A', 1, 1}, {'B', 1, 1}}},
      {"CAN drops the line, DEL the last character", P::Mx80, "AB\x18" "CD\x7f" "E", {{'C', 1, 1}, {'E', 2, 1}}},
      {"form length in lines by ESC C", P::Mx80, kEsc + "C\x02" "A\r\n\r\nB", {{'A', 1, 1}, {'B', 1, 1, kPica, kSixth, 1}}},
      {"control bytes of no meaning are passed over", P::Mx80, "\x01\x02\x03" "A\x07\x11\x13" "B",
       {{'A', 1, 1}, {'B', 2, 1}}},
      {"CP437 bytes above 127 are characters", P::Mx80, "\xb0\xcd\x82", {{'\xb0', 1, 1}, {'\xcd', 2, 1}, {'\x82', 3, 1}}},

      // Diablo / Starwriter F-10
      {"10 per inch at 1/6 inch after power-on", P::Diablo, "AB\r\nC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 2}}},
      {"the label set-up codes: 12 per inch at 1/8 inch", P::Diablo, kDiabloLabel + "AB\r\nC",
       {{'A', 1, 1, kElite, kEighth}, {'B', 2, 1, kElite, kEighth}, {'C', 1, 2, kElite, kEighth}}},
      {"ESC E nn spacing nn/120, ESC L nn lines nn/48", P::Diablo, kEsc + "E12" + kEsc + "L12" "A\r\nB",
       {{'A', 1, 1, kXUnitsPerInch / 10, kYUnitsPerInch / 4}, {'B', 1, 2, kXUnitsPerInch / 10, kYUnitsPerInch / 4}}},
      {"line feed does not return the carriage", P::Diablo, "AB\nC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 3, 2}}},
      {"form feed", P::Diablo, "A\fB", {{'A', 1, 1}, {'B', 1, 1, kPica, kSixth, 1}}},
      {"ESC E with other than digits sets nothing", P::Diablo, kEsc + "Exy" "A", {{'A', 1, 1}}},
      {"an unknown escape and its byte are passed over", P::Diablo, kEsc + "zA" + kEsc + "\x01" "B",
       {{'A', 1, 1}, {'B', 2, 1}}},
      {"reverse line feed", P::Diablo, "\r\n\r\nA\r" + kEsc + "\nB", {{'A', 1, 3}, {'B', 1, 2}}},
      {"MX-80 codes on the daisy wheel: SI is passed over", P::Diablo, "\x0f" "A", {{'A', 1, 1}}},

      // Any printer
      {"plain 10 per inch, 6 lines per inch", P::Plain, "AB\r\nC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 2}}},
      {"an escape and one byte are passed over", P::Plain, kEsc + "@A" + kEsc + "0B", {{'A', 1, 1}, {'B', 2, 1}}},
      {"the MX-80 label codes print nothing", P::Plain, kMxLabel + "A\r\nB", {{'A', 1, 1}, {'B', 1, 2}}},
      {"a line feed alone starts a line", P::Plain, "AB\nC", {{'A', 1, 1}, {'B', 2, 1}, {'C', 1, 2}}},
      {"form feed", P::Plain, "A\f\fB", {{'A', 1, 1}, {'B', 1, 1, kPica, kSixth, 2}}},
  };
}

TEST(StreamInterpreter, CharactersWhereThePrinterPutsThem) {
  for (const Case& c : Cases()) {
    Printout p = InterpretStream(c.stream, c.model);
    // Blanks move the head but leave no ink, so they are filtered out here and the tables need not
    // list them.
    std::vector<PlacedGlyph> inked;
    for (const PlacedGlyph& g : p.glyphs)
      if (g.byte != ' ') inked.push_back(g);
    // A wrong count stops the test here, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(inked.size(), c.inked.size()) << c.name;
    for (std::size_t i = 0; i < inked.size(); ++i) {
      // A condensed B in column 2 is expected at x = (2 - 1) * kCondensed. The pica C after two
      // condensed letters fits no pica column, so its case gives x = 2 * kCondensed directly.
      const Expected& e = c.inked[i];
      // A column counts in the pitch of the character; lines in its spacing.
      PlacedGlyph want{static_cast<std::uint8_t>(e.byte), e.page, e.x >= 0 ? e.x : (e.column - 1) * e.pitch,
                       e.y >= 0 ? e.y : (e.line - 1) * e.spacing, e.pitch, e.spacing};
      EXPECT_EQ(inked[i], want) << c.name << ", character " << i << " '" << e.byte << "': got x " << inked[i].x
                                << " y " << inked[i].y << " page " << inked[i].page << " advance " << inked[i].advance
                                << " spacing " << inked[i].spacing;
    }
    EXPECT_FALSE(p.cutInSequence) << c.name;
  }
}

TEST(StreamInterpreter, PagesFollowTheFormFeeds) {
  struct PageCase {
    std::string stream;
    int pages;
  };
  const PageCase cases[] = {
      {"", 0},
      {"\r\n\f\r\n", 0},            // nothing inked: no page
      {"   \r\n", 0},               // blanks leave no ink
      {"A", 1},
      {"A\f", 1},                   // the feed after the last page starts none
      {"A\f\r\n", 1},
      {"A\fB\f\r\n", 2},
      {"A\f\fB", 3},                // a form fed empty is a blank sheet
      {Times(66, "\r\n") + "A", 2}  // lines run on into the next form
  };
  // The line ends are CR and LF together, so the count is the same on the Diablo, where a line
  // feed alone does not return the carriage.
  for (const PageCase& c : cases)
    for (PrinterModel m : {PrinterModel::Mx80, PrinterModel::Diablo, PrinterModel::Plain})
      EXPECT_EQ(InterpretStream(c.stream, m).pages, c.pages) << c.stream << " model " << static_cast<int>(m);
}

TEST(StreamInterpreter, AStreamCutInsideAnEscapeSequence) {
  struct CutCase {
    PrinterModel model;
    std::string stream;
    bool cut;
  };
  // A sequence is cut when its parameters are incomplete. ESC K with the count bytes 5 and 0
  // promises five data bytes and gets two; the tab list of ESC D ends with a zero byte that does
  // not come; ESC C followed by zero still waits for a length. ESC W1 and ESC E12 are whole, so
  // ending right after them is no cut.
  const CutCase cases[] = {
      {PrinterModel::Mx80, "A\x1b", true},
      {PrinterModel::Mx80, "A\x1bW", true},
      {PrinterModel::Mx80, std::string("A\x1bK\x05\x00" "ab", 7), true},
      {PrinterModel::Mx80, "A\x1b" "D\x05\x06", true},
      {PrinterModel::Mx80, std::string("A\x1b" "C\0", 4), true},
      {PrinterModel::Mx80, "A\x1bW1", false},
      {PrinterModel::Diablo, "A\x1b" "E1", true},
      {PrinterModel::Diablo, "A\x1b" "L", true},
      {PrinterModel::Diablo, "A\x1b" "E12", false},
      {PrinterModel::Plain, "A\x1b", true},
  };
  for (const CutCase& c : cases) {
    Printout p = InterpretStream(c.stream, c.model);
    EXPECT_EQ(p.cutInSequence, c.cut) << c.stream;
    // An empty list would make the access to glyphs[0] below undefined, so the test stops here in
    // that case.
    ASSERT_FALSE(p.glyphs.empty());
    EXPECT_EQ(p.glyphs[0].byte, 'A') << "what came before is kept";
    EXPECT_EQ(p.glyphs.size(), 1u) << "nothing of the cut sequence is printed: " << c.stream;
  }
}

TEST(StreamInterpreter, BinaryInputIsTold) {
  std::string program;
  for (int i = 0; i < 4000; ++i) program += static_cast<char>((i * 7919) % 256);
  EXPECT_TRUE(LooksBinary(InterpretStream(program, PrinterModel::Mx80)));
  EXPECT_TRUE(LooksBinary(InterpretStream(std::string(100, '\0') + "ELF", PrinterModel::Plain)));
  std::string text = "\x1b@" + Times(60, "SOME TEXT OF A REPORT\r\n") + "\f\r\n";
  EXPECT_FALSE(LooksBinary(InterpretStream(text, PrinterModel::Mx80)));
  // The literal is split because B is a hex digit and would otherwise become part of the escape.
  EXPECT_FALSE(LooksBinary(InterpretStream("A\x01" "B", PrinterModel::Mx80))) << "a stray byte is no program";
}

TEST(StreamInterpreter, LabelsCarryTheModesAndStartAtTheTop) {
  StreamInterpreter interpreter(PrinterModel::Mx80);
  interpreter.Run(kMxLabel + "ONE\r\n\r\n");
  Printout first = interpreter.Take();
  // The second run has no set-up codes, so the condensed pitch and the 1/8 inch spacing checked
  // below can come only from the first run.
  interpreter.Run("TWO\r\n");
  Printout second = interpreter.Take();
  // Both line ends count towards the length fed, also the second, which ends an empty line: two
  // lines of 1/8 inch.
  EXPECT_EQ(first.fedLength, 2 * kEighth);
  ASSERT_EQ(second.glyphs.size(), 3u);
  // Page, x and y are all 0 again: Take starts the next printout at the top while the modes stay
  // set.
  EXPECT_EQ(second.glyphs[0], (PlacedGlyph{'T', 0, 0, 0, kCondensed, kEighth}));
}

}  // namespace
}  // namespace korv::render
