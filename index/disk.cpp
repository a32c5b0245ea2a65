// What the stored fields of a disk mean to a reader.
#include "index/disk.h"

namespace korv {

namespace {

constexpr char kShadeByte = '\xB0';      // 176: a field never written
constexpr char kHardBlankByte = '\xFF';  // 255: the padding of a typed comment

bool IsFill(char ch) { return ch == ' ' || ch == kShadeByte || ch == kHardBlankByte; }

}  // namespace

std::string MeantText(std::string_view stored) {
  // The shading and the padding only ever fill a field from the end of what
  // was typed; inside a text they are characters the user typed.
  std::size_t end = stored.size();
  while (end > 0 && IsFill(stored[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && stored[begin] == ' ') ++begin;
  return std::string(stored.substr(begin, end - begin));
}

}  // namespace korv
