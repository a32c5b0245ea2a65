// The integrity check of a catalogue: the invariants that every writer keeps
// (each pointer range starts at its disk's header record and holds its two
// comment records, no two ranges overlap, usedRecords covers every block,
// no disk above lastDiskNumber, the record file a whole number of records
// and within the capacity), as a list of the problems found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/data_files.h"

namespace korv {

struct CatalogueSnapshot;

struct CatalogueProblem {
  int disk = 0;    // the disk concerned, 0 for the catalogue as a whole
  int record = 0;  // the record concerned, 0 when none
  std::string text;  // one line in English, e.g. "pointer range 61-81 overlaps disk 3"
};

std::vector<CatalogueProblem> CheckCatalogue(const SettingsRecord& settings, const DiskPointerTable& pointers,
                                             std::string_view recordFile);
std::vector<CatalogueProblem> CheckCatalogue(const CatalogueSnapshot& catalogue);

}  // namespace korv
