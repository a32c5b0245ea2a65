// The load cross-check.
#include "index/load_check.h"

#include <algorithm>

#include "common/catalogue_layout.h"
#include "common/text_rules.h"

namespace korv {

namespace {

std::string Number(int n) { return std::to_string(n); }

// What the records and the table bear out.
struct Extent {
  int fileRecords = 0;      // whole records in the record file
  int lastNotBlank = 0;     // the last record that is not blank, 0 for none
  int highestBlockEnd = 0;  // the highest last record of a disk in the table
  int highestDisk = 0;      // the highest disk in the table
};

Extent Measure(CatalogFiles& files) {
  Extent e;
  e.fileRecords = files.RecordCount();
  for (int r = e.fileRecords; r >= 1; --r) {
    if (!AllBlanks(files.RecordView(r))) {
      e.lastNotBlank = r;
      break;
    }
  }
  for (int d = 1; d <= kMaxDiskNumber; ++d) {
    if (!files.pointers.InIndex(d)) continue;
    e.highestDisk = d;
    e.highestBlockEnd = std::max(e.highestBlockEnd, files.pointers.lastRecord(d));
  }
  return e;
}

// Why the settings or the pointers cannot be trusted to hold every disk the
// records hold; empty when they can.
std::string Untrusted(const CatalogFiles& files, const Extent& e, bool bothLoaded) {
  if (!bothLoaded) return "FIUSE.DAT or DSKPRT.DAT could not be read whole";
  if (e.lastNotBlank == 0) return {};  // no disk to lose
  if (files.settingsGroupsRead() == 0) return "FIUSE.DAT is empty while RFILE.DAT holds disks";
  if (files.pointerPairsRead() == 0) return "DSKPRT.DAT is empty while RFILE.DAT holds disks";
  if (files.pointerPairsRead() < files.settings.lastDiskNumber) {
    return "DSKPRT.DAT holds " + Number(files.pointerPairsRead()) + " disks, fewer than the last disk number " +
           Number(files.settings.lastDiskNumber) + ": it was cut short";
  }
  return {};
}

}  // namespace

LoadCheck CheckOnLoad(CatalogFiles& files, bool bothLoaded) {
  LoadCheck check;
  const Extent e = Measure(files);
  check.readOnly = Untrusted(files, e, bothLoaded);
  if (!check.readOnly.empty()) {
    check.found.push_back(check.readOnly);
    check.done.push_back("opened for reading only: nothing will be saved");
    files.OpenReadOnly(check.readOnly);
    return check;
  }
  SettingsRecord& s = files.settings;
  const int covered = std::max(e.highestBlockEnd, e.lastNotBlank);
  if (s.usedRecords < covered) {
    check.found.push_back("usedRecords " + Number(s.usedRecords) + " is below the records in use (up to record " +
                          Number(covered) + ")");
    check.done.push_back("usedRecords raised to " + Number(covered));
    s.usedRecords = covered;
  }
  // A capacity above the file's length claims room the file does not have
  // (a record file cut short, a settings file of another catalogue); one
  // below it only leaves records unused. Record numbers are 16-bit: a longer
  // file holds no more usable records.
  const int fileCapacity = std::min(e.fileRecords, kLargestRecordNumber);
  if (fileCapacity > 0 && s.recordCapacity > fileCapacity) {
    check.found.push_back("the capacity " + Number(s.recordCapacity) + " is above the record file's " +
                          Number(fileCapacity) + " records");
    check.done.push_back("capacity set to " + Number(fileCapacity));
    s.recordCapacity = fileCapacity;
  }
  if (s.lastDiskNumber < e.highestDisk) {
    check.found.push_back("the last disk number " + Number(s.lastDiskNumber) + " is below disk " +
                          Number(e.highestDisk) + " in DSKPRT.DAT");
    check.done.push_back("last disk number raised to " + Number(e.highestDisk));
    s.lastDiskNumber = e.highestDisk;
  }
  return check;
}

}  // namespace korv
