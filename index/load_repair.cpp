// The load cross-check.
#include "index/load_repair.h"

#include <algorithm>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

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

Extent Measure(CatalogueFiles& files) {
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
std::string Untrusted(CatalogueFiles& files, const Extent& e, bool bothLoaded) {
  if (!bothLoaded) return "FIUSE.DAT or DSKPRT.DAT could not be read whole";
  // Files this user may not write would refuse every save, the exits' too:
  // the catalogue is read, and nothing is offered that cannot be kept.
  if (std::string why = files.UnwritableReason(); !why.empty()) {
    files.OpenReadOnly(why, true);
    return why;
  }
  return IndexMissesDisks(files.settingsGroupsRead(), files.pointerPairsRead(), files.settings.lastDiskNumber,
                          e.lastNotBlank != 0);
}

}  // namespace

std::string IndexMissesDisks(int settingsGroups, int pointerPairs, int lastDiskNumber, bool recordsHoldDisks) {
  if (!recordsHoldDisks) return {};  // no disk to lose
  if (settingsGroups == 0) return "FIUSE.DAT is empty while RFILE.DAT holds disks";
  if (pointerPairs == 0) return "DSKPRT.DAT is empty while RFILE.DAT holds disks";
  if (pointerPairs < lastDiskNumber) {
    return "DSKPRT.DAT holds " + Number(pointerPairs) + " disks, fewer than the last disk number " +
           Number(lastDiskNumber) + ": it was cut short";
  }
  return {};
}

LoadRepair RepairOnLoad(CatalogueFiles& files, bool bothLoaded) {
  LoadRepair check;
  const Extent e = Measure(files);
  check.readOnly = Untrusted(files, e, bothLoaded);
  if (!check.readOnly.empty()) {
    check.found.push_back(check.readOnly);
    check.done.push_back("opened for reading only: nothing will be saved");
    if (!files.readOnly()) files.OpenReadOnly(check.readOnly);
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
