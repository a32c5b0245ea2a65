// The catalogue's fixed measures: what needs more than a constant.
#include "store/catalogue_layout.h"

namespace korv {

std::string CommentAsPrinted(std::string_view stored) {
  std::string comment(stored);
  for (char& ch : comment) {
    // Plain char may be signed; without this cast 176 and 255 could read as negative and match
    // neither constant.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == kHardBlank || byte == kShade) ch = ' ';
  }
  return comment;
}

std::string_view RecordIn(std::string_view file, int n, std::string& partial) {
  if (n < 1) return kBlankRecord;
  const std::size_t offset = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (offset >= file.size()) return kBlankRecord;
  const std::string_view record = file.substr(offset, kRecordSize);
  if (record.size() == kRecordSize) return record;
  // From here the returned view points into `partial`, so the caller must keep that string alive
  // and unchanged while using the record.
  partial.assign(record);
  partial.resize(kRecordSize, ' ');
  return partial;
}

}  // namespace korv
