// The lines of the settings and pointer files as the old programs read
// them: groups of lines, text items and number items.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// The lines of a text file of values in groups of `group` lines: CRLF or LF
// alone, a DOS end-of-file mark (^Z) ends the data, and empty lines after
// the last whole group are not more data. An empty value's line inside a
// group is kept.
std::vector<std::string_view> DataLines(std::string_view bytes, std::size_t group);
// A text item as typed entry reads it: leading and trailing blanks dropped,
// a quoted item taken between its quotes, a comma ending the item.
std::string TextItem(std::string_view line);
// An integer item: blanks around it allowed, an empty line 0, and a value
// the 16-bit field cannot hold (a damaged file) kept within 0..32767.
int NumberItem(std::string_view line);

}  // namespace korv
