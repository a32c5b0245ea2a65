// korvane dupes: the file names (NAME.EXT) found on more than one disk,
// with the disks holding them, most copies first. Names are compared
// without regard to case, as DOS compares them.
#include <algorithm>
#include <map>

#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "store/text_rules.h"
#include "platform/host/cp437.h"

namespace korv::cli {

namespace {

struct DupesOptions {
  FormFlags flags;
};

struct Duplicate {
  std::string name;  // CP437, as on the first disk holding it
  std::vector<int> disks;
};

std::vector<Duplicate> FindDuplicates(const std::vector<Disk>& disks) {
  std::map<std::string, Duplicate> byName;
  for (const Disk& disk : disks) {
    for (const DiskFileEntry& file : disk.files) {
      std::string name = FileNameCp437(file);
      Duplicate& entry = byName[UpperCase(name)];
      if (entry.name.empty()) entry.name = name;
      if (entry.disks.empty() || entry.disks.back() != disk.number) entry.disks.push_back(disk.number);
    }
  }
  std::vector<Duplicate> found;
  for (auto& [key, entry] : byName)
    if (entry.disks.size() > 1) found.push_back(std::move(entry));
  std::stable_sort(found.begin(), found.end(),
                   [](const Duplicate& a, const Duplicate& b) { return a.disks.size() > b.disks.size(); });
  return found;
}

std::string DiskNumbers(const Duplicate& duplicate) {
  std::string out;
  for (int disk : duplicate.disks) out += (out.empty() ? "" : " ") + std::to_string(disk);
  return out;
}

std::string Report(const std::vector<Duplicate>& found, OutputForm form) {
  std::string out;
  if (form == OutputForm::Json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Duplicate& d : found) list.push_back({{"name", Cp437ToUtf8(d.name)}, {"disks", d.disks}});
    return JsonText(list);
  }
  if (form == OutputForm::Csv) AppendCsvRow(out, {"name", "copies", "disks"});
  for (const Duplicate& d : found) {
    if (form == OutputForm::Csv) {
      AppendCsvRow(out, {Cp437ToUtf8(d.name), std::to_string(d.disks.size()), DiskNumbers(d)});
    } else {
      AppendLine(out, PadCp437(d.name, 12) + "  " + RightCp437(std::to_string(d.disks.size()), 3) + "  " +
                          DiskNumbers(d));
    }
  }
  return out;
}

int RunDupes(const DupesOptions& options, Tool& tool) {
  std::vector<Duplicate> found = FindDuplicates(DisksOf(tool.ReadCatalogue()));
  tool.Emit(Report(found, options.flags.form()));
  return found.empty() ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddDupesCommand(CLI::App& korvane) {
  auto options = std::make_shared<DupesOptions>();
  CLI::App* dupes = korvane.add_subcommand("dupes", "file names on more than one disk, most copies first");
  AddFormFlags(dupes, options->flags);
  return {dupes, [options](Tool& tool) { return RunDupes(*options, tool); }};
}

}  // namespace korv::cli
