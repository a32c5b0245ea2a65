// The one list of the catalogue's own files: what the printer port and the
// tool's output files are kept off, so that no printout and no export ever
// lands in one of them.
#pragma once

#include <string>
#include <vector>

namespace korv {

// The names with `drivePrefix` ("", "B:"): the three data files, the
// compressed record file on its way in, the update journal and a rejected
// one, the lock file, the side file and the side store (with the files
// SQLite keeps beside it).
std::vector<std::string> CatalogueFileNames(const std::string& drivePrefix = "");

}  // namespace korv
