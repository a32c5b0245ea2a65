// A DAT file of the Logiqx XML form that preservation sets publish: sets
// (<game> or <machine>) of ROMs (<rom name size crc md5 sha1>), here disk
// images or the files on them. Read with libxml2 as outside input: no
// network, no DTD loaded, no entity declared in the file accepted, a
// limit on the file's size and on each value's length; every fault is a
// line naming the file (and the line in it), never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korv::cli {

// The largest DAT file read (the biggest published floppy sets are a few
// megabytes; a larger file is refused before it is parsed).
inline constexpr std::int64_t kLargestDatBytes = 64 * 1024 * 1024;
// The longest name or value of an attribute taken.
inline constexpr std::size_t kLongestDatValue = 4096;

struct DatRom {
  std::string name;
  std::optional<std::int64_t> size;
  std::string crc32, md5, sha1;  // lower-case hex, "" when the DAT has none
};

struct DatGame {
  std::string name;
  std::vector<DatRom> roms;
};

struct DatFile {
  std::string path;
  std::string name;  // the header's <name>, "" when none
  std::vector<DatGame> games;
  // Lines about sets left out ("line 12: rom without a name") and, when
  // the file could not be read at all, the one reason (then `unreadable`).
  std::vector<std::string> problems;
  bool unreadable = false;
};

DatFile ReadDatFile(const std::string& path);

}  // namespace korv::cli
