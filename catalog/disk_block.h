// Reading one disk's block of records into a RecordBuffer.
#pragma once

#include "catalog/catalogue.h"

namespace korv {

// Reads records first..last into entries 1, 2, ... of `into` (all other
// entries empty) and returns how many were read. A range longer than the
// buffer (a damaged pointer file) is read only as far as the buffer holds;
// a reversed or empty range reads nothing.
int LoadDiskBlock(Catalogue& c, int first, int last, RecordBuffer& into);

// The last record of disk `disk`'s block that surely belongs to the disk,
// for the writers that blank a block (a delete, a disk added again); 0 when
// none does. The pointer range is trusted only as far as the records bear
// it out: it must start at a header with the disk's number, it holds at
// most a buffer's worth of records and none past the end of the file, and
// it ends before a file record of another disk. So a damaged pointer file
// never makes a writer blank another disk's records.
int TrustedBlockEnd(Catalogue& c, int disk);

}  // namespace korv
