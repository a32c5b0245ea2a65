// korvane list: one line per disk (number, volume, free bytes, file count,
// comment), in number or volume order.
#include <algorithm>

#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_selection.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "store/text_rules.h"

namespace korv::cli {

namespace {

// The parser writes into these fields through references bound in AddListCommand, and RunList
// reads them afterwards. An empty `disks` means that no selection was given.
struct ListOptions {
  std::string sort = "number";
  std::string disks;
  FormFlags flags;
};

// Volumes are compared in upper case, so case does not affect the order. Disks whose volumes
// compare equal stay in the order they came in, because the sort is stable.
void SortByVolume(std::vector<Disk>& disks) {
  std::stable_sort(disks.begin(), disks.end(), [](const Disk& a, const Disk& b) {
    return UpperCase(MeantText(a.volume)) < UpperCase(MeantText(b.volume));
  });
}

// "  1  VOLUME NAME OF TWENTY  123456    3  comment"
std::string TextList(const std::vector<Disk>& disks) {
  std::string out;
  for (const Disk& disk : disks) {
    // Number, volume, free bytes and file count are set to widths of 3, 20, 6 and 3. The comment
    // goes last, unpadded, so its length cannot shift another column.
    AppendLine(out, RightCp437(std::to_string(disk.number), 3) + "  " + PadCp437(MeantText(disk.volume), 20) +
                        "  " + RightCp437(MeantText(disk.freeBytes), 6) + "  " +
                        RightCp437(std::to_string(disk.files.size()), 3) + "  " + MeantText(disk.comment));
  }
  return out;
}

std::string CsvList(const std::vector<Disk>& disks) {
  std::string out;
  AppendCsvRow(out, {"disk", "volume", "free_bytes", "files", "comment"});
  for (const Disk& disk : disks) {
    AppendCsvRow(out, {std::to_string(disk.number), Shown(disk.volume), Shown(disk.freeBytes),
                       std::to_string(disk.files.size()), Shown(disk.comment)});
  }
  return out;
}

std::string JsonList(const std::vector<Disk>& disks) {
  // Starting from an array rather than a null value makes an empty list print as [] and not as
  // null.
  JsonValue list = JsonValue::Array();
  for (const Disk& disk : disks) list.Append(DiskJson(disk, false));
  return JsonText(list);
}

int RunList(const ListOptions& options, Tool& tool) {
  // Parse runs only on a selection that was given; otherwise a default-made DiskSelection goes to
  // SelectedDisks.
  const DiskSelection selection = options.disks.empty() ? DiskSelection() : DiskSelection::Parse(options.disks, "list");
  std::vector<Disk> disks = SelectedDisks(DisksOf(tool.ReadCatalogue()), selection);
  // For "number" nothing is sorted here, so the order is the one SelectedDisks returns.
  if (options.sort == "volume") SortByVolume(disks);
  switch (options.flags.form()) {
    case OutputForm::Json: tool.Emit(JsonList(disks)); break;
    case OutputForm::Csv: tool.Emit(CsvList(disks)); break;
    case OutputForm::Text: tool.Emit(TextList(disks)); break;
  }
  return kExitOk;
}

}  // namespace

Command AddListCommand(CommandLine& korvane) {
  // The options are shared because they must outlive this function: parsing fills them after it
  // returns, and the returned lambda keeps its own pointer to them.
  auto options = std::make_shared<ListOptions>();
  CommandLine list = korvane.AddCommand("list", "one line per disk: number, volume, free bytes, files, comment");
  list.AddOption("--sort", options->sort, "order of the disks")
      .OneOf({"number", "volume"})
      .ShowDefault();
  AddDisksOption(list, options->disks);
  AddFormFlags(list, options->flags);
  return {list, [options](Tool& tool) { return RunList(*options, tool); }};
}

}  // namespace korv::cli
