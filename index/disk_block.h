// One disk's block of records: where it surely ends, and the block taken
// apart into a Disk value. The rules work on any reader of records (the
// catalogue files of a writer, a snapshot of a reader), so every program
// reads a block alike.
#pragma once

#include <functional>
#include <string_view>

#include "common/data_files.h"
#include "index/disk.h"

namespace korv {

// Record n (from 1) as 32 bytes, valid until the reader's next call.
using RecordReader = std::function<std::string_view(int)>;

// The last record of disk `disk`'s block that surely belongs to the disk,
// for the writers that blank a block (a delete, a disk added again) and the
// readers that show it; 0 when none does. The pointer range is trusted only
// as far as the records bear it out: it must start at a header with the
// disk's number, it holds at most a buffer's worth of records and none past
// the end of the file (`recordCount` whole records), and it ends before a
// file record of another disk. So a damaged pointer file never makes a
// writer blank another disk's records.
int TrustedBlockEnd(const DiskPointerTable& pointers, int disk, int recordCount, const RecordReader& recordAt);

// Disk `number`'s block, records first..last (at most a buffer's worth), as
// a value: the header's fields, the comment records the block holds, and the
// file records up to the first record with a blank name field.
Disk DiskFromBlock(int number, int first, int last, const RecordReader& recordAt);

// The fields of a header record: volume (20), free bytes (6).
std::string_view HeaderVolume(std::string_view header);
std::string_view HeaderFreeBytes(std::string_view header);

}  // namespace korv
