// The figure of the page renderer: the printed file list of a full
// catalogue (999 disks) rendered from its printer stream to a PDF, against
// cairo's own time to draw the same characters at the same places on blank
// PDF pages (the glyphs, positions and type sizes worked out beforehand).
// The ratio is the interpreter's and the layout's cost over the drawing
// library's. Repetitions are interleaved; the medians are compared.
//
// Prints commentary and one row in the figure form that scripts/run-bench
// collects: FIGURE|figure|measured|baseline|unit|ratio<=X|reps|spread|baseline is
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figure_rows.h"
#include "catalog/catalogue.h"
#include "render/page_drawing.h"
#include "render/stream_interpreter.h"
#include "render/typeface.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::bench {
namespace {

using Clock = std::chrono::steady_clock;

// 999 disks of 12 files (14985 records), printed by F7 from disk 1 to 999.
std::string FileListOfAFullCatalogue() {
  test::CatalogueFixture f;
  f.data.settings.recordCapacity = 15000;
  for (int d = 1; d <= 999; ++d) {
    test::DiskSpec disk{.number = d, .volume = "VOLUME " + std::to_string(d), .freeBytes = " 12345",
                        .comment = "Comment of disk " + std::to_string(d), .files = {}};
    for (int k = 1; k <= 12; ++k)
      disk.files.push_back({"FILE" + std::to_string(k), k % 3 ? "TXT" : "COM",
                            k % 4 ? std::string(17, '\xB0') : "described file   "});
    f.data.AddDisk(disk);
  }
  f.vm.Type("1\r999\r\r");
  f.RunFrom({PrintFilesByDisk});
  return f.vm.printed();
}

// The drawing alone: one run of glyphs a line, prepared beforehand.
struct Run {
  double sx, sy;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
};

std::vector<std::vector<Run>> PreparedPages(const render::Printout& p) {
  const render::Typeface& face = render::Typeface::Mono();
  const render::PaperGeometry paper = render::GeometryOf(render::Paper::Fanfold);
  std::vector<std::vector<Run>> pages(static_cast<std::size_t>(p.pages));
  const render::PlacedGlyph* last = nullptr;
  for (const render::PlacedGlyph& g : p.glyphs) {
    if (g.byte == ' ' || g.page >= p.pages) continue;
    std::vector<Run>& runs = pages[static_cast<std::size_t>(g.page)];
    double sx = render::XPoints(g.advance) / face.advance(), sy = 7.0 / face.capHeight();
    if (!last || last->y != g.y || last->page != g.page || last->advance != g.advance) runs.push_back({sx, sy, {}, {}, {}});
    last = &g;
    Run& run = runs.back();
    run.glyphs.push_back({face.Glyph(g.byte), paper.lineLeft + render::XPoints(g.x),
                          render::YPoints(g.y) + sy * face.capHeight()});
    run.clusters.push_back({static_cast<int>(face.Text(g.byte).size()), 1});
    run.text += face.Text(g.byte);
  }
  return pages;
}

cairo_status_t Append(void* closure, const unsigned char* bytes, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
  return CAIRO_STATUS_SUCCESS;
}

std::size_t DrawPrepared(const std::vector<std::vector<Run>>& pages) {
  const render::PaperGeometry paper = render::GeometryOf(render::Paper::Fanfold);
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, paper.width, paper.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, render::Typeface::Mono().face());
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const std::vector<Run>& runs : pages) {
    for (const Run& run : runs) {
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, run.sx, run.sy);
      cairo_set_font_matrix(cr, &m);
      cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()), run.glyphs.data(),
                             static_cast<int>(run.glyphs.size()), run.clusters.data(),
                             static_cast<int>(run.clusters.size()), cairo_text_cluster_flags_t{});
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf.size();
}

double Milliseconds(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace
}  // namespace korv::bench

int main() {
  using namespace korv;
  const std::string stream = bench::FileListOfAFullCatalogue();
  const render::Printout once = render::InterpretStream(stream, render::PrinterModel::Mx80);
  const auto prepared = bench::PreparedPages(once);
  std::printf("file list of 999 disks: %zu bytes of stream, %d pages, %zu characters\n", stream.size(), once.pages,
              once.glyphs.size());
  constexpr int kRepetitions = 7;
  std::vector<double> measured, baseline;
  bench::DrawPrepared(prepared);  // the font and cairo's caches warmed
  for (int r = 0; r < kRepetitions; ++r) {
    auto start = bench::Clock::now();
    render::Printout printout = render::InterpretStream(stream, render::PrinterModel::Mx80);
    std::size_t bytes = render::RenderPages(printout, render::Paper::Fanfold, render::PageFormat::Pdf).front().size();
    measured.push_back(bench::Milliseconds(start));
    start = bench::Clock::now();
    std::size_t plain = bench::DrawPrepared(prepared);
    baseline.push_back(bench::Milliseconds(start));
    if (r == 0) std::printf("PDF: %zu bytes rendered, %zu bytes drawn directly\n", bytes, plain);
  }
  bench::Summary m = bench::Summarise(measured), b = bench::Summarise(baseline);
  std::printf("rendered %.1f ms, cairo alone %.1f ms: %.2fx (target <= 3x)\n", m.median, b.median,
              m.median / b.median);
  bench::RatioRow("print: file list of 999 disks to PDF", m, b, "ms", 3,
                  "cairo drawing the same characters on blank PDF pages");
  return 0;
}
