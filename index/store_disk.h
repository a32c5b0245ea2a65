// Storing a disk in the catalogue (F2, and the tool's add): the block built
// from a parsed listing, the room rules, the carry-over of what the user
// wrote about a disk that is added again, and the store itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"
#include "index/disk.h"

namespace korv {

// Records a disk may need, checked before a floppy is read at all.
constexpr int kRoomReserve = 115;

// A disk as F2 builds it before it is stored.
struct NewDisk {
  int number = 0;
  std::string volume;     // cut or blank-padded to 20 when stored
  // The free-bytes text of the listing: its last six digits, or empty when
  // the listing had no free-bytes line. Six, not seven, although a 1.44M
  // floppy has more free bytes than six digits hold. Every reader takes the
  // figure from positions 24 to 29 of the header: the review ("FREE BYTES:"
  // then six characters, then " FILES:"), comment mode (which also rebuilds
  // the header from those six characters, so a write-back would drop a
  // seventh), the labels ("Free:" and six characters in fixed label
  // columns), the printed file list, the volume lists (the value of 24 to 29,
  // shown "######" on the screen, where seven digits print as "%" and the
  // number), XFERDISK's copy, and the old DOS programs. A seventh digit in
  // position 30 would be seen by none of them, lost by the first comment
  // write-back, and seven digits in 24 to 30 would be read everywhere as
  // their first six, a figure ten times too small ("145715" for 1457152),
  // worse than the last six of today. So the figure keeps its last six.
  std::string freeBytes;
  std::string comment;    // the 64 stored characters
  // The file entries as the listing parser builds them: the fields of a
  // file record (store/catalogue_layout.h) with a blank for the period.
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
std::optional<Disk> DiskOnFile(CatalogueFiles& files, int number);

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
int StoreDisk(CatalogueFiles& files, const NewDisk& disk);

// The 64 stored characters of a comment typed for a disk (F2's comment
// question, the tool's --comment): cut to 64 and padded with character 255.
// Nothing typed keeps the comment of the disk on file (`onFile`, from
// StoredComment), else gives 64 shade characters, a comment not written yet.
std::string CommentToStore(std::string_view typed, const std::optional<std::string>& onFile);

// StoreDisk as an update of its own, committed.
int StoreDiskNow(CatalogueFiles& files, const NewDisk& disk);

}  // namespace korv
