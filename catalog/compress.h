// Compressing the record file (the first step of the compressing exit): the
// compaction that moves every kept record up over the blank ones, and the
// rebuild of the disk pointer table from the disk numbers in the records.
#pragma once

#include <string_view>
#include <vector>

#include "common/data_files.h"

namespace korv {

// Where a disk's block lies in the compacted file, as far as it is known from
// the pointer table in force before the compaction: the header record, how
// many comment records follow it (0, 1 or 2), and the block's last record.
struct KnownBlock {
  int header = 0;
  int comments = 0;
  int last = 0;
};

// The rebuild of the pointer table, fed the records 1, 2, ... in order.
//
// Comment records hold free text in all 32 positions, so their first three
// characters never give a disk number; they are recognised by position: the
// records right after each header record. The header records are those the
// caller knows (KnownBlock, sorted by header, not overlapping); a record
// outside every known block whose positions 1 to 3 read as a disk number
// other than the current disk's starts a block of its own (a block the
// pointer table had lost), and the two records after it count as its comment
// records unless a known header comes first. Every other record whose
// positions 1 to 3 read as n in 1..999 sets firstRecord of n when it is
// still 0, and lastRecord of n in every case.
class PointerRebuilder {
 public:
  // Clears the pointers of disks 1..lastDiskNumber.
  PointerRebuilder(DiskPointerTable& pointers, int lastDiskNumber, std::vector<KnownBlock> known);
  void Take(int recordNumber, std::string_view record);

 private:
  void Count(int recordNumber, int disk);

  DiskPointerTable& pointers_;
  std::vector<KnownBlock> known_;
  std::size_t next_ = 0;  // the next known block not yet reached
  int knownEnd_ = 0;      // last record of the known block being read
  int commentsLeft_ = 0;  // comment records still to come after a header
  int currentDisk_ = 0;   // the disk of the block being read
};

// The disk number that positions 1 to 3 of a record spell (blanks skipped, an
// optional sign, digits); 0 when they spell none.
int RecordDiskNumber(std::string_view record);

// Reads records 1..usedRecords and rebuilds the pointer table with
// PointerRebuilder.
void RebuildDiskPointers(CatalogFiles& files, std::vector<KnownBlock> known);

}  // namespace korv
