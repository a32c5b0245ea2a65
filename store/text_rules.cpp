// Text rules shared by the programs.
#include "store/text_rules.h"

#include <algorithm>

namespace korv {

namespace {

bool IsBlankOrTab(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

std::string Mid(std::string_view text, int start, int length) {
  // Checked before the casts in the next line, which would turn a negative number into a huge
  // position or count.
  if (start < 1 || length <= 0) return {};
  return std::string(Positions(text, static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

std::string_view Positions(std::string_view text, std::size_t first, std::size_t count) {
  // A start past the end must return here, since substr would throw; a count that is too long is
  // simply cut by substr.
  if (first < 1 || first > text.size()) return {};
  return text.substr(first - 1, count);
}

std::string LastCharacters(std::string_view text, std::size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankOrTab(text[b])) ++b;
  while (e > b && IsBlankOrTab(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool AllBlanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

std::vector<std::string_view> TextLines(std::string_view bytes) {
  // Without a ^Z, find gives npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  // A line end at the very end leaves nothing to read, so "A\r\n" is one line, while "A\n\nB" is
  // three with an empty one between.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Needed before the step below: npos + 1 wraps to 0, nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

long ValueOfText(std::string_view text) {
  // Digits alone, as the programs write a number into the data files, and
  // few enough that no digit is dropped: their value at once.
  if (!text.empty() && text.size() <= 8) {
    long value = 0;
    std::size_t d = 0;
    for (; d < text.size() && text[d] >= '0' && text[d] <= '9'; ++d) value = value * 10 + (text[d] - '0');
    // Any other character falls through to the slower reading, which starts again from the first
    // character.
    if (d == text.size()) return value;
  }
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlankOrTab(text[i])) ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (;;) {
    // Blanks are skipped between digits as well, so "1 2" reads as 12 and "- 5" as -5.
    skipBlanks();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    // Digits after the ninth significant one are passed over but not added, which keeps the value
    // below 1000000000 and within a 32-bit long: "1234567890" gives 123456789.
    if (value < 100000000L) value = value * 10 + (text[i] - '0');
    ++i;
  }
  return negative ? -value : value;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = UpperCaseLetter(ch);
  return out;
}

std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

std::string WriteForm(long value) { return std::to_string(value); }

std::string TextForm(long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string PrintForm(long value) { return TextForm(value) + " "; }

std::string UsingForm(long value, std::string_view format) {
  std::size_t width = 0;
  for (char ch : format) width += ch == '#';
  std::string digits = std::to_string(value);
  // Returning here also keeps the subtraction below from wrapping. A minus sign takes a place too:
  // with "###", -12 just fits and -123 gives "%-123".
  if (digits.size() > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace korv
