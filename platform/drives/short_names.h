// DOS names for host names: code page 437 text from UTF-8, and the short
// (8.3) names a directory drive shows for its entries, as VFAT makes the
// alias NAME~1.EXT of a long name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv {

// The code page 437 byte of a Unicode character, or -1 when there is none.
// ASCII maps to itself.
int Cp437FromCodePoint(char32_t c);

// UTF-8 text as code page 437 bytes. A character with no byte, or a byte that
// is not valid UTF-8, becomes '_' and sets `*lossy` (when given).
std::string Cp437FromUtf8(std::string_view utf8, bool* lossy = nullptr);

struct ShortName {
  std::string name;       // 1 to 8 bytes, upper case
  std::string extension;  // 0 to 3 bytes, upper case
  bool operator==(const ShortName&) const = default;
};

// The short names of the entries of one directory, in the order given.
// A host name that is a valid 8.3 name once upper-cased keeps that name (the
// first of several that upper-case alike); every other one gets the alias of
// its basis name (invalid characters as '_', blanks and leading dots
// dropped, 6 characters, ~N, 3 characters of extension) with the smallest N
// that no other entry of the directory has.
std::vector<ShortName> ShortNamesFor(const std::vector<std::string>& hostNames);

}  // namespace korv
