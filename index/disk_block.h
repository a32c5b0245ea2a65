// One disk's block of records: where it surely ends, and the block taken
// apart into a Disk value. The rules work on any reader of records (the
// catalogue files of a writer, a snapshot of a reader), so every program
// reads a block alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"
#include "store/catalogue_layout.h"
#include "index/disk.h"
#include "index/disk_view.h"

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
// Its first condition: the pointer range starts at a header with the disk's
// number (TrustedBlockEnd is not 0 exactly when it does).
bool BlockStartsAtHeader(const DiskPointerTable& pointers, int disk, const RecordReader& recordAt);

// Disk `number`'s block, records first..last (at most a buffer's worth), as
// a value: the header's fields, the comment records the block holds, and the
// file records, each record from the fourth on whose name field is not
// blank (one that is is passed over, as the review counts the files).
Disk DiskFromBlock(int number, int first, int last, const RecordReader& recordAt);

// The same rules on the catalogue files of a writer.
int TrustedBlockEnd(CatalogueFiles& files, int disk);

// Reads records first..last into entries 1, 2, ... of `into` (all other
// entries empty) and returns how many were read. A range longer than the
// buffer (a damaged pointer file) is read only as far as the buffer holds;
// a reversed or empty range reads nothing.
int LoadDiskBlock(CatalogueFiles& files, int first, int last, RecordBuffer& into);

// Writes `block` entries 1..last-first+1 (at most a buffer's worth) to
// records first..last, each in its stored form: entries 1 to 3 (header and
// comment records) character for character; a file entry as disk number,
// name, "." and its extension, and description. A blank-named file entry
// (read back from a block that had one) keeps its own extension field.
void WriteDiskBlock(CatalogueFiles& files, const RecordBuffer& block, int first, int last);

// The records of a held block that is written back: the range first..last,
// never more than a RecordBuffer (a longer range, from a damaged pointer
// file, is read, shown and written back as its first kBufferEntries records).
int HeldBlockLength(int firstRecord, int lastRecord);

// One field of a block entry (store/catalogue_layout.h), cut to what the
// entry has: the cuts the review and comment mode take of block entries.
std::string EntryField(std::string_view text, RecordField field);

// The names of a disk's files as one text, name and extension fields and a
// line end for each file: what the fingerprints of a disk's file names (the
// side file's, the side store's) are made of. Of the file entries as the
// listing parser builds them, and of a disk read from the catalogue.
std::string FileNamesText(const std::vector<std::string>& fileEntries);
std::string FileNamesText(const Disk& disk);
// The same of a disk seen in place (nothing copied but the text).
std::string FileNamesText(const DiskView& disk);

// Whether a file entry's name field names a file: eight blanks mark a
// record that is not one.
bool NamesAFile(std::string_view entry);

// The fields of a header record: volume (20), free bytes (6).
std::string_view HeaderVolume(std::string_view header);
std::string_view HeaderFreeBytes(std::string_view header);

}  // namespace korv
