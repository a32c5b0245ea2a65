// The printed outputs of the catalogue rendered as pages: the demo
// catalogue's label, file list, volume list and printed search, printed by
// the program on the virtual machine and drawn by render/; the PDF read
// back with pdftotext shows each character where the printer put it, a
// page for each form, on the paper's size; a label's PNG matches the
// reference image within a small tolerance.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "render/label_sheet.h"
#include "render/page_drawing.h"
#include "render/stream_interpreter.h"
#include "tests/flow/printing_fixture.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

using render::PageFormat;
using render::Paper;
using render::PrinterModel;

constexpr double kPica = 7.2;                 // points a character at 10 per inch
constexpr double kCondensed = 8 * 72.0 / 132;  // at 132 on 8 inches

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The output of a command (our own arguments: a scratch file's path).
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct PdfFile {
  std::filesystem::path path;
  explicit PdfFile(const std::string& pdf) {
    path = std::filesystem::temp_directory_path() /
           ("korv-render-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pdf");
    std::ofstream(path, std::ios::binary) << pdf;
  }
  ~PdfFile() { std::filesystem::remove(path); }
  // The text of one page (from 1) laid out at a fixed pitch: one column a
  // character of that pitch, column 1 at `lineLeft` points (where the
  // paper puts the printer's column 1).
  std::string Text(int page, double pitch, double lineLeft = 18) const {
    return CommandOutput("pdftotext -fixed " + std::to_string(pitch) + " -x " + std::to_string(static_cast<int>(lineLeft)) +
                         " -y 0 -W 576 -H 842 -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                         path.string() + " - 2>&1");
  }
  std::string Info() const { return CommandOutput("pdfinfo " + path.string() + " 2>&1"); }
  // The least yMin of the words pdftotext finds on any page: where the
  // highest glyph box begins, in points from the page's top edge.
  double HighestWordTop() const {
    std::string html = CommandOutput("pdftotext -bbox " + path.string() + " - 2>&1");
    double least = 1e9;
    for (std::size_t at = 0; (at = html.find("yMin=\"", at)) != std::string::npos; at += 6)
      least = std::min(least, std::atof(html.c_str() + at + 6));
    return least;
  }
  static inline int counter = 0;
};

// A word as a PDF reader finds it (pdftotext -bbox): its page (from 1),
// its box in points from the page's top left, its text.
struct Word {
  int page = 0;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

double Attribute(const std::string& tag, const std::string& name) {
  std::size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::atof(tag.c_str() + at + name.size() + 3);
}

std::vector<Word> WordsOf(const PdfFile& pdf) {
  std::string html = CommandOutput("pdftotext -bbox " + pdf.path.string() + " - 2>&1");
  std::vector<Word> words;
  int page = 0;
  for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    if (html.compare(at, 6, "<page ") == 0) ++page;
    if (html.compare(at, 6, "<word ") != 0) continue;
    std::size_t close = html.find('>', at);
    std::size_t end = html.find("</word>", close);
    if (close == std::string::npos || end == std::string::npos) break;
    std::string tag = html.substr(at, close - at);
    words.push_back({page, Attribute(tag, "xMin"), Attribute(tag, "yMin"), Attribute(tag, "xMax"), Attribute(tag, "yMax"),
                     html.substr(close + 1, end - close - 1)});
  }
  return words;
}

// The tops of the lines of each page (from 1): the distinct yMin of its
// words, top to bottom.
std::map<int, std::vector<double>> LineTopsByPage(const std::vector<Word>& words) {
  std::map<int, std::vector<double>> tops;
  for (const Word& w : words) {
    std::vector<double>& page = tops[w.page];
    if (std::none_of(page.begin(), page.end(), [&](double y) { return std::abs(y - w.yMin) < 0.5; }))
      page.push_back(w.yMin);
  }
  for (auto& [page, ys] : tops) std::sort(ys.begin(), ys.end());
  return tops;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\f') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Whether some line shows `text` from column `column` (from 1).
bool ShowsAt(const std::vector<std::string>& lines, const std::string& text, int column) {
  for (const std::string& line : lines)
    if (line.size() >= column - 1 + text.size() && line.compare(column - 1, text.size(), text) == 0 &&
        line.find_first_not_of(' ') >= static_cast<std::size_t>(column - 1))
      return true;
  return false;
}

std::string Dump(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "|" + l + "\n";
  return out;
}

// The demo catalogue (MX-80, 3.5-inch labels) on the virtual machine, and
// what the program sends to the printer for each printed output.
struct RenderedPrintoutsOfTheDemo : ::testing::Test {
  std::string Printed(const std::vector<std::string>& readings, Screen first) {
    CatalogueFixture f;
    f.skipDataFiles = true;
    for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"})
      f.vm.WriteFile(name, ReadBytes(std::filesystem::path(KORV_SOURCE_DIR) / "demo/catalogue" / name));
    for (const std::string& r : readings) {
      if (r.size() == 2 && r[0] == '\0') f.vm.Press(r);
      else f.vm.Type(r);
    }
    f.RunFrom(first);
    return f.vm.printed();
  }
  std::string Labels() { return Printed({"x", "1\r5\r\r"}, {PrintDiskLabels}); }
  std::string FileList() { return Printed({"1\r5\r\r"}, {PrintFilesByDisk}); }
  std::string VolumeList() { return Printed({keys::F(2)}, {VolumeListMenu}); }
  std::string Search() { return Printed({keys::F(3), "*\r\r"}, {SearchMenu}); }
};

TEST_F(RenderedPrintoutsOfTheDemo, LabelPdfShowsTheLabelInCondensedPrint) {
  std::string stream = Labels();
  render::Printout printout = render::InterpretStream(stream, PrinterModel::Mx80);
  PdfFile pdf(render::RenderPages(printout, Paper::Fanfold, PageFormat::Pdf).front());
  std::vector<std::string> lines = TextLines(pdf.Text(1, kCondensed));
  const int margin = 1;
  EXPECT_TRUE(ShowsAt(lines, "DOS 3.3 SYSTEM       Free:  4096 #  1", margin)) << Dump(lines);
  EXPECT_TRUE(ShowsAt(lines, "COMMAND .COM   ANSI    .SYS   CONFIG  .SYS", margin)) << Dump(lines);
  EXPECT_TRUE(ShowsAt(lines, "GAMES                Free:125952 #  3", margin)) << Dump(lines);
  EXPECT_NE(pdf.Info().find("Page size:       612 x 792 pts"), std::string::npos) << pdf.Info();
  EXPECT_NE(pdf.Info().find("Pages:           1"), std::string::npos) << pdf.Info();
}

TEST_F(RenderedPrintoutsOfTheDemo, FileListPdfAtTenCharactersAnInch) {
  std::string stream = FileList();
  render::Printout printout = render::InterpretStream(stream, PrinterModel::Mx80);
  PdfFile pdf(render::RenderPages(printout, Paper::Fanfold, PageFormat::Pdf).front());
  std::vector<std::string> lines = TextLines(pdf.Text(1, kPica));
  const int margin = 1;
  EXPECT_TRUE(ShowsAt(lines, "KORVANE Software Index by Disk", margin + 24)) << Dump(lines);
  EXPECT_TRUE(ShowsAt(lines, "DISK :   1  VOLUME: DOS 3.3 SYSTEM        FREE BYTES:   4096", margin + 9))
      << Dump(lines);
  EXPECT_TRUE(ShowsAt(lines, std::string(70, '='), margin + 8)) << Dump(lines);
  EXPECT_TRUE(ShowsAt(lines, "COMMAND .COM", margin + 9)) << Dump(lines);
  EXPECT_NE(pdf.Info().find("Pages:           1"), std::string::npos) << pdf.Info();
}

TEST_F(RenderedPrintoutsOfTheDemo, VolumeListAndSearchPdfs) {
  {
    PdfFile pdf(render::RenderPages(render::InterpretStream(VolumeList(), PrinterModel::Mx80), Paper::A4,
                                    PageFormat::Pdf)
                    .front());
    // A4 is narrower: the 8-inch line is centred on it.
    std::vector<std::string> lines = TextLines(pdf.Text(1, kPica, (595.276 - 576) / 2));
    EXPECT_TRUE(ShowsAt(lines, "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER", 10)) << Dump(lines);
    EXPECT_TRUE(ShowsAt(lines, "DISK #   VOLUME             FREEBYTES", 1)) << Dump(lines);
    EXPECT_TRUE(ShowsAt(lines, "     4   *** NOT ON FILE ***       0", 1)) << Dump(lines);
    EXPECT_NE(pdf.Info().find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << pdf.Info();
  }
  {
    PdfFile pdf(render::RenderPages(render::InterpretStream(Search(), PrinterModel::Mx80), Paper::Letter,
                                    PageFormat::Pdf)
                    .front());
    std::vector<std::string> lines = TextLines(pdf.Text(1, kPica));
    EXPECT_TRUE(ShowsAt(lines, "KORVANE SOFTWARE INDEX BY FILE NAME OR EXTENSION", 5)) << Dump(lines);
    EXPECT_TRUE(ShowsAt(lines, "DISK #  NAME    .EXT   DESCRIPTION", 8)) << Dump(lines);
    EXPECT_TRUE(ShowsAt(lines, "  1  COMMAND .COM", 11)) << Dump(lines);
    EXPECT_NE(pdf.Info().find("Page size:       612 x 792 pts (letter)"), std::string::npos) << pdf.Info();
  }
}

// A file list of many disks: the report's own page advance (line feeds,
// not form feeds) carries the lines over the perforation where its line
// count puts them, and the closing form feed starts no page.
TEST(RenderedPrintoutsFileList, PagesWhereTheReportsLineCountPutsThem) {
  CatalogueFixture f;
  std::vector<DiskFile> files;
  for (int i = 1; i <= 120; ++i) files.push_back({"F" + std::to_string(i), "DAT"});
  f.data.AddDisk({.number = 1, .volume = "BIG", .freeBytes = "     0", .files = files});
  f.vm.Type("1\r1\r\r");
  f.RunFrom({PrintFilesByDisk});
  render::Printout p = render::InterpretStream(f.vm.printed(), PrinterModel::Mx80);
  // 117 files two to a line: 59 lines from line 9 of the first page. The
  // count reaches 62 after the file line on line 62; 66 - 62 + 3 empty
  // lines put the next one on line 4, below the same three empty lines as
  // the first page's title.
  auto lineOf = [&](const std::string& name) -> std::pair<int, int> {
    for (std::size_t i = 0; i + name.size() <= p.glyphs.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < name.size() && match; ++k) match = p.glyphs[i + k].byte == name[k];
      if (match) return {p.glyphs[i].page, p.glyphs[i].y / (render::kYUnitsPerInch / 6) + 1};
    }
    return {-1, -1};
  };
  EXPECT_EQ(lineOf("F1 "), std::make_pair(0, 9));
  EXPECT_EQ(lineOf("F105"), std::make_pair(0, 61));
  EXPECT_EQ(lineOf("F107"), std::make_pair(0, 62));
  EXPECT_EQ(lineOf("F109"), std::make_pair(1, 4));
  EXPECT_EQ(p.pages, 2);
  PdfFile pdf(render::RenderPages(p, Paper::Fanfold, PageFormat::Pdf).front());
  EXPECT_NE(pdf.Info().find("Pages:           2"), std::string::npos) << pdf.Info();
}

// A file list of many small disks over several forms, read back by a PDF
// reader: on every page the lines stand at the 1/6-inch spacing, at most
// one empty line apart (the empty line before a disk's heading), every
// page after the first begins below the same three-line margin as the
// first page's title, and nothing stands below the report's last line. A
// line count that took each disk heading (two lines) as three left the
// feed between report pages walking up the forms, a gap of some ten lines
// in the middle of a page.
TEST(RenderedPrintoutsFileList, EveryPageEvenlySpacedFromItsTopMargin) {
  CatalogueFixture f;
  for (int d = 1; d <= 40; ++d)
    f.data.AddDisk({.number = d,
                    .volume = "DISK" + std::to_string(d),
                    .freeBytes = "  1000",
                    .comment = "Comment of disk " + std::to_string(d),
                    .files = ManyFiles(1 + d % 5)});
  f.vm.Type("1\r40\r\r");
  f.RunFrom({PrintFilesByDisk});
  render::Printout p = render::InterpretStream(f.vm.printed(), PrinterModel::Mx80);
  PdfFile pdf(render::RenderPages(p, Paper::Fanfold, PageFormat::Pdf).front());
  std::map<int, std::vector<double>> tops = LineTopsByPage(WordsOf(pdf));
  ASSERT_GE(tops.size(), 4u) << "the list runs over several forms";
  ASSERT_FALSE(tops[1].empty());
  const double line = 12;  // 1/6 inch in points
  const double margin = tops[1].front();  // the title, on line 4
  EXPECT_NEAR(margin, 3 * line, 3) << "the title below three empty lines";
  for (const auto& [page, ys] : tops) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_FALSE(ys.empty());
    if (page > 1) {
      // The next disk's heading (after its own empty line) or file line.
      EXPECT_GE(ys.front(), margin - 0.1);
      EXPECT_LE(ys.front(), margin + line + 0.1);
    }
    EXPECT_LT(ys.back(), 62 * line) << "the last line above the form's bottom margin";
    for (std::size_t i = 1; i < ys.size(); ++i) {
      const double step = (ys[i] - ys[i - 1]) / line;
      EXPECT_NEAR(step, std::round(step), 0.01) << "line " << i << " off the 1/6-inch spacing";
      EXPECT_LE(step, 2.01) << "a gap of " << step - 1 << " empty lines before the line at " << ys[i] << " pt";
    }
  }
}

// The first line of a page stands wholly on the paper: no glyph box, an
// accented capital or a bracket included, begins above the top edge (a
// PDF reader's own reading of the page), on a page of every printer.
TEST(RenderedPrintoutsPage, TheFirstLineStandsBelowThePapersTopEdge) {
  for (PrinterModel model : {PrinterModel::Mx80, PrinterModel::Diablo, PrinterModel::Plain}) {
    SCOPED_TRACE(static_cast<int>(model));
    render::Printout p = render::InterpretStream("\x90MPTY [DISK] |\r\nSECOND LINE\r\n\f", model);
    PdfFile pdf(render::RenderPages(p, Paper::Fanfold, PageFormat::Pdf).front());
    const double top = pdf.HighestWordTop();
    EXPECT_GE(top, 0) << "a glyph box begins " << -top << " pt above the page";
    EXPECT_LT(top, 3) << "the first line stands at the top of the form";
  }
}

// Each form feed of a volume list longer than a page begins a page.
TEST(RenderedPrintoutsVolumeList, AFormFeedAPage) {
  CatalogueFixture f;
  for (int d = 1; d <= 70; ++d) f.data.AddDisk({.number = d, .volume = "V" + std::to_string(d), .freeBytes = "    10"});
  f.vm.Press(keys::F(2));
  f.RunFrom({VolumeListMenu});
  render::Printout p = render::InterpretStream(f.vm.printed(), PrinterModel::Mx80);
  EXPECT_EQ(p.pages, 2);
  PdfFile pdf(render::RenderPages(p, Paper::Fanfold, PageFormat::Pdf).front());
  std::vector<std::string> second = TextLines(pdf.Text(2, kPica));
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(ShowsAt(second, "    58   V58", 1)) << Dump(second);
}

// ------------------------------------------------------------ label sheets

// A box as a PDF reader draws it: the outline of a label, read from the
// page's unfilled paths (pdftocairo -svg), in points from the top left.
struct Box {
  int page = 0;
  double x = 0, y = 0, width = 0, height = 0;
};

std::vector<Box> OutlinesOf(const PdfFile& pdf, int pages) {
  std::vector<Box> boxes;
  for (int page = 1; page <= pages; ++page) {
    std::string svg = CommandOutput("pdftocairo -svg -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                    pdf.path.string() + " - 2>&1");
    for (std::size_t at = 0; (at = svg.find("<path style=\"fill:none", at)) != std::string::npos; ++at) {
      std::size_t d = svg.find(" d=\"", at);
      if (d == std::string::npos) break;
      double x0, y0, x1, y1, x2, y2, x3, y3;
      if (std::sscanf(svg.c_str() + d + 4, "M %lf %lf L %lf %lf L %lf %lf L %lf %lf Z", &x0, &y0, &x1, &y1, &x2, &y2, &x3,
                      &y3) == 8)
        boxes.push_back({page, std::min(x0, x2), std::min(y0, y2), std::abs(x2 - x0), std::abs(y2 - y0)});
    }
  }
  return boxes;
}

int PagesOf(const PdfFile& pdf) {
  std::string info = pdf.Info();
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The labels of a run drawn on sheets, read back by a PDF reader: every
// box the same size, as large as the largest label; the boxes in order
// left to right, top to bottom, each holding its own label's title; every
// sheet but the last full, the last filled from its start. Labels of
// different widths (3.5-inch: a short comment and one name, or a long one
// and full rows) and heights (5.25-inch: 12, 24 and 36 lines) left holes
// in the sheet when each box was as large as its own label.
// F6's label run for disks 1 to `disks`, each with `files(d)` files and a
// short or a long comment, on the MX-80.
std::string LabelRun(const std::string& driveSize, int disks, int (*files)(int disk)) {
  CatalogueFixture f;
  f.data.settings.printerCode = "MX-80";
  f.data.settings.driveSize = driveSize;
  for (int d = 1; d <= disks; ++d) {
    const std::string number = (d < 10 ? "0" : "") + std::to_string(d);
    f.data.AddDisk({.number = d,
                    .volume = "VOL" + number,
                    .freeBytes = "  1000",
                    .comment = d % 2 ? "Short" : std::string(60, 'C'),
                    .files = ManyFiles(files(d))});
  }
  f.vm.Type("x");
  f.vm.Type("1\r" + std::to_string(disks) + "\r\r");
  f.RunFrom({PrintDiskLabels});
  return f.vm.printed();
}

TEST(RenderedPrintoutsLabelSheet, BoxesOfOneSizePackedInOrder) {
  struct Case {
    std::string driveSize;
    int disks;
    int (*files)(int disk);
    bool widthsDiffer;  // else heights
  };
  const Case cases[] = {
      {"3.5", 11, [](int d) { return d % 3 == 0 ? 1 : 30; }, true},
      {"5.25", 7, [](int d) { return d % 4 == 0 ? 110 : d % 4 == 2 ? 60 : d; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driveSize);
    std::vector<render::Printout> labels = render::CutLabels(LabelRun(c.driveSize, c.disks, c.files), PrinterModel::Mx80);
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(c.disks));
    double least = 1e9, most = 0;
    for (const render::Printout& label : labels) {
      render::LabelSize size = render::SizeOf(label);
      least = std::min(least, c.widthsDiffer ? size.width : size.height);
      most = std::max(most, c.widthsDiffer ? size.width : size.height);
    }
    ASSERT_GT(most - least, 18) << "the labels differ in size by a quarter inch or more";

    PdfFile pdf(render::RenderLabelSheets(labels, Paper::Fanfold, PageFormat::Pdf).front());
    const int pages = PagesOf(pdf);
    std::vector<Box> boxes = OutlinesOf(pdf, pages);
    ASSERT_EQ(boxes.size(), labels.size());
    for (const Box& b : boxes) {
      EXPECT_NEAR(b.width, boxes.front().width, 0.01);
      EXPECT_NEAR(b.height, boxes.front().height, 0.01);
    }
    EXPECT_NEAR(c.widthsDiffer ? boxes.front().width : boxes.front().height, most, 0.01) << "the largest label's";

    // The grid of the first sheet: its columns from its first row, its rows.
    std::vector<double> xs, ys;
    for (const Box& b : boxes) {
      if (b.page != 1) continue;
      if (std::none_of(xs.begin(), xs.end(), [&](double x) { return std::abs(x - b.x) < 0.01; })) xs.push_back(b.x);
      if (std::none_of(ys.begin(), ys.end(), [&](double y) { return std::abs(y - b.y) < 0.01; })) ys.push_back(b.y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const std::size_t perSheet = xs.size() * ys.size();
    EXPECT_EQ(static_cast<std::size_t>(pages), (labels.size() + perSheet - 1) / perSheet);
    if (c.widthsDiffer) {
      EXPECT_GE(xs.size(), 2u) << "several across";
    }

    // The k-th label of the run in the k-th place of the grid, its title in
    // its box.
    std::vector<Word> words = WordsOf(pdf);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      SCOPED_TRACE("label " + std::to_string(k + 1));
      const Box& b = boxes[k];
      EXPECT_EQ(b.page, static_cast<int>(k / perSheet) + 1);
      EXPECT_NEAR(b.x, xs[k % perSheet % xs.size()], 0.01);
      EXPECT_NEAR(b.y, ys[k % perSheet / xs.size()], 0.01);
      const std::string title = std::string("VOL") + (k + 1 < 10 ? "0" : "") + std::to_string(k + 1);
      auto word = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == title; });
      ASSERT_NE(word, words.end());
      EXPECT_EQ(word->page, b.page);
      EXPECT_GT(word->xMin, b.x);
      EXPECT_LT(word->xMin, b.x + 12);
      EXPECT_GT(word->yMin, b.y);
      EXPECT_LT(word->yMin, b.y + 12);
    }
  }
}

// ------------------------------------------------------------ the label PNG

struct Image {
  int width = 0, height = 0;
  std::vector<int> gray;  // 0 black .. 255 white
};

cairo_status_t ReadFromString(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<std::string_view*>(closure);
  if (source->size() < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(source->data(), length, data);
  source->remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

Image Decode(const std::string& png) {
  std::string_view source(png);
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadFromString, &source);
  Image image;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(rgb);
    image.width = cairo_image_surface_get_width(rgb);
    image.height = cairo_image_surface_get_height(rgb);
    const unsigned char* row = cairo_image_surface_get_data(rgb);
    int stride = cairo_image_surface_get_stride(rgb);
    for (int y = 0; y < image.height; ++y, row += stride)
      for (int x = 0; x < image.width; ++x) {
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        image.gray.push_back(static_cast<int>(((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10);
      }
    cairo_surface_destroy(rgb);
  }
  cairo_surface_destroy(s);
  return image;
}

TEST_F(RenderedPrintoutsOfTheDemo, LabelPngMatchesTheReference) {
  std::vector<render::Printout> labels = render::CutLabels(Labels(), PrinterModel::Mx80);
  ASSERT_EQ(labels.size(), 4u) << "disks 1, 2, 3 and 5 are on file";
  labels.resize(1);
  std::string png = render::RenderLabelSheets(labels, Paper::Fanfold, PageFormat::Png).front();
  std::filesystem::path reference = std::filesystem::path(KORV_SOURCE_DIR) / "tests/flow/reference/demo_label_1.png";
  if (!std::filesystem::exists(reference) || std::getenv("KORV_UPDATE_REFERENCES")) {
    std::filesystem::create_directories(reference.parent_path());
    std::ofstream(reference, std::ios::binary) << png;
    GTEST_SKIP() << "reference image made: " << reference << " (check it in)";
  }
  Image want = Decode(ReadBytes(reference));
  Image got = Decode(png);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  // Another version of the font rasteriser may shade edges differently: a
  // few pixels turned far from the reference are allowed, a third of a
  // percent of the ink; one character missing turns about 47 of 7000.
  long ink = 0, differing = 0;
  for (std::size_t i = 0; i < want.gray.size(); ++i) {
    if (want.gray[i] < 128) ++ink;
    if (std::abs(want.gray[i] - got.gray[i]) > 96) ++differing;
  }
  ASSERT_GT(ink, 2000) << "the reference shows a label";
  EXPECT_LE(differing, ink / 300) << differing << " of " << ink << " inked pixels differ";
}

}  // namespace
}  // namespace korv::test

namespace korv::test {
namespace {

// A printed search longer than a page: the form feed after the 55th match,
// a line end and three empty lines put the continuation heading on line 5
// of the second page and the 56th match on line 7.
TEST(RenderedPrintoutsSearch, ContinuesOnTheNextFormAfterItsFormFeed) {
  CatalogueFixture f;
  std::vector<DiskFile> files;
  for (int i = 1; i <= 60; ++i) files.push_back({"F" + std::to_string(i), "DAT"});
  f.data.AddDisk({.number = 1, .volume = "BIG", .freeBytes = "     0", .files = files});
  f.vm.Press(keys::F(3));
  f.vm.Type("*\r\r");
  f.RunFrom({SearchMenu});
  render::Printout p = render::InterpretStream(f.vm.printed(), PrinterModel::Mx80);
  auto at = [&](const std::string& text) -> std::pair<int, int> {
    for (std::size_t i = 0; i + text.size() <= p.glyphs.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < text.size() && match; ++k) match = p.glyphs[i + k].byte == text[k];
      if (match) return {p.glyphs[i].page, p.glyphs[i].y / (render::kYUnitsPerInch / 6) + 1};
    }
    return {-1, -1};
  };
  EXPECT_EQ(at("KORVANE SOFTWARE INDEX"), std::make_pair(0, 5));
  EXPECT_EQ(at("F1 "), std::make_pair(0, 9));
  EXPECT_EQ(at("F55"), std::make_pair(0, 63));
  EXPECT_EQ(at("DISK #  NAME    .EXT    DESCRIPTION"), std::make_pair(1, 5));
  EXPECT_EQ(at("F56"), std::make_pair(1, 7));
  EXPECT_EQ(p.pages, 2) << "the closing form feed starts no page";
}

}  // namespace
}  // namespace korv::test
