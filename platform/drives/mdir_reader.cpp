// mdir's output, read field by field.
#include "platform/drives/mdir_reader.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/drives/short_names.h"

namespace korv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Short names are stored in upper case; mdir shows those with VFAT case bits
// in lower case, accented letters included. Code page 437 has upper-case
// forms of a few of those; a short name cannot hold the other lower-case ones.
std::string UpperCp437(std::string_view s) {
  static constexpr unsigned char kPairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                                {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
      continue;
    }
    for (const auto& pair : kPairs) {
      if (static_cast<unsigned char>(c) == pair[0]) c = static_cast<char>(pair[1]);
    }
  }
  return out;
}

// Reads a decimal number of `minDigits` to `maxDigits` digits at `i`.
bool Number(std::string_view s, std::size_t& i, int minDigits, int maxDigits, std::uint64_t& value) {
  value = 0;
  int digits = 0;
  while (i < s.size() && IsDigit(s[i]) && digits < maxDigits) {
    value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
    ++i;
    ++digits;
  }
  return digits >= minDigits && (i >= s.size() || !IsDigit(s[i]));
}

bool Char(std::string_view s, std::size_t& i, char c) {
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}

bool Blanks(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && s[i] == ' ') ++i;
  return i > start;
}

// The date and time at `i`: "YYYY-MM-DD", blanks, "H:MM" with an optional
// a or p (when the user's mtools set-up forces the 12-hour clock).
bool DateTime(std::string_view s, std::size_t i, DirectoryEntry& e) {
  std::uint64_t y, mo, d, h, mi;
  if (!Number(s, i, 4, 4, y) || !Char(s, i, '-') || !Number(s, i, 1, 2, mo) || !Char(s, i, '-') ||
      !Number(s, i, 1, 2, d) || !Blanks(s, i) || !Number(s, i, 1, 2, h) || !Char(s, i, ':') ||
      !Number(s, i, 2, 2, mi)) {
    return false;
  }
  if (i < s.size() && (s[i] == 'a' || s[i] == 'p')) {
    h = h % 12 + (s[i] == 'p' ? 12 : 0);
    ++i;
  }
  if (i < s.size() && s[i] != ' ') return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return false;
  e.year = static_cast<int>(y);
  e.month = static_cast<int>(mo);
  e.day = static_cast<int>(d);
  e.hour = static_cast<int>(h);
  e.minute = static_cast<int>(mi);
  return true;
}

// The first place in `line`, after the name columns, where a size or <DIR>
// and the date and time stand; the name and extension are before it.
bool SizeAndDate(std::string_view line, std::size_t from, DirectoryEntry& e, std::size_t& nameEnd) {
  for (std::size_t p = from; p < line.size(); ++p) {
    if (line[p] != ' ') continue;
    std::size_t i = p;
    Blanks(line, i);
    DirectoryEntry candidate;
    if (line.substr(i, 5) == "<DIR>") {
      candidate.isDirectory = true;
      i += 5;
    } else if (!Number(line, i, 1, 19, candidate.size)) {
      continue;
    }
    if (!Blanks(line, i) || !DateTime(line, i, candidate)) continue;
    nameEnd = p;
    e = candidate;
    return true;
  }
  return false;
}

}  // namespace

std::optional<DirectoryEntry> ReadMdirEntryLine(std::string_view rawLine) {
  std::string line = Cp437FromUtf8(TrimRight(rawLine));
  if (line.empty() || line[0] == ' ') return std::nullopt;
  DirectoryEntry e;
  std::size_t nameEnd = 0;
  if (!SizeAndDate(line, 1, e, nameEnd)) return std::nullopt;
  std::string_view names = TrimRight(std::string_view(line).substr(0, nameEnd));
  std::string_view name, ext;
  if (names.size() <= 8 || (names.size() <= 12 && names[8] == ' ')) {
    name = TrimRight(names.substr(0, 8));
    ext = names.size() > 9 ? TrimRight(names.substr(9)) : std::string_view();
  } else {
    // Wider than the columns (a character spelled out by the converter):
    // the first word is the name, what follows the extension.
    auto blank = names.find(' ');
    name = names.substr(0, blank);
    if (blank != std::string_view::npos) {
      ext = names.substr(blank);
      ext.remove_prefix(ext.find_first_not_of(' '));
    }
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  e.name = UpperCp437(name.substr(0, 8));
  e.extension = UpperCp437(ext.substr(0, 3));
  return e;
}

MdirReading ReadMdirOutput(std::string_view out, char drive) {
  MdirReading reading;
  reading.listing.drive = drive;
  static constexpr std::string_view kVolume = " Volume in drive ";
  while (!out.empty()) {
    auto nl = out.find('\n');
    std::string_view line = out.substr(0, nl);
    out.remove_prefix(nl == std::string_view::npos ? out.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (line.substr(0, kVolume.size()) == kVolume) {
      // " Volume in drive A is LABEL" (":" for an image), or "... has no label".
      if (line.size() > kVolume.size() && line.substr(kVolume.size() + 1, 4) == " is ") {
        std::string_view label = line.substr(kVolume.size() + 5);
        // A label that is no DOS label ("NU 4.5") is kept by mtools as a
        // long name, and its 11 label bytes follow in a note of its own:
        // "NU 4.5 (abbr=NU 4~5     )". The label bytes are what DIR shows.
        static constexpr std::string_view kAbbreviated = " (abbr=";
        if (auto abbr = label.rfind(kAbbreviated); abbr != std::string_view::npos && label.back() == ')') {
          label = label.substr(abbr + kAbbreviated.size());
          label.remove_suffix(1);
        }
        reading.listing.label = Cp437FromUtf8(label).substr(0, 11);
      }
      continue;
    }
    if (auto free = line.find(" bytes free"); free != std::string_view::npos && !line.empty() && line[0] == ' ') {
      std::uint64_t value = 0;
      bool digits = false;
      for (char c : line.substr(0, free)) {
        if (IsDigit(c)) {
          value = value * 10 + static_cast<std::uint64_t>(c - '0');
          digits = true;
        } else if (c != ' ') {
          digits = false;
          break;
        }
      }
      if (digits) {
        reading.listing.freeBytes = value;
        reading.sawFreeBytes = true;
      }
      continue;
    }
    if (auto entry = ReadMdirEntryLine(line)) reading.listing.entries.push_back(std::move(*entry));
  }
  return reading;
}

}  // namespace korv
