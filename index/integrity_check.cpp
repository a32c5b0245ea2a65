// The integrity check: the agreement of settings, pointers and records that
// every writer keeps, checked disk by disk.
#include "index/integrity_check.h"

#include "store/text_rules.h"
#include "index/load_repair.h"

#include <algorithm>

#include "index/catalogue_snapshot.h"

namespace korv {

namespace {

// Both ends are inclusive, so a range of one record reads as "5-5".
std::string RangeText(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }

// Record `n` counts from 1: record 3 starts at byte 64 and needs a file of at least 96 bytes. A
// number below 1, or a record not wholly in the file, gives an empty view, so a caller can take a
// prefix of the result without testing it first.
std::string_view RecordIn(std::string_view file, int n) {
  std::size_t offset = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (n < 1 || offset + kRecordSize > file.size()) return {};
  return file.substr(offset, kRecordSize);
}

// The range carries its disk number because sorting by first record loses the order of the disks,
// and an overlap must still name both of them.
struct Range {
  int first = 0;
  int last = 0;
  int disk = 0;
};

}  // namespace

std::vector<CatalogueProblem> CheckCatalogue(const SettingsRecord& settings, const DiskPointerTable& pointers,
                                             std::string_view recordFile) {
  std::vector<CatalogueProblem> problems;
  const int fileRecords = static_cast<int>(recordFile.size() / kRecordSize);
  if (recordFile.size() % kRecordSize != 0) {
    problems.push_back({0, fileRecords + 1,
                        "the record file is not a whole number of records (" + std::to_string(recordFile.size()) +
                            " bytes)"});
  }
  if (settings.usedRecords > settings.recordCapacity) {
    // Adding and XFERDISK both let a catalogue grow past its capacity (the
    // record file grows as records are written past its end).
    problems.push_back({0, 0,
                        "usedRecords " + std::to_string(settings.usedRecords) + " is above the capacity " +
                            std::to_string(settings.recordCapacity) + " (the record file grows; nothing is lost)",
                        true});
  }
  const int lastDisk = std::min(settings.lastDiskNumber, kMaxDiskNumber);
  std::vector<Range> ranges;
  for (int d = 1; d <= lastDisk; ++d) {
    const int first = pointers.firstRecord(d);
    const int last = pointers.lastRecord(d);
    if ((first == 0) != (last == 0)) {
      // The review and the search take such a disk as not on file, the
      // volume lists (which look at the first record only) list it.
      problems.push_back({d, first != 0 ? first : last,
                          "pointer pair " + std::to_string(first) + "," + std::to_string(last) +
                              " has one zero: the disk is neither in the index nor out of it"});
      continue;
    }
    if (!pointers.InIndex(d)) continue;
    // The range's text is made for a problem only (most disks have none).
    auto range = [first, last] { return "pointer range " + RangeText(first, last); };
    if (first > last) problems.push_back({d, first, range() + " ends before it begins"});
    // A header alone is a disk without files and without comment records.
    else if (last - first == 1) problems.push_back({d, first, range() + " does not hold the comment records"});
    if (last - first + 1 > kBufferEntries) {
      problems.push_back({d, last,
                          range() + " is longer than " + std::to_string(kBufferEntries) + " records: its records past " +
                              std::to_string(first + kBufferEntries - 1) + " are not read"});
    }
    if (last > settings.usedRecords) {
      problems.push_back({d, last, range() + " runs beyond usedRecords " + std::to_string(settings.usedRecords)});
    }
    if (last > fileRecords) problems.push_back({d, last, range() + " runs past the end of the record file"});
    if (kDiskNumberField.In(RecordIn(recordFile, first)) != DiskNumberText(d)) {
      problems.push_back({d, first, range() + " does not start at the disk's header record"});
    }
    ranges.push_back({first, last, d});
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
  // Each range is compared with the one reaching furthest before it.
  for (std::size_t i = 1, furthest = 0; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[furthest].last) {
      problems.push_back({ranges[i].disk, ranges[i].first,
                          "pointer range " + RangeText(ranges[i].first, ranges[i].last) + " overlaps disk " +
                              std::to_string(ranges[furthest].disk)});
    }
    if (ranges[i].last > ranges[furthest].last) furthest = i;
  }
  for (int d = lastDisk + 1; d <= kMaxDiskNumber; ++d) {
    if (pointers.InIndex(d)) {
      problems.push_back({d, pointers.firstRecord(d),
                          "disk " + std::to_string(d) + " is above lastDiskNumber " +
                              std::to_string(settings.lastDiskNumber)});
    }
  }
  return problems;
}

int FaultCount(const std::vector<CatalogueProblem>& problems) {
  return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                        [](const CatalogueProblem& problem) { return !problem.note; }));
}

std::string IndexMissesDisks(const CatalogueSnapshot& catalogue) {
  return IndexMissesDisks({catalogue.settingsGroups, catalogue.pointerPairs, catalogue.settings.lastDiskNumber,
                           &catalogue.pointers, catalogue.RecordCount(),
                           [&catalogue](int n) { return catalogue.Record(n); }});
}

// The missing-disks problem goes in ahead of the others and does not stop the check; the
// three-argument form then adds its own findings in their order.
std::vector<CatalogueProblem> CheckCatalogue(const CatalogueSnapshot& catalogue) {
  std::vector<CatalogueProblem> problems;
  if (std::string why = IndexMissesDisks(catalogue); !why.empty()) problems.push_back({0, 0, why});
  for (CatalogueProblem& problem : CheckCatalogue(catalogue.settings, catalogue.pointers, catalogue.recordFile)) {
    problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace korv
