// A catalogue moved from one place to another (XFERDISK): the source's
// pointer and record files read as they are, and the destination's three
// files changed as one update through the update journal. The journal (one
// atomic write) holds the records that differ from the destination's present
// record file and the new pointer and settings files; then it is carried
// out and removed. A run cut short therefore leaves the destination as it
// was (no journal yet) or with a journal that the next writer there carries
// out to the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"
#include "store/update_journal.h"
#include "platform/host/file_system.h"

namespace korv {

// The source's pointer file (`drivePrefix` + "DSKPRT.DAT") and record file,
// read whole, never opened for writing. Raise DosError.
DiskPointerTable ReadPointerFile(FileSystem& files, const std::string& drivePrefix);
std::string ReadRecordFile(FileSystem& files, const std::string& drivePrefix);

// The source's blocks packed for the destination: the records from record
// 1 on, the pointer table of where each block was put, and the record where
// the next block would begin (the destination's used records).
struct PackedBlocks {
  std::vector<std::string> records;  // 32 bytes each
  DiskPointerTable pointers;
  int nextRecord = 1;
};

// The block of disk `disk` as it is copied, from records first..last of
// the source's record file `sourceRecords` (past its end a record reads
// blank): the header record, the two comment records, the file records
// without the blank ones. The two comment records of a block are known by
// their place right after the header, never by what they hold: they are
// copied as they are (also when they start with blanks or with digits). A
// block counts as having no comment records only when its second record is
// a file record of the disk itself (its disk number field spells the
// disk's number and it has the extension's period); it is given an empty
// pair, two records of shading. A header alone stays alone (a disk without
// files and comments).
std::vector<std::string> TransferredBlock(std::string_view sourceRecords, int disk, int first, int last);

// The blocks of disks 1..highestDisk with pointers in `source`, in
// disk-number order, packed from record 1; each block is followed by two
// blank records, and the next block begins on the second of them. Blocks of
// any length are copied whole. The pointer table is made from where each
// block was put, so a disk without files spans its header and its two
// comment records, and a record whose number field is damaged cannot
// stretch another disk's range. The caller has checked that the pointers
// lie within the record file.
PackedBlocks PackBlocks(std::string_view sourceRecords, const DiskPointerTable& source, int highestDisk);

// The update that makes the record file `present` into `target` (whole
// records) and writes the pointer file for disks 1..settings.lastDiskNumber
// and the settings file, both in the catalogue program's form. The journal
// names the files without a drive: it lies beside them.
UpdateJournal RewriteUpdate(std::string_view present, std::string_view target, const DiskPointerTable& pointers,
                            const SettingsRecord& settings);

// The bytes a place must have free for the update: the journal, the growth
// of the record file from `presentBytes` to `targetBytes`, the new text
// files (written beside the old ones before they replace them), each counted
// in allocation units of 4096 bytes, so the figure errs on the high side.
std::uint64_t RewriteRoomNeeded(const UpdateJournal& update, std::uint64_t presentBytes, std::uint64_t targetBytes);

// Runs one named file step ("writing B:RFILE.DAT"); the caller reports a
// failure its own way.
using NamedStep = std::function<void(const std::string& action, const std::function<void()>& step)>;

// Writes the journal of `update` beside the files with `drivePrefix`. Once
// this returns the update counts as made.
void WriteRewriteJournal(FileSystem& files, const std::string& drivePrefix, const UpdateJournal& update,
                         const NamedStep& step);
// Carries the update out: the records (runs of neighbouring records in one
// write each) made durable by the close, then the pointer and the settings
// file replaced whole, then the journal removed. Every step can be done
// again from the journal.
void CarryOutRewrite(FileSystem& files, const std::string& drivePrefix, const UpdateJournal& update,
                     const NamedStep& step);

}  // namespace korv
