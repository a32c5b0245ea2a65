// A catalogue made new and empty, as the preparers make it: the settings in
// the preparers' form, the pointer file of 999 pairs of zeros and a record
// file of blank records; and the check, made first, that the place holds no
// catalogue already (data in the record file, or an update cut short whose
// journal still waits to be carried out).
#pragma once

#include <string>
#include <vector>

#include "platform/host/file_system.h"

namespace korv {

// What a place holds before a catalogue is prepared there.
enum class PreparationTarget {
  kEmpty,              // no record file, or an empty one, and no update waiting
  kHoldsData,          // the record file holds records
  kUnfinishedUpdate,   // a whole journal waits to be carried out there
};

// Reads only: the record file is read, never opened for writing (on a floppy
// image closing a file opened for random access copies it back in, and a
// refusal writes nothing). A journal that is not whole never began: the
// catalogue program drops it, so it does not count. Raises DosError.
PreparationTarget CheckPreparationTarget(FileSystem& files, const std::string& drivePrefix);

// One file of a new catalogue, with its drive prefix, and its bytes.
struct PreparedFile {
  std::string name;
  std::string bytes;
};

// The first two settings of a catalogue made in the current directory of a
// hard disk (FIXDPREP, the tool's init): a fixed date, which the catalogue
// program replaces at its first save, and drive A to read floppies from.
inline constexpr const char* kHardDiskLastDateUsed = "30SEP88";
inline constexpr const char* kHardDiskReadDrive = "A";

// What the preparers write into a new catalogue: its settings start with
// `lastDateUsed` and `readDrive`, and room for `capacity` records. In the
// order they are written: the pointer file, the settings file, the record
// file last, so that until the whole record file is in place the catalogue
// reads as not initialised (and the preparer may simply run again).
std::vector<PreparedFile> PreparedCatalogueFiles(const std::string& drivePrefix, const std::string& lastDateUsed,
                                                 const std::string& readDrive, int capacity);

// Replaces each file whole (temporary file, fsync, rename), in order, so a
// cut leaves each one old or new and none lands before the ones before it
// (the data of all three is flushed together, before the first lands). The
// name of each file written is added to `written` as it lands; a DosError
// ends the writing at the file that failed (the next in order).
void WritePreparedCatalogue(FileSystem& files, const std::vector<PreparedFile>& prepared,
                            std::vector<std::string>& written);

}  // namespace korv
