// One 32-byte record of the record file RFILE.DAT as its fields, and the
// buffer of one disk's block.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace korv {

constexpr int kBufferEntries = 120;   // RecordBuffer, ListingLines

// One 32-byte record as its four fields (3, 8, 4 and 17 characters).
struct CatalogueRecord {
  std::string diskNumber;
  std::string fileName;
  std::string extension;
  std::string description;
  // The fields cut or blank-padded to their widths and run together.
  std::string Text() const;
  static CatalogueRecord FromText(std::string_view text32);
};

// The disk number made exactly three characters: "  5", " 42", "123".
std::string DiskNumberText(int disk);

// 120 record texts, numbered 1 to 120, holding one disk's block.
class RecordBuffer {
 public:
  std::string& operator[](int entry);  // entries outside 1..120 raise std::out_of_range
  const std::string& operator[](int entry) const;
  void Clear();

 private:
  std::array<std::string, kBufferEntries + 1> entries_;
};

}  // namespace korv
