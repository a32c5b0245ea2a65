// One disk's block: its trusted end and its value.
#include "index/disk_block.h"

#include <algorithm>

#include "store/text_rules.h"

namespace korv {

namespace {

std::string_view Field(std::string_view record, std::size_t from, std::size_t count) {
  if (from >= record.size()) return {};
  return record.substr(from, count);
}

bool BlankName(std::string_view record) {
  std::string_view name = Field(record, 3, 8);
  return std::all_of(name.begin(), name.end(), [](char ch) { return ch == ' '; });
}

}  // namespace

std::string_view HeaderVolume(std::string_view header) { return Field(header, 3, 20); }
std::string_view HeaderFreeBytes(std::string_view header) { return Field(header, 23, 6); }

int TrustedBlockEnd(const DiskPointerTable& pointers, int disk, int recordCount, const RecordReader& recordAt) {
  int first = pointers.firstRecord(disk);
  int last = pointers.lastRecord(disk);
  if (first < 1 || last < first) return 0;
  const std::string number = DiskNumberText(disk);
  if (recordAt(first).substr(0, 3) != number) return 0;
  last = std::min({last, first + kBufferEntries - 1, recordCount});
  // The two comment records carry text, not a number; from the first file
  // record on, a record with another disk's number ends the block.
  for (int r = first + 3; r <= last; ++r) {
    std::string_view field = recordAt(r).substr(0, 3);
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
  for (int r = first + 1; r <= last && r <= first + 2; ++r) disk.comment.append(recordAt(r));
  for (int r = first + 3; r <= last; ++r) {
    std::string_view record = recordAt(r);
    // A record with a blank name field is no file; the files after it are.
    if (BlankName(record)) continue;
    disk.files.push_back(DiskFileEntry{r, std::string(Field(record, 3, 8)), std::string(Field(record, 12, 3)),
                                       std::string(Field(record, 15, 17))});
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
    // them; a file entry's position 12 becomes its ".".
    std::string text = Fit(block[k], kRecordSize);
    bool plainText = k <= 3 || AllBlanks(std::string_view(text).substr(3, 8));
    if (!plainText) text[11] = '.';
    files.WriteRecordText(first + k - 1, text);
  }
}

int HeldBlockLength(int firstRecord, int lastRecord) {
  return std::clamp(lastRecord - firstRecord + 1, 0, kBufferEntries);
}

std::string EntryPart(std::string_view text, int first, int last) {
  const auto from = static_cast<std::size_t>(first - 1);
  if (first < 1 || from >= text.size() || last < first) return "";
  return std::string(text.substr(from, static_cast<std::size_t>(last - first + 1)));
}

bool NamesAFile(std::string_view entry) { return EntryPart(entry, 4, 11) != std::string(8, ' '); }

}  // namespace korv
