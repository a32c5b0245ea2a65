// korvane filelist DISKS: the file list by disk F7 prints (title, each
// disk's heading, comment and files two to a line, the report's pages,
// a form feed at the end) for the disks chosen, made into pages or sent raw.
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/printout_command.h"

namespace korv::cli {

namespace {

struct FileListOptions {
  std::string disks;
  PrintoutOptions printout;
};

}  // namespace

Command AddFileListCommand(CommandLine& korvane) {
  auto options = std::make_shared<FileListOptions>();
  CommandLine filelist = korvane.AddCommand(kFileListHelper.name, kFileListHelper.summary);
  filelist.AddOption("disks", options->disks, "the disks: numbers and ranges, 3-9,12").Required();
  AddPrintoutOptions(filelist, options->printout, false);
  return {filelist, [options](Tool& tool) {
            const DiskSelection selection = DiskSelection::Parse(options->disks, "filelist");
            return RunPrintout(options->printout, tool, "filelist",
                               [&](PrinterOutput& out, const PrintoutSettings& settings, const CatalogueSnapshot& c) {
                                 PrintFileList(out, settings, selection.ranges(), [&c](int d) {
                                   return PrintedDisk(c.pointers, d, [&c](int n) { return c.Record(n); });
                                 });
                               });
          }};
}

}  // namespace korv::cli
