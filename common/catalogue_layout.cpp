// The catalogue's fixed measures: what needs more than a constant.
#include "common/catalogue_layout.h"

namespace korv {

// Prepares stored bytes for use: one function puts plain blanks for hard blanks and shading in a
// comment, the other finds a record of fixed size by its number.
std::string CommentAsPrinted(std::string_view stored) {
  std::string comment(stored);
  for (char& ch : comment) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == kHardBlank || byte == kShade) ch = ' ';
  }
  return comment;
}

}  // namespace korv
