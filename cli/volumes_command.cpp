// korvane volumes [--by number|name]: the printed volume-name list F8 sends
// (F2 in disk-number order, F4 in alphabetical order): every disk number up
// to the last one, "*** NOT ON FILE ***" for the gaps; --disks lists only
// those numbers. Made into pages or sent raw.
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/printout_command.h"
#include "index/volume_table.h"

namespace korv::cli {

namespace {

struct VolumesOptions {
  std::string by = "number";
  std::string disks;
  PrintoutOptions printout;
};

void PrintVolumes(PrinterOutput& out, const CatalogueSnapshot& c, bool alphabetical, const DiskSelection& selection) {
  const int last = VolumeListLastDisk(c.settings);
  std::vector<std::string> table = BuildVolumeTable(last, c.pointers, [&c](int n) { return c.Record(n); });
  if (alphabetical) SortVolumeTable(table, last);
  VolumeListPrintout printout(out, alphabetical);
  for (int p = 1; p <= last; ++p) {
    const VolumeEntry entry = ReadVolumeEntry(table[static_cast<std::size_t>(p)]);
    if (entry.number != 0 && selection.Has(static_cast<int>(entry.number)))
      printout.Line(entry.number, entry.volume, entry.freeBytes);
  }
  printout.End();
}

}  // namespace

Command AddVolumesCommand(CommandLine& korvane) {
  auto options = std::make_shared<VolumesOptions>();
  CommandLine volumes = korvane.AddCommand(kVolumesHelper.name, kVolumesHelper.summary);
  volumes.AddOption("--by", options->by, "the order: number (F8's F2) or name (F8's F4)")
      .OneOf({"number", "name"})
      .ShowDefault();
  AddDisksOption(volumes, options->disks);
  AddPrintoutOptions(volumes, options->printout, false);
  return {volumes, [options](Tool& tool) {
            const DiskSelection selection =
                options->disks.empty() ? DiskSelection() : DiskSelection::Parse(options->disks, "volumes");
            return RunPrintout(options->printout, tool, "volumes",
                               [&](PrinterOutput& out, const PrintoutSettings&, const CatalogueSnapshot& c) {
                                 PrintVolumes(out, c, options->by == "name", selection);
                               });
          }};
}

}  // namespace korv::cli
