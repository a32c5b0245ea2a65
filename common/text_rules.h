// Small text rules the screens share: cutting by 1-based character
// positions, the numeric value of a text, upper-casing of a to z only.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Characters `start` (from 1) to start + length - 1 of `text`; fewer, or none,
// where the text is shorter.
std::string Mid(std::string_view text, int start, int length);
// The number a text spells: blanks skipped, an optional sign, digits up to
// the first other character; 0 when there are none.
long ValueOfText(std::string_view text);
// Only the letters a to z change.
std::string UpperCase(std::string_view text);
bool AllBlanks(std::string_view text);
// The text cut or blank-padded to `width`.
std::string Fit(std::string_view text, std::size_t width);

}  // namespace korv
