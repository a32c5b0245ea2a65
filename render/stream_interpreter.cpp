// The loop over the stream: printable bytes to the head, control codes to
// the printer's own reader.
#include "render/stream_interpreter.h"

#include <algorithm>

namespace korv::render {

namespace {

// Bytes from 128 up count as printable, which is why the parameter is unsigned.
bool Printable(unsigned char byte) { return byte >= 32 && byte != kDel; }

// A character that leaves ink (blanks, 32 and 255, do not).
bool Inked(std::uint8_t byte) { return byte != 32 && byte != 255; }

}  // namespace

std::optional<PrinterModel> ParsePrinterModel(std::string_view name) {
  if (name == "mx80" || name == "MX-80") return PrinterModel::Mx80;
  if (name == "diablo" || name == "DIABLO") return PrinterModel::Diablo;
  if (name == "any" || name == "ANY") return PrinterModel::Plain;
  return std::nullopt;
}

std::unique_ptr<PrinterCodes> MakePrinterCodes(PrinterModel model) {
  switch (model) {
    case PrinterModel::Mx80: return MakeEpsonMx80Codes();
    case PrinterModel::Diablo: return MakeDiabloF10Codes();
    case PrinterModel::Plain: break;
  }
  return MakePlainCodes();
}

// `head_` is made by calling `codes_`, so `codes_` must be declared before it in the class.
StreamInterpreter::StreamInterpreter(PrinterModel model, PrintLimits limits)
    : model_(model), codes_(MakePrinterCodes(model)), head_(codes_->PowerOn()), limits_(limits) {}

void StreamInterpreter::Run(std::string_view stream) {
  // Take leaves this flag set, so once a limit is passed, later calls read nothing.
  if (overLimit_) return;
  bytes_ += stream.size();
  const std::size_t characters = limits_.characters();
  std::size_t i = 0;
  while (i < stream.size()) {
    // Checked before each byte, so a stream that reaches a limit exactly at its end is not marked
    // as over it.
    if (head_.page() >= limits_.pages || head_.glyphs().size() >= characters) {
      overLimit_ = true;
      // If 100 bytes were added and reading stops at byte 60, 40 are taken off again.
      bytes_ -= stream.size() - i;  // what was read counts
      return;
    }
    unsigned char byte = static_cast<unsigned char>(stream[i]);
    if (Printable(byte)) {
      head_.Print(byte);
      ++printable_;
      ++i;
      continue;
    }
    CodeRead read = codes_->Read(stream.substr(i), head_);
    // A length of 0 would never advance `i`, so the loop must stop here.
    if (read.length == 0) {
      cut_ = true;
      return;
    }
    if (read.stray) ++stray_;
    i += read.length;
  }
}

Printout StreamInterpreter::Take() {
  Printout p;
  p.model = model_;
  // The head's measures are read before RestartAtTop below puts it back at form 0.
  p.formLength = head_.formLength();
  p.lineWidth = head_.lineWidth();
  // On the second form (page 1) of 9504 units, with the head at 432, this gives 9936.
  p.fedLength = head_.page() * head_.formLength() + head_.y();
  p.cutInSequence = cut_;
  p.strayCodes = stray_;
  p.streamBytes = bytes_;
  p.printableBytes = printable_;
  p.overLimit = overLimit_;
  p.glyphs = head_.TakeGlyphs();
  // Pages run to the last form with ink, so a closing form feed adds none and a blank printout has
  // 0.
  for (const PlacedGlyph& g : p.glyphs)
    if (Inked(g.byte)) p.pages = std::max(p.pages, g.page + 1);
  head_.RestartAtTop();
  cut_ = false;
  stray_ = 0;
  bytes_ = 0;
  printable_ = 0;
  return p;
}

Printout InterpretStream(std::string_view stream, PrinterModel model, PrintLimits limits) {
  StreamInterpreter interpreter(model, limits);
  interpreter.Run(stream);
  return interpreter.Take();
}

bool LooksBinary(const Printout& printout) {
  // Stray codes must number at least 8 and exceed 2% of the bytes: 8 in 399 bytes pass the test, 8
  // in 400 do not.
  if (printout.strayCodes >= 8 && printout.strayCodes * 50 > printout.streamBytes) return true;
  // Otherwise at least 512 bytes are needed, with under a quarter printable: 127 of 512 counts as
  // binary, 128 does not.
  return printout.streamBytes >= 512 && printout.printableBytes * 4 < printout.streamBytes;
}

}  // namespace korv::render
