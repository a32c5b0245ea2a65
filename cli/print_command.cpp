// korvane print: a printer stream (LPT1.PRN, or a print job piped in from
// KORVANE3) laid out as the printer would have printed it, as a PDF or PNG
// pages, to the standard output, a file, or a new file per job in a
// directory. The printer is the catalogue's unless one is named.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <system_error>

#include "cli/command.h"
#include "cli/output_file.h"
#include "store/catalogue_files.h"
#include "platform/host/dos_error.h"
#include "render/label_sheet.h"
#include "render/page_drawing.h"
#include "render/stream_interpreter.h"
#include "render/typeface.h"

namespace korv::cli {

namespace {

struct PrintOptions {
  std::string stream;  // empty or "-": the standard input
  std::string output;
  std::string outDir;
  std::string format = "pdf";
  std::string printer;
  std::string paper = "fanfold";
  bool labels = false;
};

std::string StreamName(const PrintOptions& o) { return o.stream.empty() || o.stream == "-" ? "the standard input" : o.stream; }

std::string ReadStream(const PrintOptions& o, HostFiles& files) {
  bool standardInput = o.stream.empty() || o.stream == "-";
  try {
    return files.ReadWhole(standardInput ? std::string() : o.stream);
  } catch (const std::system_error& e) {
    throw ToolFailure(kExitNothingOrProblem, "print: cannot read " + StreamName(o) + ": " + e.code().message());
  }
}

// The printer of the catalogue in the current directory; the MX-80 where
// there is none (or its settings cannot be read).
render::PrinterModel CataloguePrinter(Tool& tool) {
  try {
    return render::ParsePrinterModel(tool.ReadCatalogue(true).settings.printerCode).value_or(render::PrinterModel::Mx80);
  } catch (const ToolFailure&) {
  }
  try {
    FileSystem& files = tool.host.catalogue;
    if (files.Exists("FIUSE.DAT")) {
      SettingsRecord settings = ParseSettings(files.ReadWhole("FIUSE.DAT"));
      return render::ParsePrinterModel(settings.printerCode).value_or(render::PrinterModel::Mx80);
    }
  } catch (const DosError&) {
  }
  return render::PrinterModel::Mx80;
}

// The name of a job's file in --out-dir: the local date and time.
std::string JobStem() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[32];
  std::strftime(stem, sizeof stem, "%Y-%m-%d_%H-%M-%S", &local);
  return stem;
}

// Page files of -o FILE: FILE itself for one, FILE-1.png, FILE-2.png...
// for several.
std::string PagePath(const std::string& path, std::size_t k, std::size_t count) {
  if (count == 1) return path;
  std::string::size_type dot = path.rfind('.');
  std::string::size_type slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(k + 1) + path.substr(dot);
}

void Deliver(const PrintOptions& o, Tool& tool, const std::vector<std::string>& files) {
  const std::string extension = o.format;
  if (!o.outDir.empty()) {
    WriteNewOutputFiles(tool.host.files, o.outDir, JobStem(), extension, files);
    return;
  }
  if (!o.output.empty() && o.output != "-") {
    // No page is written when one of them would land on a catalogue file.
    for (std::size_t k = 0; k < files.size(); ++k) RefuseCatalogueFile(tool.host.files, PagePath(o.output, k, files.size()));
    for (std::size_t k = 0; k < files.size(); ++k)
      WriteOutputFile(tool.host.files, PagePath(o.output, k, files.size()), files[k], &tool.err);
    return;
  }
  if (files.size() > 1)
    throw ToolFailure(kExitUsage, "print: " + std::to_string(files.size()) +
                                      " PNG pages cannot go to the standard output; give -o FILE or --out-dir DIR");
  tool.Emit(files.front());
}

int RunPrint(const PrintOptions& o, Tool& tool) {
  if (o.outDir.empty() && (o.output.empty() || o.output == "-") && &tool.out == &std::cout && isatty(STDOUT_FILENO))
    throw ToolFailure(kExitUsage, "print: the pages would go to the terminal; give -o FILE or --out-dir DIR, or a pipe (| lp)");
  if (!o.output.empty() && o.output != "-") RefuseCatalogueFile(tool.host.files, o.output);
  std::string stream = ReadStream(o, tool.host.files);
  if (stream.empty()) throw ToolFailure(kExitNothingOrProblem, "print: " + StreamName(o) + " is empty: nothing to print");
  render::PrinterModel model = o.printer.empty() ? CataloguePrinter(tool) : *render::ParsePrinterModel(o.printer);
  render::Paper paper = *render::ParsePaper(o.paper);
  render::PageFormat format = *render::ParsePageFormat(o.format);

  render::Printout whole = render::InterpretStream(stream, model);
  if (render::LooksBinary(whole))
    throw ToolFailure(kExitNothingOrProblem, "print: " + StreamName(o) + " is not a printer stream (a binary file?): nothing printed");
  if (whole.pages == 0) throw ToolFailure(kExitNothingOrProblem, "print: " + StreamName(o) + " prints nothing: no page made");

  std::vector<std::string> files;
  try {
    files = o.labels ? render::RenderLabelSheets(render::CutLabels(stream, model), paper, format)
                     : render::RenderPages(whole, paper, format);
  } catch (const render::RenderError& e) {
    throw ToolFailure(kExitNothingOrProblem, std::string("print: ") + e.what());
  }
  Deliver(o, tool, files);
  if (whole.cutInSequence) {
    tool.err << "korvane: print: " << StreamName(o) << " ends inside an escape sequence; the pages stop before it\n";
    return kExitNothingOrProblem;
  }
  return kExitOk;
}

}  // namespace

Command AddPrintCommand(CLI::App& korvane) {
  auto options = std::make_shared<PrintOptions>();
  CLI::App* print = korvane.add_subcommand(kPrintHelper.name, kPrintHelper.summary);
  print->add_option("STREAM", options->stream, "the printer stream (default: the standard input)");
  CLI::Option* output =
      print->add_option("-o,--output", options->output, "write to FILE (whole or not at all) instead of the standard output; "
                                                        "PNG pages as FILE-1, FILE-2...")
          ->type_name("FILE");
  print->add_option("--out-dir", options->outDir, "a new file in DIR named by the date and time, never replacing one")
      ->type_name("DIR")
      ->excludes(output);
  print->add_option("--format", options->format, "pdf (default) or png (one image a page)")
      ->check(CLI::IsMember({"pdf", "png"}));
  print->add_option("--printer", options->printer, "mx80, diablo or any (default: the catalogue's printer, else mx80)")
      ->check(CLI::IsMember({"mx80", "diablo", "any"}));
  print->add_option("--paper", options->paper, "fanfold (8.5 x 11 inches, default), letter or a4")
      ->check(CLI::IsMember({"fanfold", "letter", "a4"}));
  print->add_flag("--labels", options->labels, "disk labels: each in its own outlined area, several a sheet");
  return {print, [options](Tool& tool) { return RunPrint(*options, tool); }};
}

}  // namespace korv::cli
