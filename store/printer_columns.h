// The printer's own column count, as the printing operations keep it: the
// column after bytes sent, and the bytes a tab to a column sends. Both the
// catalogue program's printer channel and the printouts made in memory (the
// tool) count by these rules, so a tab prints the same blanks on either.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// The column (from 1) after `bytes` are printed from `column`: from the
// last carriage return on, one for each printing character, one back for
// each backspace (never before column 1).
int PrinterColumnAfter(int column, std::string_view bytes);

// The bytes a tab from `column` to `target` sends: blanks up to it, or a
// line end and blanks from column 1 when the head is already past it.
std::string PrinterTabBytes(int column, int target);

}  // namespace korv
