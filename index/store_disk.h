// Storing a disk in the catalogue (F2, and the tool's add): the block built
// from a parsed listing, the room rules, the carry-over of what the user
// wrote about a disk that is added again, and the store itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/data_files.h"
#include "index/disk.h"

namespace korv {

constexpr int kLowestDiskNumber = 1;
constexpr int kHighestDiskNumber = 999;  // DiskNumberText holds three digits
constexpr int kLargestRecordNumber = 32767;  // record numbers are 16-bit
// Records a disk may need, checked before a floppy is read at all.
constexpr int kRoomReserve = 115;

// A disk as F2 builds it before it is stored.
struct NewDisk {
  int number = 0;
  std::string volume;     // cut or blank-padded to 20 when stored
  // The free-bytes text of the listing: its last six digits, or empty when
  // the listing had no free-bytes line. Six, not seven: positions 24 to 29
  // of the header are read as the figure by every reader (the review, comment
  // mode, labels, the printed list, the volume lists' "######", XFERDISK and
  // the old programs), and comment mode rebuilds the header from those six
  // characters, so a seventh digit in position 30 would be shown by no reader,
  // dropped by every write-back, and read by the old programs as a figure ten
  // times too small.
  std::string freeBytes;
  std::string comment;    // the 64 stored characters
  // The file entries as the listing parser builds them: disk number (3),
  // name (8), a blank, extension (3), description (17).
  std::vector<std::string> files;
};

bool DiskNumberInRange(int number);
// The first record a new block takes: right behind the used records.
int FirstFreeRecord(const SettingsRecord& settings);
// The fixed reserve: room for a disk of any size is checked up front.
bool HasRoomForADisk(const SettingsRecord& settings);
// Records left for blocks: up to the capacity and the largest record number.
int RecordsLeft(const SettingsRecord& settings);
// Whether a block of `fileCount` files fits in the records left.
bool BlockFits(const SettingsRecord& settings, int fileCount);

// The disk on file under `number` (its block as far as the records bear it
// out), or nothing.
std::optional<Disk> DiskOnFile(CatalogFiles& files, int number);

// A disk added again keeps what was written about it: each new file entry
// whose name and extension the old disk holds takes the old description.
// Returns how many written descriptions (not the shading of an unwritten
// one) were carried over. Files gone from the disk lose theirs.
int CarryOverDescriptions(const Disk& old, NewDisk& disk);
// The comment of the disk on file, 64 stored characters; nothing for a block
// without both comment records.
std::optional<std::string> StoredComment(const Disk& old);

// Stores `disk` inside the update in progress (CatalogueUpdate): the block of
// a disk of the same number blanked (as far as it surely is that disk's),
// the new block appended behind the used records, the pointers, the last
// disk number, the used records and the settings and pointer files. Several
// disks may be stored in one update. Returns the new block's first record.
// The caller has checked DiskNumberInRange and BlockFits.
int StoreDisk(CatalogFiles& files, const NewDisk& disk);

// StoreDisk as an update of its own, committed.
int StoreDiskNow(CatalogFiles& files, const NewDisk& disk);

}  // namespace korv
