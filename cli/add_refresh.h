// korvane add --refresh [DISKS...]: the side store's facts of disks on file
// read again from the sources they were read from, with no record stored.
// Which disks: those whose facts no longer match them (the check's stale
// facts), the disks named, or with --all every disk whose source the store
// records. A disk's facts are written again only when its source still
// holds the names the disk on file lists (the fingerprint rule): then the
// sizes, dates and checksums are what the source holds now. A source that
// is missing, cannot be read or now holds other files leaves the disk as it
// is, with one line saying why (a floppy with other files is added again
// with --replace). The three data files are never written.
#pragma once

#include <string>
#include <vector>

#include "cli/add_command.h"
#include "cli/tool.h"

namespace korv::cli {

struct RefreshedDisk {
  int number = 0;
  std::string source;
  std::string reason;  // why it was not read again; empty when it was
  std::vector<std::string> problems = {};  // what of the floppy could not be read (ContentsProblemLines)
};

struct RefreshOutcome {
  std::vector<RefreshedDisk> disks;  // in disk order
  std::vector<int> notOnFile;        // disk numbers named that are not in the catalogue
  // Why the run ended before every chosen disk was tried (the store could
  // not be written), or empty.
  std::string stopped;
};

// The lock of the catalogue held for the run; CatalogueInUse when another
// program holds it, ToolFailure when the catalogue or the store cannot be
// read.
RefreshOutcome RefreshFacts(const AddOptions& options, Tool& tool);

// The command: the outcome as text or JSON; exit 1 when any disk chosen
// could not be read again.
int RunRefresh(const AddOptions& options, Tool& tool);

}  // namespace korv::cli
