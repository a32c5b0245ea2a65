// Code page 437 at the edge of the terminal: every byte of the PC's
// character set has the Unicode glyph it shows on the screen (the control
// codes too, as their PC pictures), and typed Unicode characters find their
// way back to a byte. Inside the system characters stay CP437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korv {

// The glyph of a CP437 byte. Never a control code point: 0 shows as a blank,
// 1-31 and 127 as the PC's pictures.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The CP437 byte showing `codePoint`, if there is one. U+0020 is 32.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// CP437 bytes as UTF-8 text, for the normal screen.
std::string Cp437ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace korv
