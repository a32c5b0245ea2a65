// What the stand-in PC knows of a floppy's directory: the volume label, the
// free bytes and the visible entries with their 8.3 names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korv {

struct DirectoryEntry {
  std::string name;       // up to 8 characters, upper case, CP437
  std::string extension;  // up to 3 characters, upper case, CP437
  bool isDirectory = false;
  std::uint64_t size = 0;
  int year = 1980, month = 1, day = 1;  // four-digit year
  int hour = 0, minute = 0;
};

struct DriveListing {
  char drive = 'A';
  std::optional<std::string> label;  // up to 11 bytes, trailing blanks kept
  std::uint64_t freeBytes = 0;
  std::vector<DirectoryEntry> entries;  // hidden and system entries left out
};

}  // namespace korv
