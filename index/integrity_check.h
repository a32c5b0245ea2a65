// The integrity check of a catalogue: the invariants that every writer keeps
// (a disk's pointers both 0 or both set, each pointer range starts at its
// disk's header record and is that header alone or holds its two comment
// records, at most a buffer's worth of records, no two ranges overlap,
// usedRecords covers every block, no disk above lastDiskNumber, the record
// file a whole number of records), as a list of the problems found, and
// the notes on states that arise in normal use (usedRecords above the
// capacity: the old programs let a catalogue grow past it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"

namespace korv {

struct CatalogueSnapshot;

struct CatalogueProblem {
  int disk = 0;    // the disk concerned, 0 for the catalogue as a whole
  int record = 0;  // the record concerned, 0 when none
  std::string text;  // one line in English, e.g. "pointer range 61-81 overlaps disk 3"
  bool note = false; // a state that arises in normal use, not a fault
};

// The problems of a check that are faults (its notes left out).
int FaultCount(const std::vector<CatalogueProblem>& problems);

std::vector<CatalogueProblem> CheckCatalogue(const SettingsRecord& settings, const DiskPointerTable& pointers,
                                             std::string_view recordFile);
// The same on a snapshot, which also knows how much of the settings and
// pointer files was there: a settings or pointer file that has lost disks
// the records still hold (empty, cut short) is the first problem.
std::vector<CatalogueProblem> CheckCatalogue(const CatalogueSnapshot& catalogue);
// Why the snapshot's index misses disks its records hold (see load_repair.h);
// empty when it does not.
std::string IndexMissesDisks(const CatalogueSnapshot& catalogue);

}  // namespace korv
