// Host names as DOS sees them: UTF-8 to code page 437, and VFAT-style short
// names (the basis name and numeric tail of the FAT long-name rules).
#include "platform/drives/short_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>

namespace korv {

namespace {

// Unicode of code page 437 bytes 128 to 255.
constexpr std::array<char32_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Other readings of a few bytes found in converters' tables (Greek beta for
// the German sharp s, micro sign as Greek mu, and so on).
struct Alias {
  char32_t code;
  std::uint8_t byte;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x00F0, 0xEB},
    {0x2205, 0xED}, {0x03D5, 0xED}, {0x00F8, 0xED}, {0x2208, 0xEE},
    {0x20AC, 0xEE}, {0x2211, 0xE4}, {0x220F, 0xE3},
};

// One code point from UTF-8 at `i`, or nothing for a malformed sequence
// (then `i` moves past one byte).
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int more = (b >= 0xF0 && b < 0xF8) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC2 && b < 0xE0) ? 1 : -1;
  if (more < 0 || b >= 0xF8) return std::nullopt;
  char32_t c = b & (0x3F >> more);
  std::size_t start = i;
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      i = start;
      return std::nullopt;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

char32_t UpperCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1 letters
  return c;
}

// A byte that may stand in a short name (blank and dot are handled apart).
bool ValidShortNameByte(std::uint8_t b) {
  if (b <= 0x20 || b == 0x7F) return false;
  for (char bad : std::string_view("\"*+,./:;<=>?[\\]|")) {
    if (b == static_cast<std::uint8_t>(bad)) return false;
  }
  return true;
}

// The name upper-cased in code page 437; characters with no byte and bytes
// invalid in a short name become '_' (lossy). Blanks and dots stay.
std::string UpperDosName(std::string_view host, bool& lossy) {
  std::string out;
  for (std::size_t i = 0; i < host.size();) {
    auto c = NextCodePoint(host, i);
    int byte = c ? Cp437FromCodePoint(UpperCase(*c)) : -1;
    if (byte == ' ' || byte == '.') {
      out += static_cast<char>(byte);
    } else if (byte < 0 || !ValidShortNameByte(static_cast<std::uint8_t>(byte))) {
      out += '_';
      lossy = true;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::optional<ShortName> AsEightDotThree(const std::string& dos, bool lossy) {
  if (lossy || dos.find(' ') != std::string::npos) return std::nullopt;
  auto dot = dos.find('.');
  if (dot != dos.rfind('.')) return std::nullopt;
  ShortName n;
  n.name = dos.substr(0, dot);
  if (dot != std::string::npos) {
    n.extension = dos.substr(dot + 1);
    if (n.extension.empty()) return std::nullopt;
  }
  if (n.name.empty() || n.name.size() > 8 || n.extension.size() > 3) return std::nullopt;
  return n;
}

ShortName BasisName(std::string dos) {
  std::string s;
  for (char c : dos) {
    if (c != ' ') s += c;
  }
  s.erase(0, s.find_first_not_of('.') == std::string::npos ? s.size() : s.find_first_not_of('.'));
  ShortName basis;
  for (std::size_t i = 0; i < s.size() && s[i] != '.' && basis.name.size() < 8; ++i) basis.name += s[i];
  if (auto dot = s.rfind('.'); dot != std::string::npos) basis.extension = s.substr(dot + 1, 3);
  if (basis.name.empty()) basis.name = "_";
  return basis;
}

std::string Key(const ShortName& n) { return n.name + "." + n.extension; }

}  // namespace

int Cp437FromCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == c) return static_cast<int>(0x80 + i);
  }
  for (const Alias& a : kAliases) {
    if (a.code == c) return a.byte;
  }
  return -1;
}

std::string Cp437FromUtf8(std::string_view utf8, bool* lossy) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII stands for itself: a run of it is copied as it is.
    std::size_t ascii = i;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(utf8.substr(i, ascii - i));
      i = ascii;
      continue;
    }
    auto c = NextCodePoint(utf8, i);
    int byte = c ? Cp437FromCodePoint(*c) : -1;
    if (byte < 0) {
      out += '_';
      if (lossy) *lossy = true;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::vector<ShortName> ShortNamesFor(const std::vector<std::string>& hostNames) {
  std::vector<ShortName> result(hostNames.size());
  std::vector<std::string> dosNames(hostNames.size());
  std::vector<bool> needsAlias(hostNames.size(), true);
  std::set<std::string> taken;

  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    bool lossy = false;
    dosNames[i] = UpperDosName(hostNames[i], lossy);
    auto fitting = AsEightDotThree(dosNames[i], lossy);
    if (fitting && taken.insert(Key(*fitting)).second) {
      result[i] = *fitting;
      needsAlias[i] = false;
    }
  }
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!needsAlias[i]) continue;
    ShortName basis = BasisName(dosNames[i]);
    for (int n = 1;; ++n) {
      std::string tail = "~" + std::to_string(n);
      ShortName candidate{basis.name.substr(0, 8 - tail.size()) + tail, basis.extension};
      if (taken.insert(Key(candidate)).second) {
        result[i] = candidate;
        break;
      }
    }
  }
  return result;
}

}  // namespace korv
