// Drawing the characters with cairo, and the PDF and PNG surfaces.
#include "render/page_drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "render/typeface.h"

namespace korv::render {

namespace {

// The em of the type, horizontally and vertically, in points. The dot
// matrix keeps its 9-dot height (capitals 7/72 inch) at every pitch; the
// daisy wheel's type is as wide as its spacing, up to pica size; the plain
// printer uses the font's own proportions.
struct TypeSize {
  double x = 0;
  double y = 0;
};

// Dividing the pitch by the face's advance gives the em at which one character fills exactly one
// pitch. At 12 per inch the pitch is 6 points; a face advancing 0.6 em would need an em of 10. On
// the daisy wheel only the height is clamped: a width of 15 keeps x at 15 and y at 12.
TypeSize SizeFor(PrinterModel model, int advance) {
  const Typeface& face = Typeface::Mono();
  double width = XPoints(advance) / face.advance();
  switch (model) {
    case PrinterModel::Mx80: return {width, 7.0 / face.capHeight()};
    case PrinterModel::Diablo: return {width, std::clamp(width, 6.0, 12.0)};
    case PrinterModel::Plain: break;
  }
  return {width, width};
}

// Cairo calls this whenever it has bytes to write, so the string behind closure must outlive the
// surface's last write.
cairo_status_t AppendToString(void* closure, const unsigned char* bytes, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
  return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw RenderError(std::string(what) + ": " + cairo_status_to_string(status));
}

bool Blank(std::uint8_t byte) { return byte == 32 || byte == 255 || byte == 0; }

}  // namespace

std::optional<PageFormat> ParsePageFormat(std::string_view name) {
  if (name == "pdf") return PageFormat::Pdf;
  if (name == "png") return PageFormat::Png;
  return std::nullopt;
}

PageSink::PageSink(PageFormat format, double widthPoints, double heightPoints)
    : format_(format), width_(widthPoints), height_(heightPoints) {
  // A PDF has one surface and one context for the whole document; for PNG both are made anew in
  // BeginPage.
  if (format_ == PageFormat::Pdf) {
    surface_ = cairo_pdf_surface_create_for_stream(AppendToString, &pdf_, width_, height_);
    Check(cairo_surface_status(surface_), "PDF surface");
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "korvane print");
    cr_ = cairo_create(surface_);
    Check(cairo_status(cr_), "PDF drawing");
  }
}

// Releases what an exception left open. Destroying a PDF surface may still write to pdf_, which is
// alive until this body ends.
PageSink::~PageSink() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_t* PageSink::BeginPage() {
  if (format_ == PageFormat::Pdf) return cr_;
  // At 150 dots per inch the scale is 2.083, so a letter page of 612 by 792 points becomes 1275 by
  // 1650 pixels.
  double scale = kPngDotsPerInch / 72;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(width_ * scale)),
                                        static_cast<int>(std::lround(height_ * scale)));
  Check(cairo_surface_status(surface_), "PNG surface");
  cr_ = cairo_create(surface_);
  // A new image surface starts out black, so the paper has to be painted before anything is drawn.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  // Lets callers draw in points for PNG just as for PDF.
  cairo_scale(cr_, scale, scale);
  return cr_;
}

void PageSink::EndPage() {
  // A cairo context keeps its first error and ignores later drawing, so this one check covers
  // everything drawn on the page.
  Check(cairo_status(cr_), "drawing");
  if (format_ == PageFormat::Pdf) {
    cairo_show_page(cr_);
    return;
  }
  cairo_destroy(cr_);
  // Cleared, like surface_ below, so that the destructor does not release it a second time.
  cr_ = nullptr;
  cairo_surface_flush(surface_);
  std::string png;
  Check(cairo_surface_write_to_png_stream(surface_, AppendToString, &png), "PNG image");
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  images_.push_back(std::move(png));
}

std::vector<std::string> PageSink::Finish() {
  if (format_ == PageFormat::Png) return std::move(images_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing writes the rest of the document through AppendToString; pdf_ is complete only after
  // this and must not be moved out earlier.
  cairo_surface_finish(surface_);
  Check(cairo_surface_status(surface_), "PDF document");
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return {std::move(pdf_)};
}

void DrawGlyphs(cairo_t* cr, std::span<const PlacedGlyph> glyphs, PrinterModel model, double left, double top) {
  const Typeface& face = Typeface::Mono();
  cairo_set_font_face(cr, face.face());
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::vector<cairo_glyph_t> run;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  std::size_t i = 0;
  while (i < glyphs.size()) {
    // One run: the characters of one line at one pitch.
    const PlacedGlyph& first = glyphs[i];
    TypeSize size = SizeFor(model, first.advance);
    // The line's top is where the print head's row begins; the baseline
    // sits the font's ascent below it, so that no glyph of the first line
    // reaches above the paper's top edge (with the cap height the tops of
    // accented capitals and brackets stood about 2 pt above it).
    double baseline = top + YPoints(first.y) + size.y * face.ascent();
    run.clear();
    clusters.clear();
    text.clear();
    for (; i < glyphs.size() && glyphs[i].y == first.y && glyphs[i].advance == first.advance; ++i) {
      const PlacedGlyph& g = glyphs[i];
      if (Blank(g.byte)) continue;
      run.push_back({face.Glyph(g.byte), left + XPoints(g.x), baseline});
      const std::string& utf8 = face.Text(g.byte);
      clusters.push_back({static_cast<int>(utf8.size()), 1});
      text += utf8;
    }
    if (run.empty()) continue;
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, size.x, size.y);
    cairo_set_font_matrix(cr, &matrix);
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), run.data(), static_cast<int>(run.size()),
                           clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  }
}

std::vector<std::string> RenderPages(const Printout& printout, Paper paper, PageFormat format) {
  PaperGeometry geometry = GeometryOf(paper);
  PageSink sink(format, geometry.width, geometry.height);
  std::span<const PlacedGlyph> all(printout.glyphs);
  std::size_t i = 0;
  // Relies on the glyphs being in page order, as each page takes the stretch starting at i. A page
  // without glyphs still gives a blank sheet.
  for (int page = 0; page < printout.pages; ++page) {
    std::size_t end = i;
    while (end < all.size() && all[end].page == page) ++end;
    cairo_t* cr = sink.BeginPage();
    DrawGlyphs(cr, all.subspan(i, end - i), printout.model, geometry.lineLeft, geometry.formTop);
    sink.EndPage();
    i = end;
  }
  return sink.Finish();
}

}  // namespace korv::render
