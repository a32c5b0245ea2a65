// Text rules shared by the screens.
#include "common/text_rules.h"

#include <algorithm>

namespace korv {

// Cuts, reads, upper-cases and pads text with functions that keep no state, so call order does not
// matter. Mid checks its range first because substr throws when the start lies past the end.
std::string Mid(std::string_view text, int start, int length) {
  if (start < 1 || length <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
}

long ValueOfText(std::string_view text) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (;;) {
    // Blanks are skipped between digits too, so "12 34" gives 1234.
    skipBlanks();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    // Further digits are consumed but dropped once nine are held, so value cannot overflow:
    // 1234567890 gives 123456789.
    if (value < 100000000L) value = value * 10 + (text[i] - '0');
    ++i;
  }
  return negative ? -value : value;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

bool AllBlanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

}  // namespace korv
