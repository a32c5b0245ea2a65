// What the stored fields of a disk mean to a reader.
#include "index/disk.h"

#include <cstdint>
#include <cstring>

#include "store/catalogue_layout.h"

namespace korv {

namespace {

// A blank, the shading of a field never written, the padding of a typed comment.
bool IsFill(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return ch == ' ' || byte == kShade || byte == kHardBlank;
}

// Whether all eight bytes of `word` are fill. A byte equal to the fill
// byte f makes the byte of word ^ (f * 0x01..01) zero; each zero byte is
// found exactly (no borrow from one byte into the next).
bool AllFill(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  auto zeroBytes = [](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  std::uint64_t fill = zeroBytes(word ^ (' ' * kOnes)) | zeroBytes(word ^ (kShade * kOnes)) |
                       zeroBytes(word ^ (kHardBlank * kOnes));
  return fill == ~kLow7;
}

}  // namespace

std::string MeantText(std::string_view stored) {
  std::string text(MeantPart(stored));
  for (char& ch : text) ch = MeantChar(ch);
  return text;
}

std::string_view MeantPart(std::string_view stored) {
  // The shading and the padding only ever fill a field from the end of what
  // was typed; inside a text they are characters the user typed.
  std::size_t end = stored.size();
  // Eight bytes at a time while they are all fill (a field never written
  // is all shading), then byte by byte.
  for (std::uint64_t word = 0; end >= 8; end -= 8) {
    std::memcpy(&word, stored.data() + end - 8, 8);
    if (!AllFill(word)) break;
  }
  while (end > 0 && IsFill(stored[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && MeantChar(stored[begin]) == ' ') ++begin;
  return stored.substr(begin, end - begin);
}

}  // namespace korv
