// korvane show N...: each disk whole: its header, its comment, and every
// file with its description; where `korvane add` took it from, when it did.
#include "cli/command.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "store/catalogue_layout.h"
#include "index/side_store.h"
#include "platform/host/dos_error.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"

namespace korv::cli {

namespace {

struct ShowOptions {
  std::vector<int> numbers;
  FormFlags flags;
};

// Where the tool added the disk from (the side store), as the host names it.
std::optional<std::string> SourceOf(SideStore& store, const Disk& disk) {
  std::optional<DiskRow> facts = store.FactsOf(disk, false);
  if (!facts) return std::nullopt;
  return facts->sourcePath;
}

void AppendDisk(std::string& out, const Disk& disk, const std::optional<std::string>& source) {
  AppendLine(out, "Disk " + std::to_string(disk.number) + ": " + MeantText(disk.volume));
  std::string freeBytes = MeantText(disk.freeBytes);
  AppendLine(out, "Free bytes: " + (freeBytes.empty() ? std::string("unknown") : freeBytes));
  std::string files = std::to_string(disk.files.size());
  if (disk.blockCut) {
    files += " (the block is longer than " + std::to_string(kBufferEntries) + " records: the files past record " +
             std::to_string(disk.firstRecord + kBufferEntries - 1) + " are not read)";
  }
  AppendLine(out, "Files: " + files);
  AppendLine(out, "Records: " + std::to_string(disk.firstRecord) + "-" + std::to_string(disk.lastRecord));
  AppendLine(out, "Comment: " + MeantText(disk.comment));
  if (source) out += "Source: " + *source + "\n";
  if (!disk.files.empty()) out += '\n';
  for (const DiskFileEntry& file : disk.files)
    AppendLine(out, "  " + PadCp437(FileNameCp437(file), 12) + "  " + MeantText(file.description));
}

int RunShow(const ShowOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  // The side store is a help; the catalogue is shown without it.
  std::unique_ptr<SideStore> store = SideStore::OpenBeside(tool.host.catalogue, "", SideStore::Access::Read);
  std::string text;
  nlohmann::json list = nlohmann::json::array();
  int status = kExitOk;
  for (int number : options.numbers) {
    std::optional<Disk> disk = DiskOf(catalogue, number);
    if (!disk) {
      tool.err << "korvane: disk " << number << " is not in the catalogue\n";
      status = kExitNothingOrProblem;
      continue;
    }
    if (!text.empty()) text += '\n';
    std::optional<std::string> source = SourceOf(*store, *disk);
    AppendDisk(text, *disk, source);
    nlohmann::json json = DiskJson(*disk, true);
    if (source) json["source"] = *source;
    list.push_back(std::move(json));
  }
  tool.Emit(options.flags.json ? JsonText(list) : text);
  return status;
}

}  // namespace

Command AddShowCommand(CLI::App& korvane) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = korvane.add_subcommand("show", "each disk whole: header, comment, files with descriptions");
  show->add_option("number", options->numbers, "disk numbers")->required()->check(CLI::Range(kLowestDiskNumber, kHighestDiskNumber));
  AddFormFlags(show, options->flags, false);
  return {show, [options](Tool& tool) { return RunShow(*options, tool); }};
}

}  // namespace korv::cli
