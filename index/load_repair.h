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

#include <functional>
#include <string>
#include <string_view>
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

// What the index must hold of the records, for the rule below.
struct IndexAndRecords {
  int settingsGroups = 0;  // whole groups of the settings file
  int pointerPairs = 0;    // whole pairs of the pointer file
  int lastDiskNumber = 0;
  const DiskPointerTable* pointers = nullptr;
  int recordCount = 0;  // whole records of the record file
  std::function<std::string_view(int)> recordAt;  // record n (from 1), 32 bytes
};

// The rule under the read-only case: why the settings and the pointer file
// cannot be trusted to hold every disk of a record file that holds
// something; empty when they can. An empty or cut settings or pointer file,
// and a pointer table that lacks disks the records hold (a record outside
// every block of the index, carrying the number of a disk the index does
// not have: a prepared DSKPRT.DAT copied over a full catalogue) are such
// cases. The readers of the tool refuse such a catalogue by the same rule,
// so no list or export silently leaves out a disk the records still hold.
std::string IndexMissesDisks(const IndexAndRecords& catalogue);

// The disks the pointer table lacks that the records hold, by the rule
// above, in number order.
std::vector<int> DisksOutsideIndex(const DiskPointerTable& pointers, int recordCount,
                                   const std::function<std::string_view(int)>& recordAt);

// The highest disk in the pointer table (0 for none). A last disk number
// below it hides the disks above: the load repair raises it, and the readers
// read the catalogue as raised (RaiseLastDiskNumber), saying so.
int HighestDiskInTable(const DiskPointerTable& pointers);
// Raises `settings.lastDiskNumber` to the highest disk in `pointers`; the
// line that says so ("the last disk number 5 is below disk 9 in DSKPRT.DAT"),
// empty when nothing was raised.
std::string RaiseLastDiskNumber(SettingsRecord& settings, const DiskPointerTable& pointers);

}  // namespace korv
