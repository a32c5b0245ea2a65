// The disk pointer file DSKPRT.DAT: the first and last record of each
// disk's block, in pairs of lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

constexpr int kMaxDiskNumber = 1000;  // the pointer table holds 0..1000

class DiskPointerTable {
 public:
  // 0 for disks outside 0..1000 and for disks not in the index (inline: the
  // search scans ask for every disk's).
  int firstRecord(int disk) const { return disk < 0 || disk > kMaxDiskNumber ? 0 : first_[disk]; }
  int lastRecord(int disk) const { return disk < 0 || disk > kMaxDiskNumber ? 0 : last_[disk]; }
  void Set(int disk, int first, int last) {  // ignored outside 1..1000
    if (disk < 1 || disk > kMaxDiskNumber) return;
    first_[disk] = first;
    last_[disk] = last;
  }
  void Clear();
  bool InIndex(int disk) const { return firstRecord(disk) != 0 && lastRecord(disk) != 0; }

 private:
  std::array<std::int32_t, kMaxDiskNumber + 1> first_{};
  std::array<std::int32_t, kMaxDiskNumber + 1> last_{};
};

// Pairs of lines for disks 1..max(lastDiskNumber, 1), in write form.
std::string FormatPointers(const DiskPointerTable& table, int lastDiskNumber);
// The preparers' 999 pairs of zeros.
std::string FormatEmptyPointers();
// Reads pairs leniently; a file ending inside a pair raises DosError 62.
// Returns the whole pairs in the bytes, as PointerPairsIn counts them.
int ParsePointers(std::string_view bytes, DiskPointerTable& table);
// Whole pairs of pointer lines in the bytes (0 for an empty file).
int PointerPairsIn(std::string_view bytes);

}  // namespace korv
