// The control codes of a printer: each printer reads its own escape
// sequences and control bytes and moves the head for them. Printable bytes
// never come here.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "render/print_head.h"

namespace korv::render {

enum class PrinterModel {
  Mx80,    // Epson MX-80 (and the IBM dot-matrix printers made from it)
  Diablo,  // Diablo / Starwriter F-10 daisy wheel
  Plain,   // any printer: plain text, 10 characters and 6 lines per inch
};

// "mx80", "diablo", "any", and the catalogue's printer codes "MX-80",
// "DIABLO", "ANY".
std::optional<PrinterModel> ParsePrinterModel(std::string_view name);

// What one control code took from the stream.
struct CodeRead {
  std::size_t length = 0;  // bytes consumed; 0: the stream ends inside the code
  bool stray = false;      // not a code of this printer (consumed all the same)
};

class PrinterCodes {
 public:
  virtual ~PrinterCodes() = default;
  // The head of this printer as it is after power-on.
  virtual PrintHead PowerOn() = 0;
  // Reads the control code (a byte below 32, or 127) at the start of `rest`,
  // with its parameters, and applies it to the head.
  virtual CodeRead Read(std::string_view rest, PrintHead& head) = 0;
};

std::unique_ptr<PrinterCodes> MakeEpsonMx80Codes();
std::unique_ptr<PrinterCodes> MakeDiabloF10Codes();
std::unique_ptr<PrinterCodes> MakePlainCodes();
std::unique_ptr<PrinterCodes> MakePrinterCodes(PrinterModel model);

// Control bytes.
constexpr unsigned char kBs = 8, kHt = 9, kLf = 10, kVt = 11, kFf = 12, kCr = 13, kSo = 14, kSi = 15, kDc2 = 18,
                        kDc4 = 20, kCan = 24, kEsc = 27, kDel = 127;

// Common measures.
constexpr int kTenPerInch = kXUnitsPerInch / 10;
constexpr int kSixPerInch = kYUnitsPerInch / 6;
constexpr int kEightPerInch = kYUnitsPerInch / 8;
constexpr int kElevenInches = 11 * kYUnitsPerInch;

}  // namespace korv::render
