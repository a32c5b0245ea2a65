// A selection of disks on the command line: a list of numbers and ranges,
// "3-9,12". The print verbs take one as their DISKS, and every reader takes
// one as --disks.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "index/catalogue_snapshot.h"
#include "index/disk.h"
#include "index/printouts.h"

namespace korv::cli {

class DiskSelection {
 public:
  // Every disk (no --disks).
  DiskSelection() = default;
  // Parses `text`; ToolFailure (status 2) naming what is wrong, for `verb`.
  static DiskSelection Parse(const std::string& text, const std::string& verb);

  bool all() const { return ranges_.empty(); }
  bool Has(int disk) const;
  // The ranges in the order given, first <= last.
  const std::vector<DiskRange>& ranges() const { return ranges_; }

 private:
  std::vector<DiskRange> ranges_;
};

// The --disks option of a reader.
CommandOption AddDisksOption(CommandLine& command, std::string& text);

// The catalogue with only the selected disks in its index (the others'
// pointers 0), for readers that go through the index whole (the page).
CatalogueSnapshot SelectedCatalogue(CatalogueSnapshot catalogue, const DiskSelection& selection);

// The disks of `disks` the selection holds, in their order.
std::vector<Disk> SelectedDisks(std::vector<Disk> disks, const DiskSelection& selection);

}  // namespace korv::cli
