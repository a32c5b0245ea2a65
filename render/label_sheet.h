// Disk labels on sheets: the label run cut into its labels (each begins
// where the printer's set-up codes are sent for a disk), and each label
// drawn in its own outlined area, as large as its lines, several a sheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/page_drawing.h"
#include "render/paper.h"
#include "render/stream_interpreter.h"

namespace korv::render {

// The codes the label run sends before each disk: condensed print and 1/8
// inch lines on the MX-80; 12 characters per inch and 1/8 inch lines on the
// daisy wheel. The plain printer gets none.
std::string_view LabelSetUpCodes(PrinterModel model);

// The label run read as the printer reads it, one printout per label (a
// disk whose set-up codes are followed by nothing gives none). For the
// plain printer, which gets no set-up codes, a label begins at each title
// line (a line ending in " #" and the disk number).
std::vector<Printout> CutLabels(std::string_view stream, PrinterModel model);

// The area of a label on the sheet, in points: its longest line and its
// lines at their spacing, with a margin inside the outline.
struct LabelSize {
  double width = 0;
  double height = 0;
};
LabelSize SizeOf(const Printout& label);

// The labels laid out row after row on sheets of the paper.
std::vector<std::string> RenderLabelSheets(const std::vector<Printout>& labels, Paper paper, PageFormat format);

}  // namespace korv::render
