// korvane export: the whole catalogue as CSV, JSON or a self-contained HTML
// page, to the standard output or, whole or not at all, to a file.
#include <optional>

#include "cli/catalogue_csv.h"
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/disk_json.h"
#include "cli/html_page.h"
#include "cli/store_facts.h"

namespace korv::cli {

namespace {

struct ExportOptions {
  std::string format;
  std::string output;
  std::string disks;
};

// Without --format the form is that of the output file's extension.
std::string FormatOf(const ExportOptions& options) {
  if (!options.format.empty()) return options.format;
  std::string::size_type dot = options.output.rfind('.');
  std::string extension = dot == std::string::npos ? "" : options.output.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "csv" || extension == "json" || extension == "html") return extension;
  if (extension == "htm") return "html";
  throw ToolFailure(kExitUsage, "export: --format csv, json or html is needed\nRun with --help for more information.");
}

int RunExport(const ExportOptions& options, Tool& tool) {
  std::string format = FormatOf(options);
  const DiskSelection selection =
      options.disks.empty() ? DiskSelection() : DiskSelection::Parse(options.disks, "export");
  CatalogueSnapshot catalogue = SelectedCatalogue(tool.ReadCatalogue(), selection);
  SideStoreQueries store = OpenFacts(tool, catalogue, false);
  // The page reads the disks in place in the catalogue's bytes and goes
  // out as it is made.
  if (format == "html") {
    tool.EmitInParts([&](const Tool::PartWriter& write) { WriteHtmlPage(catalogue, store, write); },
                     options.output);
    return kExitOk;
  }
  // CSV and JSON likewise, one disk at a time; the store's facts, where
  // there are some, read in one pass before.
  std::optional<CatalogueFacts> facts;
  if (store.available()) facts.emplace(store, DisksOf(catalogue));
  else facts.emplace();
  tool.EmitInParts(
      [&](const Tool::PartWriter& write) {
        if (format == "csv") return WriteCatalogueCsv(catalogue, *facts, write);
        WriteCatalogueJson(
            catalogue, [&](JsonValue& json, const Disk& disk) { AddFactsJson(json, facts->Of(disk.number)); },
            write);
      },
      options.output);
  return kExitOk;
}

}  // namespace

Command AddExportCommand(CommandLine& korvane) {
  auto options = std::make_shared<ExportOptions>();
  CommandLine exporter = korvane.AddCommand("export", "the whole catalogue as CSV, JSON or one HTML page");
  exporter.AddOption("--format", options->format, "csv, json or html (default: from the -o file's extension)")
      .OneOf({"csv", "json", "html"});
  exporter.AddOption("-o,--output", options->output, "write to FILE (whole or not at all) instead of the standard output")
      .TypeName("FILE");
  AddDisksOption(exporter, options->disks);
  return {exporter, [options](Tool& tool) { return RunExport(*options, tool); }};
}

}  // namespace korv::cli
