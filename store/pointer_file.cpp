// The pointer file: its exact written form and its lenient reading.
#include "store/pointer_file.h"

#include <algorithm>

#include "store/data_lines.h"
#include "platform/host/dos_error.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

void DiskPointerTable::Clear() {
  first_.fill(0);
  last_.fill(0);
}

std::string FormatPointers(const DiskPointerTable& table, int lastDiskNumber) {
  // A last disk of 0 still writes the pair of disk 1, and one above 1000 stops at the table's end.
  int last = std::clamp(lastDiskNumber, 1, kMaxDiskNumber);
  std::string out;
  out.reserve(static_cast<std::size_t>(last) * 12);
  for (int disk = 1; disk <= last; ++disk) {
    out += WriteForm(table.firstRecord(disk));
    out += "\r\n";
    out += WriteForm(table.lastRecord(disk));
    out += "\r\n";
  }
  return out;
}

std::string FormatEmptyPointers() {
  std::string out;
  out.reserve(kHighestDiskNumber * 6);
  for (int disk = kLowestDiskNumber; disk <= kHighestDiskNumber; ++disk) out += "0\r\n0\r\n";
  return out;
}

int ParsePointers(std::string_view bytes, DiskPointerTable& table) {
  std::vector<std::string_view> lines = DataLines(bytes, 2);
  // Raised before the first Set, so a file refused here leaves the table as it was.
  if (lines.size() % 2 != 0) throw DosError(kReadPastEnd, "DSKPRT.DAT ends inside a pair of record numbers");
  // Pairs beyond disk 1000 have no place in the table and are left out.
  std::size_t pairs = std::min<std::size_t>(lines.size() / 2, kMaxDiskNumber);
  for (std::size_t i = 0; i < pairs; ++i) {
    table.Set(static_cast<int>(i) + 1, NumberItem(lines[2 * i]), NumberItem(lines[2 * i + 1]));
  }
  // Pairs left out of the table are counted too, so the result can exceed 1000.
  return static_cast<int>(lines.size() / 2);
}

// An odd last line is dropped by the division, not raised as an error.
int PointerPairsIn(std::string_view bytes) { return static_cast<int>(DataLines(bytes, 2).size() / 2); }

}  // namespace korv
