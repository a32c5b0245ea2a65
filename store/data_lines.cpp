// The lines of the settings and pointer files.
#include "store/data_lines.h"

#include <algorithm>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

std::vector<std::string_view> DataLines(std::string_view bytes, std::size_t group) {
  // With groups of 2, five lines ending in a blank one become four, while a blank fourth line
  // stays. An empty list never reaches back(), since 0 is a multiple of `group`, which must not be
  // 0.
  std::vector<std::string_view> lines = TextLines(bytes);
  while (lines.size() % group != 0 && AllBlanks(lines.back())) lines.pop_back();
  return lines;
}

std::string TextItem(std::string_view line) {
  std::string item = Trim(line);
  if (!item.empty() && item.front() == '"') {
    std::size_t close = item.find('"', 1);
    // An item with no closing quote runs to its end.
    return item.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  std::size_t comma = item.find(',');
  if (comma != std::string::npos) item = Trim(item.substr(0, comma));
  return item;
}

int NumberItem(std::string_view line) {
  // Clamped before the narrowing cast: 40000 gives 32767, -5 gives 0.
  long value = ValueOfText(line);
  return static_cast<int>(std::clamp<long>(value, 0, kLargestRecordNumber));
}

}  // namespace korv
