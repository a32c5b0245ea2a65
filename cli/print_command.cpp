// korvane print: a printer stream (LPT1.PRN, or a print job piped in from
// KORVANE3) laid out as the printer would have printed it, as a PDF or PNG
// pages, to the standard output, a file, or a new file per job in a
// directory. The printer is the catalogue's unless one is named.
#include <system_error>

#include "cli/command.h"
#include "cli/page_output.h"
#include "store/catalogue_files.h"
#include "platform/host/dos_error.h"
#include "render/stream_interpreter.h"

namespace korv::cli {

namespace {

struct PrintOptions {
  std::string stream;  // empty or "-": the standard input
  std::string printer;
  PageOptions pages;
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

int RunPrint(const PrintOptions& o, Tool& tool) {
  RefusePagesToTerminal(o.pages, tool, "print");
  std::string stream = ReadStream(o, tool.host.files);
  if (stream.empty()) throw ToolFailure(kExitNothingOrProblem, "print: " + StreamName(o) + " is empty: nothing to print");
  render::PrinterModel model = o.printer.empty() ? CataloguePrinter(tool) : *render::ParsePrinterModel(o.printer);
  return RenderStream(stream, StreamName(o), model, o.pages, tool, "print");
}

}  // namespace

Command AddPrintCommand(CommandLine& korvane) {
  auto options = std::make_shared<PrintOptions>();
  CommandLine print = korvane.AddCommand(kPrintHelper.name, kPrintHelper.summary);
  print.AddOption("STREAM", options->stream, "the printer stream (default: the standard input)");
  AddPageOptions(print, options->pages);
  print.AddOption("--printer", options->printer, "mx80, diablo or any (default: the catalogue's printer, else mx80)")
      .OneOf({"mx80", "diablo", "any"});
  return {print, [options](Tool& tool) { return RunPrint(*options, tool); }};
}

}  // namespace korv::cli
