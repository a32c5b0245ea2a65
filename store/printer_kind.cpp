// The printer codes of the settings and their kinds.
#include "store/printer_kind.h"

namespace korv {

PrinterKind ParsePrinterKind(std::string_view code) {
  if (code == "MX-80") return PrinterKind::Mx80;
  if (code == "DIABLO") return PrinterKind::Diablo;
  if (code == "ANY") return PrinterKind::Any;
  return PrinterKind::Unknown;
}

std::string_view PrinterCode(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::Mx80: return "MX-80";
    case PrinterKind::Diablo: return "DIABLO";
    case PrinterKind::Any: return "ANY";
    case PrinterKind::Unknown: break;
  }
  return "";
}

}  // namespace korv
