// Compressing the record file (the first step of the compressing exit): the
// compaction that moves every kept record up over the blank ones, and the
// rebuild of the disk pointer table from the disk numbers in the records.
// Both work on the record file's bytes in memory, so the new file can be put
// in the old one's place in one all-or-nothing update.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"

namespace korv {

// A disk's header record in the compacted file and how many comment records
// directly follow it (0, 1 or 2: a block may be a header record alone).
struct BlockStart {
  int header = 0;
  int comments = 0;
};

struct CompactedFile {
  std::string bytes;     // the whole new record file
  int usedRecords = 0;   // the kept records plus the blank record after them
  std::vector<BlockStart> blocks;  // in record order
};

// The compaction, in chunks of 120 records read and 119 examined, as long as
// used records remain unexamined; every record that is not blank is kept in
// order, then one blank record, then the freed tail up to the old end of the
// used part is blanked.
//
// The blocks are found from the pointer table in force: a disk's block is its
// firstRecord (when that record carries the disk's number) through its
// lastRecord, and the two records after the header are its comment records,
// which are kept even if blank so that the block keeps its shape. Records
// outside every such block are grouped the same way by their disk numbers;
// such a group whose disk the pointer table places elsewhere is a stale copy
// and is dropped, since keeping it would stretch that disk's rebuilt range
// over other disks' blocks.
CompactedFile CompactRecordFile(std::string_view file, int usedRecords, const DiskPointerTable& pointers);
// The same, examining every record on its own: what CompactRecordFile, which
// moves a run of plain file records at once, is checked against.
CompactedFile CompactRecordFileRecordByRecord(std::string_view file, int usedRecords,
                                              const DiskPointerTable& pointers);

// The disk number that positions 1 to 3 of a record spell (blanks skipped, an
// optional sign, digits); 0 when they spell none.
int RecordDiskNumber(std::string_view record);
// The same read character by character from the field (at most 3
// characters); RecordDiskNumber reads the common forms at once.
int FieldDiskNumber(std::string_view field);

// Clears the pointers of disks 1..lastDiskNumber, then reads records
// 1..usedRecords of `file`: a header record or a file record whose positions
// 1 to 3 give n in 1..999 sets firstRecord of n when it is still 0 and
// lastRecord of n always. Comment records, known by position from `blocks`,
// never give a disk number; they count for the disk of their header.
void RebuildDiskPointers(std::string_view file, int usedRecords, const std::vector<BlockStart>& blocks,
                         int lastDiskNumber, DiskPointerTable& pointers);

// The compress as one update: the record file compacted in memory, the
// pointers rebuilt, the new file put in the old one's place with the
// settings and pointer files. `beforeRebuild` runs between the two steps
// (the screen that says so).
void CompressCatalogue(CatalogueFiles& files, const std::function<void()>& beforeRebuild = {});

}  // namespace korv
