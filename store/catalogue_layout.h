// The fixed measures of the catalogue, named once: the record and its
// fill characters, the range of disk and record numbers, the unwritten
// description, and the 79-character rows the screens draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korv {

constexpr int kRecordSize = 32;
constexpr std::uint8_t kShade = 176;      // field extent, empty description
constexpr std::uint8_t kHardBlank = 255;  // comment padding

// A disk number is three digits in its records, so 1..999 can be told apart.
constexpr int kLowestDiskNumber = 1;
constexpr int kHighestDiskNumber = 999;
// Record numbers and the other numbers of the files are 16-bit integers.
constexpr int kLargestRecordNumber = 32767;

// A record nothing has been written into.
inline const std::string kBlankRecord(kRecordSize, ' ');
// Whether the 32 bytes at `a` and at `b` are the same, and whether those at
// `a` are a blank record: four word compares, no call.
inline bool SameRecordBytes(const char* a, const char* b) {
  std::uint64_t x[4], y[4];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}
inline bool BlankRecordBytes(const char* a) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t x[4];
  std::memcpy(x, a, sizeof x);
  return ((x[0] ^ kBlanks) | (x[1] ^ kBlanks) | (x[2] ^ kBlanks) | (x[3] ^ kBlanks)) == 0;
}
// Record `n` (from 1) of a record file's bytes: blank below 1 and past the
// end. The piece of a record at the end of a file whose length is not a
// multiple of 32 (a damaged file) reads blank-padded, kept in `partial`.
std::string_view RecordIn(std::string_view file, int n, std::string& partial);
// A file's description before one is written: 17 shade characters.
constexpr std::size_t kDescriptionLength = 17;
inline const std::string kUnwrittenDescription(kDescriptionLength, static_cast<char>(kShade));

// A stored comment as the printed outputs show it: its fill characters (the
// 255 padding of a typed comment, the 176 shading of an unwritten one) as
// blanks.
std::string CommentAsPrinted(std::string_view stored);

// The screens' full-width rows: 79 characters, so that the last column of
// the 80-column screen is never written and nothing scrolls.
constexpr std::size_t kRowWidth = 79;
inline const std::string kBlankRow(kRowWidth, ' ');
inline const std::string kDoubleRule(kRowWidth, '\xCD');  // ═
inline const std::string kSingleRule(kRowWidth, '\xC4');  // ─
inline const std::string kTripleRule(kRowWidth, '\xF0');  // ≡

}  // namespace korv
