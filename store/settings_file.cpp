// The settings file: its exact written forms and its lenient reading.
#include "store/settings_file.h"

#include "store/pointer_file.h"

#include "store/data_lines.h"
#include "platform/host/dos_error.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// The settings file holds eight lines (a group); a file with several groups
// is read to its last.
constexpr std::size_t kSettingsLines = 8;

}  // namespace

// The order of the lines is the format: ParseSettings takes each value by its position alone, so a
// line moved here must move there too.
std::string FormatSettings(const SettingsRecord& s, SettingsWriter writer) {
  const std::string crlf = "\r\n";
  std::string out;
  out += s.lastDateUsed + crlf;
  out += s.readDrive + crlf;
  out += WriteForm(s.lastDiskNumber) + crlf;
  out += s.printerCode + crlf;
  out += s.monitorCode + crlf;
  out += PrintForm(s.usedRecords) + crlf;
  // Only this line's form depends on the writer: a capacity of 500 goes out as " 500 " from a
  // preparer and as "500" otherwise.
  out += (writer == SettingsWriter::Preparer ? PrintForm(s.recordCapacity) : WriteForm(s.recordCapacity)) + crlf;
  out += s.driveSize + crlf;
  return out;
}

SettingsRecord ParseSettings(std::string_view bytes, SettingsRecord start) {
  std::vector<std::string_view> lines = DataLines(bytes, kSettingsLines);
  SettingsRecord s = std::move(start);
  // Each group overwrites all eight fields, so the last one stands; with no lines, `start` comes
  // back unchanged.
  for (std::size_t group = 0; group < lines.size(); group += kSettingsLines) {
    // With 11 lines the first group is read, then 3 remain and the throw discards it.
    if (lines.size() - group < kSettingsLines) throw DosError(kReadPastEnd, "FIUSE.DAT ends inside its eight settings");
    const std::string_view* line = &lines[group];
    s.lastDateUsed = TextItem(line[0]);
    s.readDrive = TextItem(line[1]);
    s.lastDiskNumber = std::min(NumberItem(line[2]), kMaxDiskNumber);
    s.printerCode = TextItem(line[3]);
    s.monitorCode = TextItem(line[4]);
    s.usedRecords = NumberItem(line[5]);
    s.recordCapacity = NumberItem(line[6]);
    s.driveSize = TextItem(line[7]);
  }
  return s;
}

int SettingsGroupsIn(std::string_view bytes) {
  // The division drops an unfinished group: 11 lines count as 1, where ParseSettings throws.
  return static_cast<int>(DataLines(bytes, kSettingsLines).size() / kSettingsLines);
}

}  // namespace korv
