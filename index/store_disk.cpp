// Storing a disk: room rules, carry-over, and the block appended as one update.
#include "index/store_disk.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "store/text_rules.h"
#include "index/catalogue_update.h"
#include "index/disk_block.h"

namespace korv {

namespace {

// Turns a NewDisk into a block of records and appends it behind the used records, blanking the
// block the number had before. BlockOf and FileCount stop at the same buffer limit, so the last
// record in the pointers matches the files really laid out. DiskOnFile and the carry-over
// functions must run before StoreDisk, which blanks the records they read from.
RecordBuffer BlockOf(const NewDisk& disk) {
  RecordBuffer block;
  block[1] = DiskNumberText(disk.number) + Fit(disk.volume, kVolumeField.length) +
             Fit(disk.freeBytes, kFreeBytesField.length);
  const std::string comment = Fit(disk.comment, kCommentLength);
  for (int k = 0; k < kCommentRecords; ++k) block[2 + k] = std::string(CommentRecordPart(comment, k));
  int k = kFirstFileEntry;
  for (const std::string& file : disk.files) {
    if (k > kBufferEntries) break;
    block[k++] = file;
  }
  return block;
}

int FileCount(const NewDisk& disk) {
  return std::min(static_cast<int>(disk.files.size()), kBufferEntries - kBlockHeadRecords);
}

}  // namespace

bool DiskNumberInRange(int number) { return number >= kLowestDiskNumber && number <= kHighestDiskNumber; }

// From record 1 when a damaged settings file gives a negative count.
int FirstFreeRecord(const SettingsRecord& settings) { return std::max(settings.usedRecords, 0) + 1; }

// With a capacity of 1000, 885 used records still pass (885 + 115 = 1000) and 886 do not.
bool HasRoomForADisk(const SettingsRecord& settings) {
  return settings.usedRecords + kRoomReserve <= settings.recordCapacity;
}

int RecordsLeft(const SettingsRecord& settings) {
  return std::max(0, std::min(settings.recordCapacity, kLargestRecordNumber) - std::max(settings.usedRecords, 0));
}

bool BlockFits(const SettingsRecord& settings, int fileCount) {
  return fileCount + kBlockHeadRecords <= RecordsLeft(settings);
}

std::optional<Disk> DiskOnFile(CatalogueFiles& files, int number) {
  if (number < 1 || number > std::min(files.settings.lastDiskNumber, kMaxDiskNumber)) return std::nullopt;
  if (!files.pointers.InIndex(number)) return std::nullopt;
  // A last record of 0 means no block end could be trusted, so the number counts as not on file.
  int last = TrustedBlockEnd(files, number);
  if (last == 0) return std::nullopt;
  return DiskFromBlock(number, files.pointers.firstRecord(number), last,
                       [&files](int n) { return files.RecordView(n); });
}

int CarryOverDescriptions(const Disk& old, NewDisk& disk) {
  std::map<std::string, std::string> written;  // NAME + EXT -> description
  // emplace leaves an existing key alone: of two old entries with the same name and extension, the
  // first one's description is kept.
  for (const DiskFileEntry& file : old.files) written.emplace(file.name + file.extension, file.description);
  int carried = 0;
  for (std::string& entry : disk.files) {
    auto it = written.find(EntryField(entry, kNameField) + EntryField(entry, kExtensionField));
    if (it == written.end()) continue;
    entry = EntryField(entry, kFileIdentityField) + Fit(it->second, kDescriptionLength);
    // Shading is copied like any other description but not counted.
    if (it->second != kUnwrittenDescription) ++carried;
  }
  return carried;
}

std::optional<std::string> StoredComment(const Disk& old) {
  if (old.comment.size() != kCommentLength) return std::nullopt;
  return old.comment;
}

std::string CommentToStore(std::string_view typed, const std::optional<std::string>& onFile) {
  if (typed.empty()) return onFile ? *onFile : kUnwrittenComment;
  std::string comment(typed.substr(0, kCommentLength));
  comment.resize(kCommentLength, static_cast<char>(kHardBlank));
  return comment;
}

int StoreDisk(CatalogueFiles& files, const NewDisk& disk) {
  if (!files.updating()) throw std::logic_error("StoreDisk outside an update");
  SettingsRecord& s = files.settings;
  const int n = disk.number;
  // A number above the last disk number has no earlier block to blank.
  if (s.lastDiskNumber >= n) {
    int oldFirst = files.pointers.firstRecord(n);
    int oldLast = TrustedBlockEnd(files, n);
    if (oldFirst != 0 && oldLast != 0) files.BlankRecordRange(oldFirst, oldLast);
  }
  const int first = FirstFreeRecord(s);
  // With 3 head records, 200 used records and 10 files, first is 201 and last 213.
  const int last = first + kBlockHeadRecords - 1 + FileCount(disk);
  files.pointers.Set(n, first, last);
  WriteDiskBlock(files, BlockOf(disk), first, last);
  // Both figures only ever rise: storing disk 5 again when the last is 9 leaves 9.
  if (n > s.lastDiskNumber) s.lastDiskNumber = n;
  if (last > s.usedRecords) s.usedRecords = last;
  // Saved last, so that the files get the pointers and counts set above.
  files.SaveSettingsAndPointers();
  return first;
}

int StoreDiskNow(CatalogueFiles& files, const NewDisk& disk) {
  // StoreDisk throws unless an update is open; if it throws, Commit is not reached.
  CatalogueUpdate update(files);
  int first = StoreDisk(files, disk);
  update.Commit();
  return first;
}

}  // namespace korv
