// Terminfo padding as tputs sends it.
#include "platform/terminal/terminfo_padding.h"

#include <cctype>

namespace korv {

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string WithPadding(std::string_view s, const PaddingRules& rules) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '$' || i + 1 >= s.size() || s[i + 1] != '<') {
      out += s[i++];
      continue;
    }
    // "$<" starts a delay only before a number and a closing ">".
    std::size_t j = i + 2;
    if (j >= s.size() || (!IsDigit(s[j]) && s[j] != '.') || s.find('>', j) == std::string_view::npos) {
      out += "$<";
      i = j;
      continue;
    }
    long tenths = 0;  // of a millisecond
    while (j < s.size() && IsDigit(s[j])) tenths = tenths * 10 + (s[j++] - '0');
    tenths *= 10;
    if (j < s.size() && s[j] == '.') {
      ++j;
      if (j < s.size() && IsDigit(s[j])) tenths += s[j++] - '0';
      while (j < s.size() && IsDigit(s[j])) ++j;
    }
    bool mandatory = false;
    while (j < s.size() && (s[j] == '*' || s[j] == '/')) {
      if (s[j] == '/') mandatory = true;  // "*" scales by the lines affected: one here
      ++j;
    }
    // tputs steps over the character after the delay, the ">" as a rule.
    i = j + 1;
    if (tenths <= 0 || !(mandatory || rules.normalDelays) || rules.noPadChar) continue;
    // Pad characters for the delay: a character is 9 bits on the line.
    const long milliseconds = tenths / 10;
    const long count = milliseconds * rules.baud / 9000;
    out.append(static_cast<std::size_t>(count > 0 ? count : 0), rules.padChar);
  }
  return out;
}

}  // namespace korv
