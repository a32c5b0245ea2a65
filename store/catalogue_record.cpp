// Records as fields and the block buffer.
#include "store/catalogue_record.h"

#include <stdexcept>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

std::string CatalogueRecord::Text() const {
  return Fit(diskNumber, 3) + Fit(fileName, 8) + Fit(extension, 4) + Fit(description, 17);
}

CatalogueRecord CatalogueRecord::FromText(std::string_view text32) {
  std::string text = Fit(text32, kRecordSize);
  return CatalogueRecord{text.substr(0, 3), text.substr(3, 8), text.substr(11, 4), text.substr(15, 17)};
}

std::string DiskNumberText(int disk) {
  std::string text = TextForm(disk);
  if (text.size() >= 3) return text.substr(text.size() - 3);
  return std::string(3 - text.size(), ' ') + text;
}

std::string& RecordBuffer::operator[](int entry) {
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

const std::string& RecordBuffer::operator[](int entry) const {
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

void RecordBuffer::Clear() {
  for (auto& e : entries_) e.clear();
}

}  // namespace korv
