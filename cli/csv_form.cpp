// CSV quoting, written by hand: it is a few lines.
#include "cli/csv_form.h"

namespace korv::cli {

namespace {

// Appends fields and rows to a string the caller owns, quoting a field only when its own
// characters require it. A row is closed here, so callers never add separators or line ends.
bool NeedsQuotes(std::string_view field) {
  for (char c : field)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // The extra quote goes before the original: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, field);
  }
  out += "\r\n";
}

}  // namespace korv::cli
