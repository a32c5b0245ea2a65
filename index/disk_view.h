// One disk of a catalogue snapshot seen in place: the same fields as a Disk
// value (disk.h), as views into the snapshot's record bytes, for readers
// that go through every disk once and keep nothing (the exported page).
// Valid as long as the snapshot they were taken from.
#pragma once

#include <string_view>

#include "store/catalogue_layout.h"

namespace korv {

// One file record of a disk's block.
struct DiskFileView {
  int record = 0;                // its record number in RFILE.DAT, from 1
  std::string_view name;         // 8 bytes as stored (blank-padded)
  std::string_view extension;    // 3 bytes as stored, without the period
  std::string_view description;  // 17 bytes as stored
};

struct DiskView {
  int number = 0;  // 1..999
  int firstRecord = 0;
  int lastRecord = 0;
  std::string_view volume;     // 20 bytes as stored
  std::string_view freeBytes;  // as stored
  std::string_view comment;    // 64 bytes as stored, or fewer for a header alone
  // The file records, one after the other as the record file holds them.
  std::string_view fileRecords;
  int firstFileRecord = 0;

  int FileCount() const { return static_cast<int>(fileRecords.size() / kRecordSize); }
  // File k, from 0.
  DiskFileView File(int k) const {
    std::string_view record = fileRecords.substr(static_cast<std::size_t>(k) * kRecordSize, kRecordSize);
    return {firstFileRecord + k, kNameField.In(record), kExtensionField.In(record), kDescriptionField.In(record)};
  }
};

}  // namespace korv
