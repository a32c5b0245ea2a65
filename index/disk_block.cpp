// One disk's block: its trusted end and its value.
#include "index/disk_block.h"

#include <algorithm>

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
    if (BlankName(record)) break;
    disk.files.push_back(DiskFileEntry{r, std::string(Field(record, 3, 8)), std::string(Field(record, 12, 3)),
                                       std::string(Field(record, 15, 17))});
  }
  return disk;
}

}  // namespace korv
