// korvane labels DISKS: the disk labels F6 prints for the disks chosen
// (each range as F6 prints a first-to-last range), for the catalogue's
// printer and drive size or those named, made into pages or sent raw.
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/printout_command.h"

namespace korv::cli {

namespace {

struct LabelsOptions {
  std::string disks;
  PrintoutOptions printout;
};

}  // namespace

Command AddLabelsCommand(CommandLine& korvane) {
  auto options = std::make_shared<LabelsOptions>();
  CommandLine labels = korvane.AddCommand(kLabelsHelper.name, kLabelsHelper.summary);
  labels.AddOption("disks", options->disks, "the disks: numbers and ranges, 3-9,12").Required();
  AddPrintoutOptions(labels, options->printout, true);
  return {labels, [options](Tool& tool) {
            const DiskSelection selection = DiskSelection::Parse(options->disks, "labels");
            return RunPrintout(options->printout, tool, "labels",
                               [&](PrinterOutput& out, const PrintoutSettings& settings, const CatalogueSnapshot& c) {
                                 PrintDiskLabels(out, settings, selection.ranges(), [&c](int d) {
                                   return PrintedDisk(c.pointers, d, [&c](int n) { return c.Record(n); });
                                 });
                               });
          }};
}

}  // namespace korv::cli
