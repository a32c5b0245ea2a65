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
  // The records from the fourth of the block on, one after the other as the
  // record file holds them: the file records, and any record among them
  // whose name field is blank (no file).
  std::string_view fileRecords;
  int firstFileRecord = 0;
  int fileCount = 0;       // the records of fileRecords that name a file
  bool blockCut = false;   // the pointer range is longer than a buffer's worth

  int FileCount() const { return fileCount; }
  // File k, from 0, of those that name a file.
  DiskFileView File(int k) const {
    const int records = static_cast<int>(fileRecords.size() / kRecordSize);
    int at = k;
    if (records != fileCount) {  // blank-named records among them: passed over
      for (at = 0; at < records; ++at) {
        if (!BlankNameField(RecordAt(at)) && k-- == 0) break;
      }
    }
    return FileAt(at);
  }
  // Every file in order, handed to `visit` as a DiskFileView.
  template <class Visit>
  void ForEachFile(Visit visit) const {
    const int records = static_cast<int>(fileRecords.size() / kRecordSize);
    for (int at = 0; at < records; ++at) {
      if (BlankNameField(RecordAt(at))) continue;
      visit(FileAt(at));
    }
  }

 private:
  DiskFileView FileAt(int at) const {
    std::string_view record = RecordAt(at);
    return {firstFileRecord + at, kNameField.In(record), kExtensionField.In(record), kDescriptionField.In(record)};
  }
  std::string_view RecordAt(int at) const {
    return fileRecords.substr(static_cast<std::size_t>(at) * kRecordSize, kRecordSize);
  }
};

}  // namespace korv
