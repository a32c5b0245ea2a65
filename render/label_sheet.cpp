// Cutting the label run at its set-up codes, and the sheets of labels.
#include "render/label_sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace korv::render {

namespace {

constexpr double kInch = 72;
constexpr double kSheetMargin = 0.25 * kInch;
constexpr double kGap = 0.15 * kInch;
constexpr double kInside = 0.08 * kInch;  // between the outline and the text

// Where each label of a run begins in the stream.
std::vector<std::size_t> LabelStarts(std::string_view stream, std::string_view codes) {
  std::vector<std::size_t> starts;
  // The search resumes after the codes just found, so matches never overlap and the offsets come
  // out ascending, as CutLabels needs them.
  for (std::size_t at = stream.find(codes); at != std::string_view::npos; at = stream.find(codes, at + codes.size()))
    starts.push_back(at);
  return starts;
}

// A plain label's title line ends in " #" and the disk number, right-aligned
// in three places.
bool TitleLine(std::string_view line) {
  // The test reads the last five characters: " #  7" and " # 42" pass, while a line ending in "#7"
  // fails because the number must fill three places.
  if (line.size() < 5) return false;
  std::string_view tail = line.substr(line.size() - 5);
  if (tail[0] != ' ' || tail[1] != '#' || tail[4] < '0' || tail[4] > '9') return false;
  return (tail[2] == ' ' || (tail[2] >= '0' && tail[2] <= '9')) && (tail[3] == ' ' || (tail[3] >= '0' && tail[3] <= '9'));
}

std::vector<std::size_t> TitleLineStarts(std::string_view stream) {
  std::vector<std::size_t> starts;
  std::size_t begin = 0;
  while (begin < stream.size()) {
    std::size_t end = stream.find('\n', begin);
    // A last line with no newline runs to the end of the stream. `next` is always past `begin`, so
    // the loop ends.
    std::size_t next = end == std::string_view::npos ? stream.size() : end + 1;
    // Line ends are stripped from this view only. `begin` still marks the line's offset in the
    // stream, which is what gets stored.
    std::string_view line = stream.substr(begin, next - begin);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (TitleLine(line)) starts.push_back(begin);
    begin = next;
  }
  return starts;
}

}  // namespace

std::string_view LabelSetUpCodes(PrinterModel model) {
  switch (model) {
    // The literals are split because a hex escape takes every hex digit after it: "\x1b0" would be
    // one escape, not ESC and "0".
    case PrinterModel::Mx80: return "\x0f\x1b" "0";
    // E10 sets 10/120 inch a character, L06 sets 6/48 inch a line.
    case PrinterModel::Diablo: return "\x1b" "E10" "\x1b" "L06";
    case PrinterModel::Plain: break;
  }
  // The empty view is what makes CutLabels look for title lines instead.
  return {};
}

std::vector<Printout> CutLabels(std::string_view stream, PrinterModel model) {
  std::string_view codes = LabelSetUpCodes(model);
  std::vector<std::size_t> starts = codes.empty() ? TitleLineStarts(stream) : LabelStarts(stream, codes);
  // Text before the first start becomes a piece of its own, and a stream with no start at all is
  // one piece. The stream's size, added last, closes the final piece.
  if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
  starts.push_back(stream.size());
  // One interpreter reads the whole run, so pitch and spacing carry over from label to label as on
  // the printer.
  StreamInterpreter interpreter(model);
  std::vector<Printout> labels;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    interpreter.Run(stream.substr(starts[k], starts[k + 1] - starts[k]));
    Printout label = interpreter.Take();
    // A piece without ink is still kept if it had stray codes or broke off inside one, so that the
    // caller can see this.
    if (label.pages > 0 || label.cutInSequence || label.strayCodes > 0) labels.push_back(std::move(label));
  }
  return labels;
}

LabelSize SizeOf(const Printout& label) {
  int right = 0;
  // Starting from the paper fed counts blank lines at the label's end in its height.
  int bottom = label.fedLength;
  for (const PlacedGlyph& g : label.glyphs) {
    if (g.byte == ' ') continue;
    right = std::max(right, g.x + g.advance);
    bottom = std::max(bottom, g.page * label.formLength + g.y + g.spacing);
  }
  // Thirty characters of 110 units reach 3300 units, or 180 points, so the box is 180 + 2 * 5.76 =
  // 191.52 points wide.
  return {XPoints(right) + 2 * kInside, YPoints(bottom) + 2 * kInside};
}

LabelSize CommonLabelSize(const std::vector<Printout>& labels) {
  LabelSize common;
  for (const Printout& label : labels) {
    LabelSize size = SizeOf(label);
    common.width = std::max(common.width, size.width);
    common.height = std::max(common.height, size.height);
  }
  return common;
}

LabelGrid GridOf(LabelSize box, Paper paper) {
  PaperGeometry geometry = GeometryOf(paper);
  // n boxes have only n - 1 gaps between them; adding one gap to the space lets each box count as
  // box plus gap. On 612 points, 586.8 / (191.52 + 10.8) is 2.9, so two columns.
  const double across = geometry.width - 2 * kSheetMargin + kGap;
  const double down = geometry.height - 2 * kSheetMargin + kGap;
  LabelGrid grid;
  grid.box = box;
  // A box that fits exactly fits, whatever the rounding of the division.
  constexpr double kSlack = 1e-6;
  // The minimum of one also keeps PlaceOf from dividing by zero.
  grid.columns = std::max(1, static_cast<int>(std::floor(across / (box.width + kGap) + kSlack)));
  grid.rows = std::max(1, static_cast<int>(std::floor(down / (box.height + kGap) + kSlack)));
  return grid;
}

LabelPlace PlaceOf(const LabelGrid& grid, std::size_t k) {
  const std::size_t perSheet = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
  // With 2 columns and 8 rows, label 19 is on sheet 1 at position 3, which is column 1, row 1.
  const std::size_t onSheet = k % perSheet;
  LabelPlace place;
  place.sheet = static_cast<int>(k / perSheet);
  place.x = kSheetMargin + static_cast<double>(onSheet % static_cast<std::size_t>(grid.columns)) * (grid.box.width + kGap);
  place.y = kSheetMargin + static_cast<double>(onSheet / static_cast<std::size_t>(grid.columns)) * (grid.box.height + kGap);
  return place;
}

std::vector<std::string> RenderLabelSheets(const std::vector<Printout>& labels, Paper paper, PageFormat format) {
  PaperGeometry geometry = GeometryOf(paper);
  PageSink sink(format, geometry.width, geometry.height);
  const LabelGrid grid = GridOf(CommonLabelSize(labels), paper);
  cairo_t* cr = nullptr;
  // No label has sheet -1, so the first one opens a page.
  int sheet = -1;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const Printout& label = labels[k];
    const LabelPlace place = PlaceOf(grid, k);
    if (place.sheet != sheet) {
      // EndPage destroys the PNG context, so `cr` must be replaced by the next BeginPage before
      // anything is drawn.
      if (cr) sink.EndPage();
      cr = sink.BeginPage();
      sheet = place.sheet;
    }
    // Set again for each label, because DrawGlyphs leaves the colour black.
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    cairo_set_line_width(cr, 0.5);
    cairo_rectangle(cr, place.x, place.y, grid.box.width, grid.box.height);
    cairo_stroke(cr);
    // A label is one piece of label stock: its lines run on past a form's
    // end, so every character is drawn on the label's own continuous strip.
    std::vector<PlacedGlyph> strip = label.glyphs;
    // DrawGlyphs ignores `page`, so without this shift a second form's lines would print over the
    // first's.
    for (PlacedGlyph& g : strip) {
      g.y += g.page * label.formLength;
      g.page = 0;
    }
    DrawGlyphs(cr, strip, label.model, place.x + kInside, place.y + kInside);
  }
  if (cr) sink.EndPage();
  return sink.Finish();
}

}  // namespace korv::render
