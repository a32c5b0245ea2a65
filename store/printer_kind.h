// The printer of the settings: the stored code ("MX-80", "DIABLO", "ANY")
// read once into a kind, so that features ask for a kind instead of
// comparing the text. The stored text itself is never rewritten from a kind.
#pragma once

#include <string_view>

namespace korv {

enum class PrinterKind {
  Mx80,     // "MX-80": Epson / IBM dot matrix, condensed print and resets
  Diablo,   // "DIABLO": Diablo / Starwriter daisy wheel
  Any,      // "ANY": any printer, no control codes
  Unknown,  // any other text (a damaged or foreign settings file)
};

PrinterKind ParsePrinterKind(std::string_view code);
// The code a kind is stored as; empty for Unknown.
std::string_view PrinterCode(PrinterKind kind);

}  // namespace korv
