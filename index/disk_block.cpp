// One disk's block: its trusted end and its value.
#include "index/disk_block.h"

#include <algorithm>

#include "store/text_rules.h"

namespace korv {

std::string_view HeaderVolume(std::string_view header) { return kVolumeField.In(header); }
std::string_view HeaderFreeBytes(std::string_view header) { return kFreeBytesField.In(header); }

bool BlockStartsAtHeader(const DiskPointerTable& pointers, int disk, const RecordReader& recordAt) {
  const int first = pointers.firstRecord(disk);
  const int last = pointers.lastRecord(disk);
  if (first < 1 || last < first) return false;
  // A header past the end of the file reads as blanks: no number.
  return kDiskNumberField.In(recordAt(first)) == DiskNumberText(disk);
}

int TrustedBlockEnd(const DiskPointerTable& pointers, int disk, int recordCount, const RecordReader& recordAt) {
  if (!BlockStartsAtHeader(pointers, disk, recordAt)) return 0;
  int first = pointers.firstRecord(disk);
  int last = pointers.lastRecord(disk);
  const std::string number = DiskNumberText(disk);
  last = std::min({last, first + kBufferEntries - 1, recordCount});
  // The two comment records carry text, not a number; from the first file
  // record on, a record with another disk's number ends the block.
  for (int r = first + kBlockHeadRecords; r <= last; ++r) {
    std::string_view field = kDiskNumberField.In(recordAt(r));
    if (field != number && field != "   ") return r - 1;
  }
  return last;
}

Disk DiskFromBlock(int number, int first, int last, const RecordReader& recordAt) {
  Disk disk;
  disk.number = number;
  disk.firstRecord = first;
  disk.lastRecord = last;
  if (first < 1 || last < first) return disk;
  last = std::min(last, first + kBufferEntries - 1);
  std::string_view header = recordAt(first);
  disk.volume.assign(HeaderVolume(header));
  disk.freeBytes.assign(HeaderFreeBytes(header));
  for (int r = first + 1; r <= last && r <= first + kCommentRecords; ++r) disk.comment.append(recordAt(r));
  for (int r = first + kBlockHeadRecords; r <= last; ++r) {
    std::string_view record = recordAt(r);
    // A record with a blank name field is no file; the files after it are.
    if (BlankNameField(record)) continue;
    disk.files.push_back(DiskFileEntry{r, std::string(kNameField.In(record)), std::string(kExtensionField.In(record)),
                                       std::string(kDescriptionField.In(record))});
  }
  return disk;
}

int TrustedBlockEnd(CatalogueFiles& files, int disk) {
  return TrustedBlockEnd(files.pointers, disk, files.RecordCount(), [&files](int n) { return files.RecordView(n); });
}

int LoadDiskBlock(CatalogueFiles& files, int first, int last, RecordBuffer& into) {
  into.Clear();
  if (first < 1 || last < first) return 0;
  int count = 0;
  for (int r = first; r <= last && count < kBufferEntries; ++r) into[++count].assign(files.RecordView(r));
  return count;
}

void WriteDiskBlock(CatalogueFiles& files, const RecordBuffer& block, int first, int last) {
  for (int k = 1; k <= last - first + 1 && k <= kBufferEntries; ++k) {
    // The entry's first 32 characters (blank-padded): disk number, name,
    // the extension field and description stand where the record keeps
    // them; a file entry's period place gets its ".".
    std::string text = Fit(block[k], kRecordSize);
    bool plainText = k <= kBlockHeadRecords || BlankNameField(text);
    if (!plainText) text[kPeriodAt] = '.';
    files.WriteRecordText(first + k - 1, text);
  }
}

int HeldBlockLength(int firstRecord, int lastRecord) {
  // Records 10 to 14 give 5; a reversed range gives 0.
  return std::clamp(lastRecord - firstRecord + 1, 0, kBufferEntries);
}

std::string EntryField(std::string_view text, RecordField field) { return std::string(field.In(text)); }

std::string FileNamesText(const std::vector<std::string>& fileEntries) {
  std::string names;
  for (const std::string& entry : fileEntries)
    names.append(kNameField.In(entry)).append(kExtensionField.In(entry)).append("\n");
  return names;
}

std::string FileNamesText(const Disk& disk) {
  std::string names;
  for (const DiskFileEntry& file : disk.files)
    names += Fit(file.name, kNameField.length) + Fit(file.extension, kExtensionField.length) + "\n";
  return names;
}

std::string FileNamesText(const DiskView& disk) {
  // A view's fields are the record's own, of their full lengths.
  std::string names;
  names.reserve(static_cast<std::size_t>(disk.FileCount()) * (kNameField.length + kExtensionField.length + 1));
  disk.ForEachFile([&names](const DiskFileView& file) { names.append(file.name).append(file.extension).append("\n"); });
  return names;
}

bool NamesAFile(std::string_view entry) { return kNameField.In(entry) != kBlankNameField; }

}  // namespace korv
