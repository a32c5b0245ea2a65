// The volume table of the volume-name lists: for every disk number from 1
// to the last one, the disk's header record, or a not-on-file line for a
// number not in the index; sorted by volume name for the alphabetical
// lists. KORVANE3's lists and the tool's build it alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/pointer_file.h"
#include "store/settings_file.h"
#include "index/disk_block.h"

namespace korv {

// The last disk number the lists go to: the settings' last disk number,
// within the pointer table.
int VolumeListLastDisk(const SettingsRecord& settings);

// Entries 0..kMaxDiskNumber; entries 1..lastDisk filled, the rest empty.
std::vector<std::string> BuildVolumeTable(int lastDisk, const DiskPointerTable& pointers, const RecordReader& recordAt);

// Entries 1..lastDisk put in the order of the upper-cased volume names
// (positions 4 to 23) by a selection sort: at each position the first
// smallest key of the rest is exchanged into place, so equal keys end in the
// order those exchanges leave, not always in disk-number order.
void SortVolumeTable(std::vector<std::string>& table, int lastDisk);

// What a list shows of an entry: the number its positions 1 to 3 spell (0
// for an empty entry or a blank number field: not listed), the volume name
// (20 characters) and the free bytes (positions 24 to 29 read as a number).
struct VolumeEntry {
  long number = 0;
  std::string volume;
  long freeBytes = 0;
};
VolumeEntry ReadVolumeEntry(std::string_view entry);

}  // namespace korv
