// Reading what mtools' mdir prints: its own layout (four-digit years,
// 24-hour times, blank-grouped totals, VFAT long names after the time,
// lower-case names for VFAT case bits) into a DriveListing, and its failure
// messages into the PC's error codes. Pure functions, no processes.
#pragma once

#include <optional>
#include <string_view>

#include "platform/drive_listing.h"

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

// The PC's code for a failed mdir run, from its error messages: 71 when the
// image or device cannot be opened (missing, no medium, no such drive),
// 70 when access is denied, 72 when the medium is not a FAT volume or its
// sectors cannot be read,
// 57 for anything else.
int DosCodeFromMdirMessages(std::string_view err);

}  // namespace korv
