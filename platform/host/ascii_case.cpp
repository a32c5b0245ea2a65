// Letter case of host and DOS names: upper-casing and comparing ASCII letters.
#include "platform/host/ascii_case.h"

#include <cctype>

namespace korv {

namespace {

char UpperByte(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperByte(c);
  return text;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  }
  return true;
}

}  // namespace korv
