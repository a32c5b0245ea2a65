// Reading one disk's block of records into a RecordBuffer.
#include "catalog/disk_block.h"

#include <algorithm>

namespace korv {

int LoadDiskBlock(Catalogue& c, int first, int last, RecordBuffer& into) {
  into.Clear();
  if (first < 1 || last < first) return 0;
  int count = 0;
  for (int r = first; r <= last && count < kBufferEntries; ++r) into[++count].assign(c.files.RecordView(r));
  return count;
}

int TrustedBlockEnd(Catalogue& c, int disk) {
  int first = c.files.pointers.firstRecord(disk);
  int last = c.files.pointers.lastRecord(disk);
  if (first < 1 || last < first) return 0;
  const std::string number = DiskNumberText(disk);
  if (c.files.RecordView(first).substr(0, 3) != number) return 0;
  last = std::min({last, first + kBufferEntries - 1, c.files.RecordCount()});
  // The two comment records carry text, not a number; from the first file
  // record on, a record with another disk's number ends the block.
  for (int r = first + 3; r <= last; ++r) {
    std::string_view field = c.files.RecordView(r).substr(0, 3);
    if (field != number && field != "   ") return r - 1;
  }
  return last;
}

}  // namespace korv
