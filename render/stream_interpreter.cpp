// The loop over the stream: printable bytes to the head, control codes to
// the printer's own reader.
#include "render/stream_interpreter.h"

#include <algorithm>

namespace korv::render {

namespace {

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
    // Plain leaves the switch so that the final return also serves any value outside the
    // enumerators.
    case PrinterModel::Plain: break;
  }
  return MakePlainCodes();
}

// The head comes from codes_, so codes_ must stay declared before head_ in the class: members are
// initialised in declaration order.
StreamInterpreter::StreamInterpreter(PrinterModel model)
    : model_(model), codes_(MakePrinterCodes(model)), head_(codes_->PowerOn()) {}

void StreamInterpreter::Run(std::string_view stream) {
  bytes_ += stream.size();
  std::size_t i = 0;
  while (i < stream.size()) {
    unsigned char byte = static_cast<unsigned char>(stream[i]);
    if (Printable(byte)) {
      head_.Print(byte);
      ++i;
      continue;
    }
    CodeRead read = codes_->Read(stream.substr(i), head_);
    // A zero length cannot advance i, so the loop must stop here. The remaining bytes are not kept
    // for a later Run.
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
  p.formLength = head_.formLength();
  p.lineWidth = head_.lineWidth();
  // Must be read before RestartAtTop zeroes page and y. On 9504-unit forms, page 1 with y 288
  // gives 9792.
  p.fedLength = head_.page() * head_.formLength() + head_.y();
  p.cutInSequence = cut_;
  p.strayCodes = stray_;
  p.streamBytes = bytes_;
  p.glyphs = head_.TakeGlyphs();
  // Pages count from 0, so an inked glyph on page 2 makes three pages, even if the forms before it
  // are blank.
  for (const PlacedGlyph& g : p.glyphs)
    if (Inked(g.byte)) p.pages = std::max(p.pages, g.page + 1);
  head_.RestartAtTop();
  cut_ = false;
  stray_ = 0;
  bytes_ = 0;
  return p;
}

Printout InterpretStream(std::string_view stream, PrinterModel model) {
  StreamInterpreter interpreter(model);
  interpreter.Run(stream);
  return interpreter.Take();
}

bool LooksBinary(const Printout& printout) {
  // Both tests must hold: at least 8 strays, and more than one in 50 bytes. Eight strays in 399
  // bytes pass (400 > 399); in 400 bytes they do not.
  return printout.strayCodes >= 8 && printout.strayCodes * 50 > printout.streamBytes;
}

}  // namespace korv::render
