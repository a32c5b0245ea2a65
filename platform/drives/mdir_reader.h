// Reading what mtools' mdir prints: its own layout (four-digit years,
// 24-hour times, blank-grouped totals, VFAT long names after the time,
// lower-case names for VFAT case bits) into a DriveListing. Pure functions,
// no processes; its failure messages are read by DosCodeFromMtoolsMessages
// (platform/drives/mtools_messages.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/drives/drive_listing.h"

namespace korv {

struct MdirReading {
  DriveListing listing;
  bool sawFreeBytes = false;  // the "bytes free" line, which a full reading ends with
};

// The listing in mdir's standard output (UTF-8 of code page 437 names, or
// plain ASCII). Names come out upper-cased, long names dropped.
MdirReading ReadMdirOutput(std::string_view out, char drive);

// One entry line of mdir's listing, or nothing when the line is not one.
std::optional<DirectoryEntry> ReadMdirEntryLine(std::string_view line);

}  // namespace korv
