// The load cross-check.
#include "index/load_repair.h"

#include <algorithm>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"
#include "index/compress.h"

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

std::string DiskList(const std::vector<int>& disks) {
  std::string out;
  for (std::size_t i = 0; i < disks.size();) {
    std::size_t j = i;
    while (j + 1 < disks.size() && disks[j + 1] == disks[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += Number(disks[i]);
    if (j > i) out += "-" + Number(disks[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::vector<int> DisksOutsideIndex(const DiskPointerTable& pointers, int recordCount,
                                   const std::function<std::string_view(int)>& recordAt) {
  // The records inside a block of the index, each block as far as its range
  // goes (a damaged range is the check's to report, not this rule's): the
  // blocks in the order of their first records, so that the records outside
  // all of them are the gaps between, looked at one by one.
  std::vector<std::pair<int, int>> blocks;
  for (int d = 1; d <= kMaxDiskNumber; ++d) {
    if (!pointers.InIndex(d)) continue;
    const int first = std::max(1, pointers.firstRecord(d));
    const int last = std::min(recordCount, pointers.lastRecord(d));
    if (first <= last) blocks.emplace_back(first, last);
  }
  std::sort(blocks.begin(), blocks.end());
  std::vector<bool> lacked(kMaxDiskNumber + 1, false);
  auto outside = [&](int from, int to) {
    for (int r = from; r <= to; ++r) {
      std::string_view record = recordAt(r);
      if (AllBlanks(record)) continue;
      const int disk = RecordDiskNumber(record);
      if (disk >= 1 && disk <= kMaxDiskNumber && !pointers.InIndex(disk)) lacked[static_cast<std::size_t>(disk)] = true;
    }
  };
  int next = 1;  // the first record not yet known to be inside a block
  for (const auto& [first, last] : blocks) {
    if (first > next) outside(next, first - 1);
    next = std::max(next, last + 1);
  }
  outside(next, recordCount);
  std::vector<int> disks;
  for (int d = 1; d <= kMaxDiskNumber; ++d)
    if (lacked[static_cast<std::size_t>(d)]) disks.push_back(d);
  return disks;
}

std::string IndexMissesDisks(const IndexAndRecords& c) {
  bool recordsHoldDisks = false;
  for (int r = c.recordCount; r >= 1 && !recordsHoldDisks; --r) recordsHoldDisks = !AllBlanks(c.recordAt(r));
  if (!recordsHoldDisks) return {};  // no disk to lose
  if (c.settingsGroups == 0) return "FIUSE.DAT is empty while RFILE.DAT holds disks";
  if (c.pointerPairs == 0) return "DSKPRT.DAT is empty while RFILE.DAT holds disks";
  if (c.pointerPairs < c.lastDiskNumber) {
    return "DSKPRT.DAT holds " + Number(c.pointerPairs) + " disks, fewer than the last disk number " +
           Number(c.lastDiskNumber) + ": it was cut short";
  }
  if (c.pointers) {
    std::vector<int> lacked = DisksOutsideIndex(*c.pointers, c.recordCount, c.recordAt);
    if (!lacked.empty()) {
      return "RFILE.DAT holds " + Number(static_cast<int>(lacked.size())) +
             (lacked.size() == 1 ? " disk that DSKPRT.DAT lacks (" : " disks that DSKPRT.DAT lacks (") +
             DiskList(lacked) + ")";
    }
  }
  return {};
}

int HighestDiskInTable(const DiskPointerTable& pointers) {
  for (int d = kMaxDiskNumber; d >= 1; --d)
    if (pointers.InIndex(d)) return d;
  return 0;
}

std::string RaiseLastDiskNumber(SettingsRecord& settings, const DiskPointerTable& pointers) {
  const int highest = HighestDiskInTable(pointers);
  if (settings.lastDiskNumber >= highest) return {};
  std::string line = "the last disk number " + Number(settings.lastDiskNumber) + " is below disk " + Number(highest) +
                     " in DSKPRT.DAT";
  settings.lastDiskNumber = highest;
  return line;
}

LoadRepair RepairOnLoad(CatalogueFiles& files, bool bothLoaded) {
  LoadRepair check;
  const Extent e = Measure(files);
  // Files this user may not write would refuse every save, the exits' too:
  // the catalogue is read, and nothing is offered that cannot be kept. That
  // is no disagreement of the files: the start-up names it on its own.
  if (bothLoaded && !files.readOnly()) {
    if (std::string why = files.UnwritableReason(); !why.empty())
      files.OpenReadOnly(why, CatalogueFiles::ReadOnlyCause::kAccess);
  }
  if (!bothLoaded) {
    check.readOnly = "FIUSE.DAT or DSKPRT.DAT could not be read whole";
  } else {
    check.readOnly = IndexMissesDisks({files.settingsGroupsRead(), files.pointerPairsRead(),
                                       files.settings.lastDiskNumber, &files.pointers, e.fileRecords,
                                       [&files](int n) { return files.RecordView(n); }});
  }
  if (!check.readOnly.empty()) {
    check.found.push_back(check.readOnly);
    check.done.push_back("opened for reading only: nothing will be saved");
    if (!files.readOnly() || files.readOnlyCause() != CatalogueFiles::ReadOnlyCause::kDamaged)
      files.OpenReadOnly(check.readOnly);
    return check;
  }
  if (files.readOnly()) check.readOnly = files.readOnlyReason();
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
  if (std::string raised = RaiseLastDiskNumber(s, files.pointers); !raised.empty()) {
    check.found.push_back(raised);
    check.done.push_back("last disk number raised to " + Number(s.lastDiskNumber));
  }
  return check;
}

}  // namespace korv
