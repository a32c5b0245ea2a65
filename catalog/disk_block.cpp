// Reading one disk's block of records into a RecordBuffer.
#include "catalog/disk_block.h"

namespace korv {

int LoadDiskBlock(Catalogue& c, int first, int last, RecordBuffer& into) {
  into.Clear();
  if (first < 1 || last < first) return 0;
  int count = 0;
  for (int r = first; r <= last && count < kBufferEntries; ++r) into[++count].assign(c.files.RecordView(r));
  return count;
}

}  // namespace korv
