// Comma-separated values as RFC 4180 has them: CRLF line ends, a field
// quoted when it holds a comma, a quote or a line end, a quote doubled
// inside quotes. Fields are UTF-8.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korv::cli {

void AppendCsvField(std::string& out, std::string_view field);
void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields);

}  // namespace korv::cli
