// The printouts made and sent on.
#include "cli/printout_command.h"

#include "cli/catalogue_writer.h"
#include "cli/output_file.h"
#include "store/file_steps.h"
#include "platform/host/host_clock.h"

namespace korv::cli {

namespace {

// Takes one printout from the options to its destination. RunPrintout checks where the output may
// go, reads the catalogue and settles the printer, drive size and date. The caller's `make` then
// fills a buffer in memory, which is either emitted byte for byte or rendered into pages. A
// printer or drive size named on the command line wins over the catalogue's own.
PrinterKind KindOfOption(const std::string& printer) {
  if (printer == "diablo") return PrinterKind::Diablo;
  if (printer == "any") return PrinterKind::Any;
  return PrinterKind::Mx80;
}

// Any and Unknown leave the switch and get the Plain model, so a kind without a model of its own
// still yields pages.
render::PrinterModel ModelOf(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::Mx80: return render::PrinterModel::Mx80;
    case PrinterKind::Diablo: return render::PrinterModel::Diablo;
    case PrinterKind::Any:
    case PrinterKind::Unknown: break;
  }
  return render::PrinterModel::Plain;
}

}  // namespace

void AddPrintoutOptions(CommandLine& command, PrintoutOptions& o, bool withDriveSize) {
  command.AddOption("--printer", o.printer, "mx80, diablo or any (default: the catalogue's printer)")
      .OneOf({"mx80", "diablo", "any"});
  if (withDriveSize) {
    command.AddOption("--drive-size", o.driveSize, "5.25 or 3.5: the label layout (default: the catalogue's drive size)")
        .OneOf({"5.25", "3.5"});
  }
  command.AddFlag("--raw", o.raw, "the printer stream itself, for a real printer (| lp -o raw), instead of pages");
  AddPageOptions(command, o.pages);
}

int RunPrintout(const PrintoutOptions& o, Tool& tool, const std::string& verb,
                const std::function<void(PrinterOutput&, const PrintoutSettings&, const CatalogueSnapshot&)>& make) {
  // The destination is looked at before the catalogue is read and `make` runs. With --raw only a
  // named file needs the check: an empty name or "-" names none.
  if (!o.raw) RefusePagesToTerminal(o.pages, tool, verb);
  else if (!o.pages.output.empty() && o.pages.output != "-") RefuseCatalogueFile(tool.host.files, o.pages.output);
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  PrintoutSettings settings;
  settings.printer = o.printer.empty() ? ParsePrinterKind(catalogue.settings.printerCode) : KindOfOption(o.printer);
  settings.driveSize = o.driveSize.empty() ? catalogue.settings.driveSize : o.driveSize;
  settings.date = DateTextOf(HostDateText());
  PrintedBytes stream;
  make(stream, settings, catalogue);
  if (o.raw) {
    if (!o.pages.outDir.empty()) throw ToolFailure(kExitUsage, verb + ": --raw writes to the standard output or -o FILE");
    tool.Emit(stream.bytes(), o.pages.output);
    return kExitOk;
  }
  // An empty stream is a failure only for pages. With --raw the branch above has already returned
  // kExitOk, even for zero bytes.
  if (stream.bytes().empty())
    throw ToolFailure(kExitNothingOrProblem, verb + ": the printer gets nothing for these disks: no page made");
  return RenderStream(stream.bytes(), "the " + verb, ModelOf(settings.printer), o.pages, tool, verb);
}

}  // namespace korv::cli
