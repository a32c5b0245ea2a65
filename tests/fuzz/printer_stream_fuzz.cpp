// Fuzz harness: any bytes read as each printer's stream, and as a label
// run, without harm; every character lands on the print line and on a form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/label_sheet.h"
#include "render/stream_interpreter.h"

namespace {

void Check(const korv::render::Printout& p) {
  for (const korv::render::PlacedGlyph& g : p.glyphs) {
    if (g.x < 0 || g.x >= p.lineWidth || g.y < 0 || g.page < 0) std::abort();
    bool inked = g.byte != ' ' && g.byte != 255;
    if (inked && g.page >= p.pages) std::abort();  // every inked form is a page
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  using korv::render::PrinterModel;
  for (PrinterModel model : {PrinterModel::Mx80, PrinterModel::Diablo, PrinterModel::Plain}) {
    Check(korv::render::InterpretStream(stream, model));
    for (const korv::render::Printout& label : korv::render::CutLabels(stream, model)) Check(label);
  }
  return 0;
}
