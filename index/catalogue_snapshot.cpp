// Reading a catalogue whole without the lock: the three data files read, an
// update in progress (a whole journal beside them) applied in memory, so
// that a writer carrying out an update meanwhile is never seen half-way. A
// reading is taken when the stamps of the files (identity, size, times) are
// the same after it as before and were settled; where the file system tells
// no stamps, or a file changed lately, when two readings agree.
#include "index/catalogue_snapshot.h"

#include <algorithm>
#include <optional>

#include "store/text_rules.h"
#include "store/update_journal.h"
#include "index/disk_block.h"
#include "platform/host/dos_error.h"

namespace korv {

namespace {

constexpr int kReadingsTried = 20;  // a writer that never rests is not waited for longer

// The files as one reading found them, before anything is parsed.
struct Reading {
  std::optional<std::string> journal;
  std::string settings;
  std::string pointers;
  std::string records;
  std::optional<std::string> newRecords;  // RFILE.NEW, read while a journal is there
  bool operator==(const Reading&) const = default;
};

std::optional<std::string> ReadIfThere(FileSystem& files, const std::string& name) {
  if (!files.Exists(name)) return std::nullopt;
  try {
    return files.ReadWhole(name);
  } catch (const DosError& error) {
    if (error.code() == kFileNotFound) return std::nullopt;  // removed since Exists
    throw;
  }
}

// Whether a name in a journal names the data file `file` ("RFILE.DAT"): a
// journal lies beside its files and may name them with or without a drive
// (XFERDISK writes them bare), in any letter case.
bool Names(const std::string& journalName, std::string_view file) {
  std::string_view name = journalName;
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return UpperCase(name) == file;
}

// The data files as they stand once the update of `journal` is carried out:
// the renamed record file (when it is still under its temporary name), the
// record writes, blank runs and cut, the whole files.
void ApplyJournal(const UpdateJournal& journal, Reading& r) {
  for (const JournalRename& rename : journal.renames) {
    if (!Names(rename.to, "RFILE.DAT") || !Names(rename.from, "RFILE.NEW")) continue;
    if (r.newRecords) r.records = std::move(*r.newRecords);
  }
  ApplyRecordChanges(journal, r.records);
  for (const JournalFileWrite& file : journal.files) {
    if (Names(file.name, "FIUSE.DAT")) r.settings = file.bytes;
    if (Names(file.name, "DSKPRT.DAT")) r.pointers = file.bytes;
  }
}

// One reading: the journal before and after the data files. A journal that
// appears, changes or goes while the files are read makes the reading void
// (nullopt): an update was carried out meanwhile.
std::optional<Reading> ReadOnce(FileSystem& files, const std::string& prefix) {
  Reading r;
  r.journal = ReadIfThere(files, JournalName(prefix));
  try {
    r.settings = files.ReadWhole(prefix + "FIUSE.DAT");
    r.pointers = files.ReadWhole(prefix + "DSKPRT.DAT");
    r.records = files.ReadWhole(prefix + "RFILE.DAT");
    // A compressed record file waiting for its rename is read within the
    // reading, so that the rename cannot fall between the two.
    if (r.journal && !r.journal->empty()) r.newRecords = ReadIfThere(files, prefix + "RFILE.NEW");
  } catch (const DosError& error) {
    // A file replaced at this moment is briefly missing only if a writer is
    // at work: that shows in the journal. Otherwise the file is missing.
    if (ReadIfThere(files, JournalName(prefix)) != r.journal || r.journal) return std::nullopt;
    throw;
  }
  if (ReadIfThere(files, JournalName(prefix)) != r.journal) return std::nullopt;
  return r;
}

CatalogueSnapshot Parse(const std::string& prefix, Reading r) {
  if (r.journal) {
    // Only a whole journal is an update that counts as made; a journal cut
    // short never began, and the files are as they were. A journal that no
    // update of the catalogue makes is never carried out, so it is not read.
    std::optional<UpdateJournal> journal = DecodeJournal(*r.journal);
    if (journal && ValidateJournal(*journal, prefix).empty()) ApplyJournal(*journal, r);
  }
  CatalogueSnapshot snapshot;
  snapshot.settings = ParseSettings(r.settings);
  ParsePointers(r.pointers, snapshot.pointers);
  snapshot.settingsGroups = SettingsGroupsIn(r.settings);
  snapshot.pointerPairs = PointerPairsIn(r.pointers);
  if (r.records.empty()) throw DosError(kReadPastEnd, prefix + "RFILE.DAT is empty: the catalogue was never prepared");
  snapshot.recordFile = std::move(r.records);
  return snapshot;
}

// The stamps of the journal, the data files and RFILE.NEW, when the file
// system tells them and every one is settled; else nullopt.
std::optional<std::vector<FileStamp>> SettledStamps(FileSystem& files, const std::string& prefix) {
  std::vector<FileStamp> stamps;
  for (const std::string& name : {JournalName(prefix), prefix + "FIUSE.DAT", prefix + "DSKPRT.DAT",
                                  prefix + "RFILE.DAT", prefix + "RFILE.NEW"}) {
    std::optional<FileStamp> stamp = files.Stamp(name);
    if (!stamp || !stamp->settled) return std::nullopt;
    stamps.push_back(*stamp);
  }
  return stamps;
}

}  // namespace

std::string_view CatalogueSnapshot::Record(int n) const {
  if (n < 1) return kBlankRecord;
  std::size_t offset = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (offset + kRecordSize > recordFile.size()) return kBlankRecord;
  return std::string_view(recordFile).substr(offset, kRecordSize);
}

int CatalogueSnapshot::RecordCount() const { return static_cast<int>(recordFile.size() / kRecordSize); }

CatalogueSnapshot ReadCatalogue(FileSystem& files, const std::string& drivePrefix) {
  // A reading with the same settled stamps before and after it saw no
  // writer at work; so did two readings that agree (data files and journal
  // alike), and the second is taken.
  std::optional<Reading> previous;
  for (int attempt = 0; attempt < kReadingsTried; ++attempt) {
    std::optional<std::vector<FileStamp>> before = SettledStamps(files, drivePrefix);
    std::optional<Reading> reading = ReadOnce(files, drivePrefix);
    if (!reading) {
      previous.reset();
      continue;
    }
    if (before && SettledStamps(files, drivePrefix) == before) return Parse(drivePrefix, std::move(*reading));
    if (previous && *previous == *reading) return Parse(drivePrefix, std::move(*reading));
    previous = std::move(reading);
  }
  throw DosError(kDeviceIoError, drivePrefix + "FIUSE.DAT, DSKPRT.DAT and RFILE.DAT keep changing while they are read");
}

void ForEachDisk(const CatalogueSnapshot& catalogue, const std::function<void(Disk&)>& take) {
  const int lastDisk = std::min(catalogue.settings.lastDiskNumber, kMaxDiskNumber);
  for (int d = 1; d <= kMaxDiskNumber; ++d) {
    if (d > lastDisk) break;
    if (std::optional<Disk> disk = DiskOf(catalogue, d)) take(*disk);
  }
}

std::vector<Disk> DisksOf(const CatalogueSnapshot& catalogue) {
  std::vector<Disk> disks;
  ForEachDisk(catalogue, [&disks](Disk& disk) { disks.push_back(std::move(disk)); });
  return disks;
}

std::optional<Disk> DiskOf(const CatalogueSnapshot& catalogue, int number) {
  if (number < 1 || number > std::min(catalogue.settings.lastDiskNumber, kMaxDiskNumber)) return std::nullopt;
  if (!catalogue.pointers.InIndex(number)) return std::nullopt;
  RecordReader recordAt = [&catalogue](int n) { return catalogue.Record(n); };
  int last = TrustedBlockEnd(catalogue.pointers, number, catalogue.RecordCount(), recordAt);
  if (last == 0) return std::nullopt;  // the range does not start at the disk's header
  Disk disk = DiskFromBlock(number, catalogue.pointers.firstRecord(number), last, recordAt);
  disk.lastRecord = catalogue.pointers.lastRecord(number);
  disk.blockCut = disk.lastRecord - disk.firstRecord + 1 > kBufferEntries;
  return disk;
}

std::optional<DiskView> DiskViewOf(const CatalogueSnapshot& catalogue, int number) {
  if (number < 1 || number > std::min(catalogue.settings.lastDiskNumber, kMaxDiskNumber)) return std::nullopt;
  if (!catalogue.pointers.InIndex(number)) return std::nullopt;
  const std::string_view bytes = catalogue.recordFile;
  RecordReader recordAt = [&catalogue](int n) { return catalogue.Record(n); };
  // Records first..last of a disk's block are whole records of the file
  // (TrustedBlockEnd), so each part of the block is one run of its bytes.
  auto run = [&bytes](int first, int last) {
    return bytes.substr(static_cast<std::size_t>(first - 1) * kRecordSize,
                        static_cast<std::size_t>(last - first + 1) * kRecordSize);
  };
  int last = TrustedBlockEnd(catalogue.pointers, number, catalogue.RecordCount(), recordAt);
  if (last == 0) return std::nullopt;
  const int first = catalogue.pointers.firstRecord(number);
  last = std::min(last, first + kBufferEntries - 1);
  DiskView disk;
  disk.number = number;
  disk.firstRecord = first;
  disk.lastRecord = catalogue.pointers.lastRecord(number);
  std::string_view header = run(first, first);
  disk.volume = HeaderVolume(header);
  disk.freeBytes = HeaderFreeBytes(header);
  if (last > first) disk.comment = run(first + 1, std::min(last, first + kCommentRecords));
  const int firstFile = first + kBlockHeadRecords;
  disk.firstFileRecord = firstFile;
  if (last >= firstFile) disk.fileRecords = run(firstFile, last);
  for (int r = firstFile; r <= last; ++r) {
    if (NamesAFile(run(r, r))) ++disk.fileCount;
  }
  disk.blockCut = catalogue.pointers.lastRecord(number) - first + 1 > kBufferEntries;
  return disk;
}

int DiskCountOf(const CatalogueSnapshot& catalogue) {
  // A disk of the index is one of them when its block starts at its header
  // (then its block has a trusted end, TrustedBlockEnd).
  const int lastDisk = std::min(catalogue.settings.lastDiskNumber, kMaxDiskNumber);
  RecordReader recordAt = [&catalogue](int n) { return catalogue.Record(n); };
  int count = 0;
  for (int d = 1; d <= lastDisk; ++d) {
    if (catalogue.pointers.InIndex(d) && BlockStartsAtHeader(catalogue.pointers, d, recordAt)) ++count;
  }
  return count;
}

std::vector<DiskView> DiskViewsOf(const CatalogueSnapshot& catalogue) {
  std::vector<DiskView> disks;
  const int lastDisk = std::min(catalogue.settings.lastDiskNumber, kMaxDiskNumber);
  for (int d = 1; d <= lastDisk; ++d) {
    if (std::optional<DiskView> disk = DiskViewOf(catalogue, d)) disks.push_back(*disk);
  }
  return disks;
}

}  // namespace korv
