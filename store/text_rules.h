// Small text rules the programs share: cutting by 1-based character
// positions, trimming, the lines of a text file, the numeric value of a
// text, upper-casing of a to z only. Texts are CP437 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// Characters `start` (from 1) to start + length - 1 of `text`; fewer, or none,
// where the text is shorter.
std::string Mid(std::string_view text, int start, int length);
// The same cut as a view into `text`, for the scans that copy nothing.
std::string_view Positions(std::string_view text, std::size_t first, std::size_t count);
// The last `count` characters of `text`; the whole text where it is shorter.
std::string LastCharacters(std::string_view text, std::size_t count);

// Blanks and tabs removed at both ends.
std::string Trim(std::string_view text);
// Only blanks (or nothing at all); a tab is not a blank here.
bool AllBlanks(std::string_view text);

// The lines of a DOS text: CRLF or LF alone ends a line, a DOS end-of-file
// mark (^Z) ends the text, and a last line without an end counts. The views
// point into `bytes`.
std::vector<std::string_view> TextLines(std::string_view bytes);

// The number a text spells: blanks skipped, an optional sign, digits up to
// the first other character; 0 when there are none.
long ValueOfText(std::string_view text);
// Only the letters a to z change (inline: the search scans call it for
// every character; a table makes it one load).
namespace text_rules_detail {
inline constexpr std::array<char, 256> kUpperCase = [] {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return table;
}();
}  // namespace text_rules_detail
inline char UpperCaseLetter(char ch) { return text_rules_detail::kUpperCase[static_cast<unsigned char>(ch)]; }
std::string UpperCase(std::string_view text);
// The text cut or blank-padded to `width`.
std::string Fit(std::string_view text, std::size_t width);

// The number forms of the data files and the screens.
std::string PrintForm(long value);  // " 5 ", "-12 "
std::string TextForm(long value);   // " 5", "-12"
std::string WriteForm(long value);  // "5", "-12"
// A number right-aligned in a field of as many places as `format` has '#';
// "%" and the full number when it is too wide.
std::string UsingForm(long value, std::string_view format);

}  // namespace korv
