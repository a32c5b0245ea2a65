// Building, sorting and reading the volume table.
#include "index/volume_table.h"

#include <algorithm>
#include <cstdint>

#include "store/catalogue_layout.h"
#include "store/catalogue_record.h"
#include "store/text_rules.h"

namespace korv {

int VolumeListLastDisk(const SettingsRecord& settings) { return std::clamp(settings.lastDiskNumber, 0, kMaxDiskNumber); }

std::vector<std::string> BuildVolumeTable(int lastDisk, const DiskPointerTable& pointers, const RecordReader& recordAt) {
  std::vector<std::string> table(static_cast<std::size_t>(kMaxDiskNumber) + 1);
  lastDisk = std::clamp(lastDisk, 0, kMaxDiskNumber);
  for (int d = 1; d <= lastDisk; ++d) {
    const int first = pointers.firstRecord(d);
    if (first == 0) table[static_cast<std::size_t>(d)] = DiskNumberText(d) + "*** NOT ON FILE ***      0       0   ";
    else table[static_cast<std::size_t>(d)].assign(recordAt(first));
  }
  return table;
}

// A tournament tree finds the first smallest key of the rest in log n
// steps, so the order - ties included - is exactly the selection sort's.
void SortVolumeTable(std::vector<std::string>& table, int n) {
  n = std::min(n, static_cast<int>(table.size()) - 1);
  if (n < 2) return;
  // Keys of a fixed 20 characters (blank-padded, a to z upper-cased), held
  // as three numbers whose order is that of the bytes as unsigned codes, so a
  // comparison is at most three compares of numbers.
  struct Key {
    std::uint64_t high = 0, middle = 0;
    std::uint32_t low = 0;
    bool operator<(const Key& other) const {
      if (high != other.high) return high < other.high;
      if (middle != other.middle) return middle < other.middle;
      return low < other.low;
    }
  };
  std::vector<Key> key(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const std::string& entry = table[static_cast<std::size_t>(i)];
    Key& k = key[static_cast<std::size_t>(i)];
    for (std::size_t j = 0; j < kVolumeField.length; ++j) {
      const char ch = kVolumeField.at + j < entry.size() ? entry[kVolumeField.at + j] : ' ';
      const auto code = static_cast<unsigned char>(UpperCaseLetter(ch));
      if (j < 8) k.high = k.high << 8 | code;
      else if (j < 16) k.middle = k.middle << 8 | code;
      else k.low = k.low << 8 | code;
    }
  }
  int size = 1;
  while (size < n) size *= 2;
  // tree[node] = the position of the smallest key below it (leftmost on ties); 0 = none.
  std::vector<int> tree(2 * static_cast<std::size_t>(size), 0);
  auto better = [&](int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return key[static_cast<std::size_t>(b)] < key[static_cast<std::size_t>(a)] ? b : a;  // a lies left of b: a wins ties
  };
  auto at = [&tree](int node) -> int& { return tree[static_cast<std::size_t>(node)]; };
  auto update = [&](int position, bool present) {
    int node = size + position - 1;
    at(node) = present ? position : 0;
    for (node /= 2; node >= 1; node /= 2) at(node) = better(at(2 * node), at(2 * node + 1));
  };
  for (int i = 1; i <= n; ++i) at(size + i - 1) = i;
  for (int node = size - 1; node >= 1; --node) at(node) = better(at(2 * node), at(2 * node + 1));
  for (int i = 1; i <= n; ++i) {
    const int m = at(1);
    if (m > i) {
      std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(m)]);
      std::swap(key[static_cast<std::size_t>(i)], key[static_cast<std::size_t>(m)]);
      update(m, true);
    }
    update(i, false);
  }
}

VolumeEntry ReadVolumeEntry(std::string_view entry) {
  VolumeEntry e;
  e.number = ValueOfText(kDiskNumberField.In(entry));
  if (e.number == 0) return e;
  e.volume = Fit(HeaderVolume(entry), kVolumeField.length);
  e.freeBytes = ValueOfText(HeaderFreeBytes(entry));
  return e;
}

}  // namespace korv
