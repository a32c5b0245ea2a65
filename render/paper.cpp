// Paper sizes and the print line placed on them.
#include "render/paper.h"

namespace korv::render {

std::optional<Paper> ParsePaper(std::string_view name) {
  if (name == "fanfold") return Paper::Fanfold;
  if (name == "letter") return Paper::Letter;
  if (name == "a4") return Paper::A4;
  return std::nullopt;
}

PaperGeometry GeometryOf(Paper paper) {
  constexpr double kInch = 72;
  constexpr double kPrintLine = 8 * kInch;
  PaperGeometry g;
  if (paper == Paper::A4) {
    g.width = 210 / 25.4 * kInch;
    g.height = 297 / 25.4 * kInch;
  } else {
    // Fanfold and letter share one size.
    g.width = 8.5 * kInch;
    g.height = 11 * kInch;
  }
  // Centres the 8 inch line: on letter (612 - 576) / 2 leaves 18 points each side, on A4 about
  // 9.6.
  g.lineLeft = (g.width - kPrintLine) / 2;
  g.formTop = 0;
  return g;
}

}  // namespace korv::render
