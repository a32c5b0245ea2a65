// What the stored fields of a disk mean to a reader.
#include "index/disk.h"

#include "common/catalogue_layout.h"

namespace korv {

namespace {

// A blank, the shading of a field never written, the padding of a typed comment.
bool IsFill(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return ch == ' ' || byte == kShade || byte == kHardBlank;
}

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
