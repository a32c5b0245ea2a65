// The printer's column count.
#include "store/printer_columns.h"

namespace korv {

int PrinterColumnAfter(int column, std::string_view bytes) {
  // Read from the end, so a line that ends in CR LF costs two steps.
  std::size_t from = bytes.size();
  int printing = 0;
  bool backspace = false;
  while (from > 0 && bytes[from - 1] != '\r') {
    const auto ch = static_cast<unsigned char>(bytes[--from]);
    printing += ch >= 32;
    backspace = backspace || ch == '\b';
  }
  if (from > 0) column = 1;
  if (!backspace) return column + printing;
  for (unsigned char ch : bytes.substr(from)) {
    if (ch == '\b') column = column > 1 ? column - 1 : 1;
    else if (ch >= 32) ++column;
  }
  return column;
}

std::string PrinterTabBytes(int column, int target) {
  if (target < 1) target = 1;
  std::string bytes;
  if (column > target) {
    bytes = "\r\n";
    column = 1;
  }
  bytes.append(static_cast<std::size_t>(target - column), ' ');
  return bytes;
}

}  // namespace korv
