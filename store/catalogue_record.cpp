// Records as fields and the block buffer.
#include "store/catalogue_record.h"

#include <stdexcept>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

// The extension counts four characters because it carries its period, so the widths 3 + 8 + 4 + 17
// fill the 32 bytes exactly.
std::string CatalogueRecord::Text() const {
  return Fit(diskNumber, kDiskNumberField.length) + Fit(fileName, kNameField.length) +
         Fit(extension, kPeriodAndExtensionField.length) + Fit(description, kDescriptionField.length);
}

CatalogueRecord CatalogueRecord::FromText(std::string_view text32) {
  // Padding first gives every field its full width even when the text given is short.
  std::string text = Fit(text32, kRecordSize);
  return CatalogueRecord{std::string(kDiskNumberField.In(text)), std::string(kNameField.In(text)),
                         std::string(kPeriodAndExtensionField.In(text)), std::string(kDescriptionField.In(text))};
}

std::string DiskNumberText(int disk) {
  std::string text = TextForm(disk);
  constexpr std::size_t width = kDiskNumberField.length;
  // A text longer than the field keeps its end: "1234" becomes "234".
  if (text.size() >= width) return text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

std::string& RecordBuffer::operator[](int entry) {
  // Entry 0 has a slot in the array but is refused, so entry numbers index it directly, without
  // subtracting 1.
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

const std::string& RecordBuffer::operator[](int entry) const {
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

void RecordBuffer::Clear() {
  // Entries become empty strings, not 32 blanks.
  for (auto& e : entries_) e.clear();
}

}  // namespace korv
