// CSV quoting, written by hand: it is a few lines.
#include "cli/csv_form.h"

namespace korv::cli {

namespace {

bool NeedsQuotes(std::string_view field) {
  // Blanks alone do not call for quotes, nor does an empty field, which is written as nothing.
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
    // The field a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

namespace {

template <typename Fields>
void AppendFields(std::string& out, const Fields& fields) {
  // A flag, as `out` may already hold earlier rows and cannot tell whether this is the row's first
  // field.
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, field);
  }
  // Written for an empty list too, which gives a blank line.
  out += "\r\n";
}

}  // namespace

void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) { AppendFields(out, fields); }
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields) { AppendFields(out, fields); }

}  // namespace korv::cli
