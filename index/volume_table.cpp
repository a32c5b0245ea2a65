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

// The selection sort's order, ties included, without its n^2 steps. At step
// i the smallest key of the rest is the i-th of the keys in order, and the
// entry taken is the leftmost of those with that key; the entry at i moves
// to where it was. So each key keeps the positions of its entries (a heap,
// smallest first): step i takes the smallest position m of the i-th key,
// and the key of the entry at i (whose smallest position is i) gets m
// instead of i.
void SortVolumeTable(std::vector<std::string>& table, int n) {
  n = std::min(n, static_cast<int>(table.size()) - 1);
  if (n < 2) return;
  // Keys of a fixed 20 characters (blank-padded, a to z upper-cased), held
  // as three numbers whose order is that of the bytes as unsigned codes.
  struct Key {
    std::uint64_t high = 0, middle = 0;
    std::uint32_t low = 0;
    bool operator<(const Key& other) const {
      if (high != other.high) return high < other.high;
      if (middle != other.middle) return middle < other.middle;
      return low < other.low;
    }
    bool operator==(const Key& other) const = default;
  };
  const auto count = static_cast<std::size_t>(n);
  std::vector<Key> key(count + 1);
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string& entry = table[i];
    Key& k = key[i];
    for (std::size_t j = 0; j < kVolumeField.length; ++j) {
      const char ch = kVolumeField.at + j < entry.size() ? entry[kVolumeField.at + j] : ' ';
      const auto code = static_cast<unsigned char>(UpperCaseLetter(ch));
      if (j < 8) k.high = k.high << 8 | code;
      else if (j < 16) k.middle = k.middle << 8 | code;
      else k.low = k.low << 8 | code;
    }
  }
  // The positions in key order, equal keys by position: each run of equal
  // keys is one key's heap (sorted is a heap), its start and size kept.
  std::vector<int> byKey(count);
  for (std::size_t i = 0; i < count; ++i) byKey[i] = static_cast<int>(i) + 1;
  std::sort(byKey.begin(), byKey.end(), [&key](int a, int b) {
    const Key& x = key[static_cast<std::size_t>(a)];
    const Key& y = key[static_cast<std::size_t>(b)];
    return x < y || (x == y && a < b);
  });
  std::vector<int> groupOf(count + 1);   // of an entry's key, by the entry's position
  std::vector<int> orderGroup(count);    // the key of the i-th in order
  std::vector<std::size_t> start, size;  // of each key's heap in `heap`
  for (std::size_t k = 0; k < count; ++k) {
    const auto at = static_cast<std::size_t>(byKey[k]);
    if (k == 0 || !(key[static_cast<std::size_t>(byKey[k - 1])] == key[at])) {
      start.push_back(k);
      size.push_back(0);
    }
    ++size.back();
    groupOf[at] = static_cast<int>(start.size()) - 1;
    orderGroup[k] = static_cast<int>(start.size()) - 1;
  }
  std::vector<int>& heap = byKey;
  // A key's smallest position put away, or replaced by another.
  auto siftDown = [&heap](std::size_t first, std::size_t length, std::size_t hole) {
    const int moving = heap[first + hole];
    for (;;) {
      std::size_t child = 2 * hole + 1;
      if (child >= length) break;
      if (child + 1 < length && heap[first + child + 1] < heap[first + child]) ++child;
      if (heap[first + child] >= moving) break;
      heap[first + hole] = heap[first + child];
      hole = child;
    }
    heap[first + hole] = moving;
  };
  auto replaceSmallest = [&](std::size_t g, int with) {
    heap[start[g]] = with;
    siftDown(start[g], size[g], 0);
  };
  auto removeSmallest = [&](std::size_t g) {
    heap[start[g]] = heap[start[g] + size[g] - 1];
    --size[g];
    if (size[g] > 0) siftDown(start[g], size[g], 0);
  };
  for (std::size_t i = 1; i <= count; ++i) {
    const auto g = static_cast<std::size_t>(orderGroup[i - 1]);
    const int m = heap[start[g]];
    removeSmallest(g);
    if (static_cast<std::size_t>(m) == i) continue;
    // The entry at i (its key's smallest position is i) goes to m.
    const auto q = static_cast<std::size_t>(groupOf[i]);
    replaceSmallest(q, m);
    groupOf[static_cast<std::size_t>(m)] = static_cast<int>(q);
    std::swap(table[i], table[static_cast<std::size_t>(m)]);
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
