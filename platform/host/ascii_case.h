// Letter case of host and DOS names as DOS sees it: only the ASCII letters
// have a case, so names compare and upper-case byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// `text` with its ASCII letters upper-cased; other bytes stay as they are.
std::string UpperAscii(std::string text);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace korv
