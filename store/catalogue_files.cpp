// The catalogue files of one program run: loading, the record file in
// memory, record writes and the settings and pointers saved.
#include "store/catalogue_files.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "store/text_rules.h"
#include "store/update_journal.h"
#include "platform/host/dos_error.h"

namespace korv {

std::string SettingsFileName(const std::string& prefix) { return prefix + "FIUSE.DAT"; }
std::string PointerFileName(const std::string& prefix) { return prefix + "DSKPRT.DAT"; }
std::string RecordFileName(const std::string& prefix) { return prefix + "RFILE.DAT"; }
std::string NewRecordFileName(const std::string& prefix) { return prefix + "RFILE.NEW"; }


CatalogueFiles::CatalogueFiles(FileSteps& steps, std::string drivePrefix)
    : steps_(steps), prefix_(std::move(drivePrefix)) {}

CatalogueFiles::~CatalogueFiles() {
  // Ending without CloseRecordFile (an error report, or a test's power
  // cut): the record file's own close makes what was written durable;
  // failures can only be dropped, as a destructor must not throw.
  try {
    if (records_) records_->Close();
  } catch (...) {
  }
  // The journal file made at the opening and never used goes, without a
  // directory flush (should a crash bring the empty file back, the next
  // start removes it); one that a commit spent stays for the next start to
  // remove, as a crash would leave it.
  try {
    if (journalLeft_ && !journalUsed_ && fileSystem().Exists(JournalName(prefix_)))
      fileSystem().Discard(JournalName(prefix_));
  } catch (...) {
  }
}

FileSystem& CatalogueFiles::fileSystem() { return steps_.Files(); }

void CatalogueFiles::LoadSettings() {
  steps_.RunStep([&] {
    FinishUnfinished();
    std::string bytes = fileSystem().ReadWhole(SettingsFileName(prefix_));
    settings = ParseSettings(bytes, settings);
    settingsGroupsRead_ = SettingsGroupsIn(bytes);
  });
}

void CatalogueFiles::LoadDiskPointers() {
  steps_.RunStep([&] {
    FinishUnfinished();
    DiskPointerTable table = pointers;
    std::string bytes = fileSystem().ReadWhole(PointerFileName(prefix_));
    const int pairs = ParsePointers(bytes, table);
    pointers = table;
    pointerPairsRead_ = pairs;
  });
}

bool CatalogueFiles::OpenRecordFile() {
  steps_.RunStep([&] {
    if (!records_) records_ = fileSystem().OpenRandom(RecordFileName(prefix_));
    LoadCache();
  });
  return !cache_.empty();
}

void CatalogueFiles::PrepareRecordMemory() {
  try {
    std::optional<FileStamp> stamp = fileSystem().Stamp(RecordFileName(prefix_));
    if (stamp && stamp->exists) preparedMemory_.assign(static_cast<std::size_t>(stamp->size), ' ');
  } catch (...) {
  }
}

void CatalogueFiles::LoadCache() {
  std::uint64_t size = records_->Size();
  std::string bytes;
  bytes.swap(preparedMemory_);
  bytes.resize(static_cast<std::size_t>(size), ' ');
  std::size_t got = size ? records_->ReadAt(0, bytes.data(), bytes.size()) : 0;
  bytes.resize(got);
  cache_.Assign(std::move(bytes));
  cacheLoaded_ = true;
}

void CatalogueFiles::CloseRecordFile() {
  steps_.RunStep([&] {
    FinishUnfinished();
    if (records_) records_->Close();
    records_.reset();
    // Nothing is written past the journal after this, so should a crash
    // bring it back, carrying it out once more changes nothing.
    if (journalLeft_ && fileSystem().Exists(JournalName(prefix_))) fileSystem().Discard(JournalName(prefix_));
    journalLeft_ = false;
  });
  cacheLoaded_ = false;
  cache_.Clear();
}

void CatalogueFiles::EnsureOpen() {
  if (!records_) {
    records_ = fileSystem().OpenRandom(RecordFileName(prefix_));
    cacheLoaded_ = false;
  }
  if (!cacheLoaded_) LoadCache();
}

int CatalogueFiles::RecordCount() {
  steps_.RunStep([&] { EnsureOpen(); });
  int count = static_cast<int>(cache_.size() / kRecordSize);
  if (pending_) {
    if (pending_->newRecordFile) count = static_cast<int>(pending_->newRecordFile->size() / kRecordSize);
    if (!pending_->records.empty()) count = std::max(count, pending_->records.rbegin()->first);
  }
  return count;
}

std::string_view CatalogueFiles::RecordView(int n) {
  if (pending_) {
    auto it = pending_->records.find(n);
    if (it != pending_->records.end()) return it->second;
    if (pending_->newRecordFile) return RecordFrom(*pending_->newRecordFile, n);
  }
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return RecordFrom(cache_.bytes(), n);
}

std::optional<std::string_view> CatalogueFiles::RecordBytes() {
  if (pending_) return std::nullopt;
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return std::string_view(cache_.bytes());
}

std::optional<RecordsInMemory> CatalogueFiles::RecordsForScan() {
  if (pending_) return std::nullopt;
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return cache_.ForScan();
}

void CatalogueFiles::MakeRecordColumns() {
  if (pending_ || !cacheLoaded_ || !records_) return;
  cache_.ForScan();
}

std::string_view CatalogueFiles::RecordFrom(const std::string& file, int n) {
  return RecordIn(file, n, partialRecord_);
}

void CatalogueFiles::WriteRecord(int n, const CatalogueRecord& record) { WriteRecordText(n, record.Text()); }

void CatalogueFiles::WriteRecordText(int n, std::string_view text32) {
  if (n < 1 || n > kLargestRecordNumber) throw std::out_of_range("record number " + std::to_string(n));
  std::string text = Fit(text32, kRecordSize);
  if (pending_) {
    pending_->records[n] = std::move(text);
    return;
  }
  steps_.RunStep([&] {
    RefuseWhenReadOnly();
    FinishUnfinished();
    SettleJournal();
    EnsureOpen();
    WriteRun(n, text);
  });
}

void CatalogueFiles::BlankRecordRange(int first, int last) {
  if (first > last) return;
  first = std::max(first, 1);
  last = std::min(last, kLargestRecordNumber);
  if (first > last) return;
  if (pending_) {
    for (int n = first; n <= last; ++n) pending_->records[n] = kBlankRecord;
    return;
  }
  std::string run;
  run.reserve(static_cast<std::size_t>(last - first + 1) * kRecordSize);
  for (int n = first; n <= last; ++n) run += kBlankRecord;
  steps_.RunStep([&] {
    RefuseWhenReadOnly();
    FinishUnfinished();
    SettleJournal();
    EnsureOpen();
    WriteRun(first, run);
  });
}

// Writes whole records from record `first` on, in one write. A record beyond
// the end of the file is reached through blank records, never a gap of
// zero bytes, so the file stays a file of records.
void CatalogueFiles::WriteRun(int first, std::string_view run) {
  std::size_t offset = static_cast<std::size_t>(first - 1) * kRecordSize;
  std::size_t wholeRecords = cache_.size() / kRecordSize * kRecordSize;
  std::string bytes;
  std::size_t at = offset;
  if (offset > wholeRecords) {
    at = wholeRecords;
    bytes.assign(offset - wholeRecords, ' ');
  }
  bytes.append(run);
  records_->WriteAt(at, bytes);
  cache_.WriteAt(at, bytes);
}

void CatalogueFiles::SaveSettingsAndPointers() {
  settings.lastDateUsed = steps_.DateText();
  std::string settingsBytes = FormatSettings(settings, SettingsWriter::Catalogue);
  std::string pointerBytes = FormatPointers(pointers, settings.lastDiskNumber);
  // A file this run has already written with the same bytes is not written
  // again (the compressing exit saves right after the compress saved).
  bool settingsChanged = settingsBytes != savedSettings_;
  bool pointersChanged = pointerBytes != savedPointers_;
  if (pending_) {
    if (settingsChanged) pending_->settingsBytes = std::move(settingsBytes);
    if (pointersChanged) pending_->pointerBytes = std::move(pointerBytes);
    return;
  }
  if ((settingsChanged || pointersChanged) && readOnly()) steps_.RunStep([&] { RefuseWhenReadOnly(); });
  if (settingsChanged) {
    steps_.RunStep([&] {
      FinishUnfinished();
      SettleJournal();
      fileSystem().ReplaceWhole(SettingsFileName(prefix_), settingsBytes);
    });
    savedSettings_ = std::move(settingsBytes);
  }
  if (pointersChanged) {
    steps_.RunStep([&] {
      FinishUnfinished();
      SettleJournal();
      fileSystem().ReplaceWhole(PointerFileName(prefix_), pointerBytes);
    });
    savedPointers_ = std::move(pointerBytes);
  }
}

}  // namespace korv
