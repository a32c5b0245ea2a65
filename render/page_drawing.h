// Printed characters drawn with cairo: the typeface scaled to each pitch,
// pages made as one PDF or as PNG images (one a page).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/paper.h"
#include "render/print_head.h"
#include "render/printer_codes.h"
#include "render/stream_interpreter.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace korv::render {

enum class PageFormat { Pdf, Png };

// "pdf", "png".
std::optional<PageFormat> ParsePageFormat(std::string_view name);

// The resolution of PNG pages.
constexpr double kPngDotsPerInch = 150;

// A document being made, page by page: a PDF holds all pages, PNG gives
// one image a page. Throws RenderError when cairo fails.
class PageSink {
 public:
  PageSink(PageFormat format, double widthPoints, double heightPoints);
  ~PageSink();
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;

  // A blank page to draw on, in points from its top left.
  cairo_t* BeginPage();
  void EndPage();
  // The bytes of the files made: one PDF, or one PNG per page.
  std::vector<std::string> Finish();

 private:
  PageFormat format_;
  double width_;
  double height_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::string pdf_;
  std::vector<std::string> images_;
};

// Draws printed characters, the top left of their form at (left, top)
// points. Blanks leave no mark. The characters keep the height of the
// printer's type whatever the pitch (condensed print is narrow, not small).
void DrawGlyphs(cairo_t* cr, std::span<const PlacedGlyph> glyphs, PrinterModel model, double left, double top);

// Every form of the printout on a page of the paper.
std::vector<std::string> RenderPages(const Printout& printout, Paper paper, PageFormat format);

// Points of a distance in the interpreter's units.
inline double XPoints(int units) { return units * 72.0 / kXUnitsPerInch; }
inline double YPoints(int units) { return units * 72.0 / kYUnitsPerInch; }

}  // namespace korv::render
