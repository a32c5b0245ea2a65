// Disk labels on sheets: the label run cut into its labels (each begins
// where the printer's set-up codes are sent for a disk), and each label
// drawn in an outlined box of the run's one label size, several a sheet.
#pragma once

#include <cstddef>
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

// One box for every label of a run: as wide as the widest label and as
// tall as the tallest, so that the boxes stand in a regular grid, as on
// label stock, and a short label leaves no hole beside a long one.
LabelSize CommonLabelSize(const std::vector<Printout>& labels);

// The boxes of a sheet: as many across and down as fit within the sheet's
// margins (at least one of each; a box larger than the sheet runs off it).
struct LabelGrid {
  LabelSize box;
  int columns = 1;
  int rows = 1;
};
LabelGrid GridOf(LabelSize box, Paper paper);

// Where the k-th label of a run (from 0) goes: its sheet (from 0) and the
// top left of its box in points, the boxes filled in order, left to right
// and top to bottom, sheet after sheet.
struct LabelPlace {
  int sheet = 0;
  double x = 0;
  double y = 0;
};
LabelPlace PlaceOf(const LabelGrid& grid, std::size_t k);

// The labels of a run in their boxes, in order, on sheets of the paper.
std::vector<std::string> RenderLabelSheets(const std::vector<Printout>& labels, Paper paper, PageFormat format);

}  // namespace korv::render
