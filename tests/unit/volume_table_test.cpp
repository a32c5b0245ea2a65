// The alphabetical order of the volume table against the selection sort it
// keeps, written out here as the lists' steps read (at each position the
// first smallest key of the rest exchanged into place), on tables with
// many equal keys, where the two orders of equal entries tell them apart.
#include "index/volume_table.h"

#include <gtest/gtest.h>

#include <random>

#include "store/catalogue_layout.h"
#include "store/catalogue_record.h"
#include "store/text_rules.h"

namespace korv {
namespace {

std::string KeyOf(const std::string& entry) {
  std::string key;
  for (std::size_t j = 0; j < kVolumeField.length; ++j) {
    const char ch = kVolumeField.at + j < entry.size() ? entry[kVolumeField.at + j] : ' ';
    key += UpperCaseLetter(ch);
  }
  return key;
}

void SelectionSort(std::vector<std::string>& table, int n) {
  for (int i = 1; i <= n; ++i) {
    int smallest = i;
    for (int j = i + 1; j <= n; ++j) {
      const auto a = KeyOf(table[static_cast<std::size_t>(j)]), b = KeyOf(table[static_cast<std::size_t>(smallest)]);
      if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
          }))
        smallest = j;
    }
    std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(smallest)]);
  }
}

TEST(VolumeTable, AlphabeticalOrderIsTheSelectionSortsTiesAndAll) {
  std::mt19937 random(29);
  // Volume names from few letters, in both cases, so that most keys recur;
  // entries of a header, of "not on file", short and empty.
  const std::vector<std::string> names = {"A", "a", "B", "AB", "ab", " A", "", "\xB0\xB0", "\x82T", "Z"};
  for (int n : {0, 1, 2, 3, 5, 17, 64, 200, 999}) {
    for (int round = 0; round < 4; ++round) {
      std::vector<std::string> table(static_cast<std::size_t>(kMaxDiskNumber) + 1);
      for (int d = 1; d <= n; ++d) {
        std::string& entry = table[static_cast<std::size_t>(d)];
        switch (random() % 8) {
          case 0: entry = DiskNumberText(d) + "*** NOT ON FILE ***      0       0   "; break;
          case 1: entry = DiskNumberText(d) + "AB"; break;  // a short entry
          case 2: entry.clear(); break;
          default: entry = DiskNumberText(d) + Fit(names[random() % names.size()], 20) + "  1000         "; break;
        }
      }
      std::vector<std::string> expected = table;
      SelectionSort(expected, n);
      SortVolumeTable(table, n);
      EXPECT_EQ(table, expected) << n << " entries, round " << round;
    }
  }
  // A count past the table's end sorts what the table holds.
  std::vector<std::string> small = {"", "  2B", "  1A"};
  SortVolumeTable(small, 999);
  EXPECT_EQ(small, (std::vector<std::string>{"", "  1A", "  2B"}));
}

}  // namespace
}  // namespace korv
