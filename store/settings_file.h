// The settings file FIUSE.DAT: eight lines of values, in the forms the
// programs write and read.
#pragma once

#include <string>
#include <string_view>

#include "store/printer_kind.h"

namespace korv {

struct SettingsRecord {
  std::string lastDateUsed;
  std::string readDrive;
  int lastDiskNumber = 0;
  std::string printerCode{PrinterCode(PrinterKind::Mx80)};
  std::string monitorCode;
  int usedRecords = 0;
  int recordCapacity = 0;
  std::string driveSize;
};

// The forms of the eight lines: KORVANE3 and XFERDISK write line 7 in write
// form, the preparers in print form.
enum class SettingsWriter { Catalogue, Preparer };
std::string FormatSettings(const SettingsRecord& settings, SettingsWriter writer);
// Reads the eight values leniently (either number form, LF or CRLF); a file
// ending inside a group of eight raises DosError 62.
SettingsRecord ParseSettings(std::string_view bytes, SettingsRecord start = {});
// Whole groups of eight settings lines in the bytes (0 for an empty file).
int SettingsGroupsIn(std::string_view bytes);

}  // namespace korv
