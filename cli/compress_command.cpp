// korvane compress: the record file compressed as ALT F10 compresses it
// before the exit (every kept record moved up over the blank ones, one
// blank record after them, the pointers rebuilt from the records), then the
// settings and pointers saved, all in one update; with its figures.
#include <algorithm>

#include "cli/catalogue_writer.h"
#include "cli/command.h"
#include "index/compress.h"

namespace korv::cli {

namespace {

int DisksInIndex(const CatalogueFiles& files) {
  int disks = 0;
  for (int d = kLowestDiskNumber; d <= kHighestDiskNumber; ++d) disks += files.pointers.InIndex(d);
  return disks;
}

int RunCompress(Tool& tool) {
  CatalogueWriter writer(tool, "compress");
  CatalogueFiles& files = writer.files();
  const int usedBefore = files.settings.usedRecords;
  CompressCatalogue(files);
  writer.Close();
  const SettingsRecord& s = files.settings;
  tool.Emit("compressed RFILE.DAT: " + std::to_string(usedBefore) + " records in use before, " +
            std::to_string(s.usedRecords) + " now (" + std::to_string(std::max(usedBefore - s.usedRecords, 0)) + " freed); " +
            std::to_string(DisksInIndex(files)) + " disks; " + std::to_string(s.recordCapacity - s.usedRecords) +
            " of " + std::to_string(s.recordCapacity) + " records free\n");
  return kExitOk;
}

}  // namespace

Command AddCompressCommand(CommandLine& korvane) {
  CommandLine compress =
      korvane.AddCommand("compress", "compress the record file as ALT F10 does (blank records freed), with its figures");
  return {compress, [](Tool& tool) { return RunCompress(tool); }};
}

}  // namespace korv::cli
