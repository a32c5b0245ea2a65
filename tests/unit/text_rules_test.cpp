// The shared text rules: 1-based cuts, trimming, the lines of a DOS text,
// numeric values, upper-casing and fitting, and the number forms (print,
// text, write and PRINT USING).
#include "store/text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korv {
namespace {

// The start counts from 1. A cut that runs past the end gives what is there (5, 10 of "abcdef" is
// "ef"), and a start below 1 or beyond the text, or a length of zero or less, gives an empty
// string.
TEST(TextRules, Mid) {
  struct Case { const char* text; int start, length; const char* part; };
  const Case cases[] = {{"abcdef", 2, 3, "bcd"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 6, 1, "f"},
                        {"abcdef", 7, 1, ""},    {"", 1, 3, ""},          {"abc", 0, 2, ""},
                        {"abc", -1, 2, ""},      {"abc", 1, 0, ""},       {"abc", 2, -1, ""}};
  for (const Case& c : cases) EXPECT_EQ(Mid(c.text, c.start, c.length), c.part) << c.text << " " << c.start;
}

TEST(TextRules, PositionsIsAViewOfTheSameCut) {
  struct Case { const char* text; std::size_t first, count; const char* part; };
  const Case cases[] = {{"  1DISK", 1, 3, "  1"}, {"  1DISK", 4, 4, "DISK"}, {"  1DISK", 4, 40, "DISK"},
                        {"  1DISK", 8, 1, ""},    {"  1DISK", 0, 3, ""},     {"", 1, 1, ""}};
  for (const Case& c : cases) {
    // The text needs a named string that outlives the view; a temporary made from the literal
    // would leave the view dangling.
    const std::string text = c.text;
    const std::string_view view = Positions(text, c.first, c.count);
    EXPECT_EQ(view, c.part) << c.text << " " << c.first;
    // The address is checked only for a cut that holds something: position 4 must point at data()
    // + 3. Where an empty view points is left open.
    if (!view.empty()) {
      EXPECT_EQ(view.data(), text.data() + c.first - 1) << "a view, not a copy";
    }
  }
}

// A count larger than the text gives the whole text, without padding.
TEST(TextRules, LastCharacters) {
  struct Case { const char* text; std::size_t count; const char* part; };
  const Case cases[] = {{"abcdef", 2, "ef"}, {"abcdef", 6, "abcdef"}, {"abc", 17, "abc"}, {"abc", 0, ""}, {"", 3, ""}};
  for (const Case& c : cases) EXPECT_EQ(LastCharacters(c.text, c.count), c.part) << c.text << " " << c.count;
}

// Just the space and the tab are trimmed. A CR stays, and so does byte 0xFF, although some
// character sets show it as a blank. The literal is split after \xff because the following "a"
// would be read as another hex digit.
TEST(TextRules, TrimDropsBlanksAndTabsAtBothEnds) {
  struct Case { const char* text; const char* trimmed; };
  const Case cases[] = {{"  a b  ", "a b"}, {"\ta\t", "a"}, {"   ", ""}, {"", ""},
                        {"a", "a"},         {"\xff" "a ", "\xff" "a"}, {" \r ", "\r"}};
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.trimmed) << '[' << c.text << ']';
}

// Stricter than Trim: a tab is not a blank here. An empty text counts as all blanks.
TEST(TextRules, AllBlanks) {
  struct Case { const char* text; bool blanks; };
  const Case cases[] = {{"", true}, {"   ", true}, {" a ", false}, {"\t", false}, {"\xff", false}};
  for (const Case& c : cases) EXPECT_EQ(AllBlanks(c.text), c.blanks) << '[' << c.text << ']';
}

// LF ends a line and takes one CR directly before it along; a CR anywhere else is data. The first
// ^Z (0x1A) ends the text, and what stood before it on its line still counts if there is anything.
// No bytes give no lines, whereas a lone CRLF gives one empty line.
TEST(TextRules, TextLines) {
  using Lines = std::vector<std::string_view>;
  struct Case { const char* what; std::string bytes; Lines lines; };
  const Case cases[] = {
      {"CRLF", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"empty lines kept", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"one empty line", "\r\n", {""}},
      {"nothing", "", {}},
      {"^Z ends the text", "a\r\nb\r\n\x1a" "c\r\n", {"a", "b"}},
      {"^Z inside a line", "ab\x1a" "cd\r\n", {"ab"}},
      {"^Z first", "\x1a" "a\r\n", {}},
      {"a CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"only the last CR goes", "a\r\r\n", {"a\r"}},
      {"blanks kept", "  a  \r\n", {"  a  "}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLines(c.bytes), c.lines) << c.what;
}

// Blanks are skipped even between digits, so "1 2" is 12, while any other character ends the
// number: "12a" is 12 and "abc" is 0.
TEST(TextRules, ValueOfText) {
  struct Case { const char* text; long value; };
  const Case cases[] = {{"  5", 5}, {"123", 123}, {"   ", 0}, {"", 0}, {"12a", 12},
                        {"-7", -7}, {"1 2", 12}, {"abc", 0}, {"362496", 362496}};
  for (const Case& c : cases) EXPECT_EQ(ValueOfText(c.text), c.value) << c.text;
}

// Digits alone are read at once; around that, the value is the one the
// reading of blanks, signs and long numbers gives.
TEST(TextRules, ValueOfPlainDigitsAndWhatIsNotQuite) {
  // The cases crowd around eight and nine digits, where a quick path for plain digits could part
  // from the general reading. Nine digits count at most, so "1234567890" gives 123456789, and the
  // largest result, 999999999, still fits a 32-bit long. A sign counts only before the digits:
  // "-05" is -5, but "5-" is 5.
  struct Case { const char* text; long value; };
  const Case cases[] = {{"0", 0},
                        {"7", 7},
                        {"00042", 42},
                        {"32767", 32767},
                        {"99999999", 99999999},
                        {"12345678", 12345678},
                        {"123456789", 123456789},     // nine digits: the last still counts
                        {"1234567890", 123456789},    // beyond: the rest dropped
                        {"99999999999", 999999999},
                        {"12345678 ", 12345678},      // a blank after the eighth digit
                        {" 1", 1},
                        {"1 ", 1},
                        {"12 3", 123},
                        {"+5", 5},
                        {"-05", -5},
                        {"5-", 5},
                        {"1\t2", 12},
                        {"9x", 9},
                        {"x9", 0}};
  for (const Case& c : cases) EXPECT_EQ(ValueOfText(c.text), c.value) << c.text;
}

TEST(TextRules, UpperCaseTouchesOnlyAtoZ) {
  EXPECT_EQ(UpperCase("abz AZ {}`@\x81\x84\xe1"), "ABZ AZ {}`@\x81\x84\xe1");
  // All 256 byte values are tried. The range test uses the int, because char may be signed and the
  // upper half would then be negative; those bytes must come back unchanged, as DOS text keeps
  // accented letters there.
  for (int ch = 0; ch < 256; ++ch) {
    const char c = static_cast<char>(ch);
    const char expected = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : c;
    EXPECT_EQ(UpperCaseLetter(c), expected) << ch;
  }
}

// The result has exactly the asked width: short text is padded with blanks on the right, long text
// loses its end.
TEST(TextRules, Fit) {
  struct Case { const char* text; std::size_t width; const char* fitted; };
  const Case cases[] = {{"ab", 4, "ab  "}, {"abcdef", 4, "abcd"}, {"", 2, "  "}, {"abc", 0, ""}};
  for (const Case& c : cases) EXPECT_EQ(Fit(c.text, c.width), c.fitted) << c.text;
}

// The three forms differ only in blanks. Print keeps a place for the sign in front and adds a
// blank behind, text drops the one behind, and write drops both: 5 gives " 5 ", " 5" and "5". A
// minus sign takes the place in front.
TEST(TextRulesNumberForms, PrintTextAndWriteForms) {
  struct Case { long value; const char* print; const char* text; const char* write; };
  const Case cases[] = {
      {0, " 0 ", " 0", "0"}, {5, " 5 ", " 5", "5"}, {-5, "-5 ", "-5", "-5"},
      {-12, "-12 ", "-12", "-12"}, {123, " 123 ", " 123", "123"}, {32767, " 32767 ", " 32767", "32767"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintForm(c.value), c.print) << c.value;
    EXPECT_EQ(TextForm(c.value), c.text) << c.value;
    EXPECT_EQ(WriteForm(c.value), c.write) << c.value;
  }
}

// Each # is one place, and a minus sign uses one as well: -99 just fills "###", but -100 needs
// four. A number that does not fit is written in full after a %, never cut, so the column grows
// wider.
TEST(TextRulesNumberForms, UsingFormRightAlignsAndFlagsOverflow) {
  struct Case { long value; const char* format; const char* expected; };
  const Case cases[] = {
      {5, "###", "  5"}, {999, "###", "999"}, {1000, "###", "%1000"}, {-5, "###", " -5"},
      {-99, "###", "-99"}, {-100, "###", "%-100"}, {0, "######", "     0"}, {362496, "#######", " 362496"},
  };
  for (const Case& c : cases) EXPECT_EQ(UsingForm(c.value, c.format), c.expected) << c.value << c.format;
}

}  // namespace
}  // namespace korv
