// The paper a form is drawn on, and where the printer's print line and the
// top of its form fall on it.
#pragma once

#include <optional>
#include <string_view>

namespace korv::render {

enum class Paper {
  Fanfold,  // 8.5 x 11 inches, the tractor paper of the printers
  Letter,   // 8.5 x 11 inches
  A4,       // 210 x 297 mm
};

// "fanfold", "letter", "a4".
std::optional<Paper> ParsePaper(std::string_view name);

// In points (1/72 inch).
struct PaperGeometry {
  double width = 0;
  double height = 0;
  // Where the left end of the 8-inch print line and the top of the form
  // fall: the line is centred on the sheet, as on 8.5-inch tractor paper;
  // the form begins at the top edge.
  double lineLeft = 0;
  double formTop = 0;
};

PaperGeometry GeometryOf(Paper paper);

}  // namespace korv::render
