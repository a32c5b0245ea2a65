// The cross-check of a catalogue as it is opened for writing: the settings,
// the pointer table and the records must agree before any writer may trust
// them. What the records bear out is put right in memory (saved by the next
// update): usedRecords raised to cover every block and every record that is
// not blank, a capacity above the record file's length lowered to it, the
// last disk number raised to the highest disk in the table. Where the settings or the
// pointers are missing what the records still hold (an empty settings or
// pointer file, a pointer file cut short) nothing can be put right safely:
// the catalogue is opened for reading only, so no writer can save a file
// that drops a disk.
#pragma once

#include <string>
#include <vector>

#include "store/catalogue_files.h"

namespace korv {

struct LoadRepair {
  std::vector<std::string> found;  // each disagreement, one line
  std::vector<std::string> done;   // what was put right, one line each
  std::string readOnly;            // why the catalogue is read-only; empty when it is not
  bool agreed() const { return found.empty(); }
};

// Checks the loaded `files` (settings, pointers, record file) and acts as
// above. `bothLoaded` is false when the settings or the pointers could not
// be read (their load was given up): the catalogue is then read-only too.
LoadRepair RepairOnLoad(CatalogueFiles& files, bool bothLoaded = true);

// The rule under the read-only case: why settings of `settingsGroups` whole
// groups and a pointer file of `pointerPairs` whole pairs cannot be trusted
// to hold every disk of a record file that holds something
// (`recordsHoldDisks`); empty when they can. The readers of the tool refuse
// such a catalogue by the same rule, so no list or export silently leaves
// out a disk the records still hold.
std::string IndexMissesDisks(int settingsGroups, int pointerPairs, int lastDiskNumber, bool recordsHoldDisks);

}  // namespace korv
