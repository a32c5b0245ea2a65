// The three data files: their exact written forms, their lenient reading,
// and the catalogue files of one program run with the record file held in
// memory and the all-or-nothing updates carried out through the journal.
#include "common/data_files.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/console.h"  // the number forms (PrintForm, WriteForm) only
#include "common/text_rules.h"
#include "common/update_journal.h"
#include "platform/dos_error.h"

namespace korv {

namespace {

std::string SettingsName(const std::string& prefix) { return prefix + "FIUSE.DAT"; }
std::string PointersName(const std::string& prefix) { return prefix + "DSKPRT.DAT"; }
std::string RecordsName(const std::string& prefix) { return prefix + "RFILE.DAT"; }
// A compressed record file is written here whole before it takes the
// record file's place.
std::string NewRecordsName(const std::string& prefix) { return prefix + "RFILE.NEW"; }

// The lines of a text file of values in groups of `group` lines: CRLF or LF
// alone, a DOS end-of-file mark (^Z) ends the data, and empty lines after
// the last whole group are not more data. An empty value's line inside a
// group is kept.
std::vector<std::string_view> DataLines(std::string_view bytes, std::size_t group) {
  std::vector<std::string_view> lines = TextLines(bytes);
  while (lines.size() % group != 0 && AllBlanks(lines.back())) lines.pop_back();
  return lines;
}

// A text item as typed entry reads it: leading and trailing blanks dropped,
// a quoted item taken between its quotes, a comma ending the item.
std::string TextItem(std::string_view line) {
  std::string item = Trim(line);
  if (!item.empty() && item.front() == '"') {
    std::size_t close = item.find('"', 1);
    return item.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  std::size_t comma = item.find(',');
  if (comma != std::string::npos) item = Trim(item.substr(0, comma));
  return item;
}

// An integer item: blanks around it allowed, an empty line 0, and a value
// the 16-bit field cannot hold (a damaged file) kept within 0..32767.
int NumberItem(std::string_view line) {
  long value = ValueOfText(line);
  return static_cast<int>(std::clamp<long>(value, 0, kLargestRecordNumber));
}

}  // namespace

// ---------------------------------------------------------------- settings

std::string FormatSettings(const SettingsRecord& s, SettingsWriter writer) {
  const std::string crlf = "\r\n";
  std::string out;
  out += s.lastDateUsed + crlf;
  out += s.readDrive + crlf;
  out += WriteForm(s.lastDiskNumber) + crlf;
  out += s.printerCode + crlf;
  out += s.monitorCode + crlf;
  out += PrintForm(s.usedRecords) + crlf;
  out += (writer == SettingsWriter::Preparer ? PrintForm(s.recordCapacity) : WriteForm(s.recordCapacity)) + crlf;
  out += s.driveSize + crlf;
  return out;
}

SettingsRecord ParseSettings(std::string_view bytes, SettingsRecord start) {
  std::vector<std::string_view> lines = DataLines(bytes, 8);
  SettingsRecord s = std::move(start);
  for (std::size_t group = 0; group < lines.size(); group += 8) {
    if (lines.size() - group < 8) throw DosError(kReadPastEnd, "FIUSE.DAT ends inside its eight settings");
    const std::string_view* line = &lines[group];
    s.lastDateUsed = TextItem(line[0]);
    s.readDrive = TextItem(line[1]);
    s.lastDiskNumber = std::min(NumberItem(line[2]), kMaxDiskNumber);
    s.printerCode = TextItem(line[3]);
    s.monitorCode = TextItem(line[4]);
    s.usedRecords = NumberItem(line[5]);
    s.recordCapacity = NumberItem(line[6]);
    s.driveSize = TextItem(line[7]);
  }
  return s;
}

int SettingsGroupsIn(std::string_view bytes) { return static_cast<int>(DataLines(bytes, 8).size() / 8); }

// ---------------------------------------------------------------- pointers

void DiskPointerTable::Clear() {
  first_.fill(0);
  last_.fill(0);
}

std::string FormatPointers(const DiskPointerTable& table, int lastDiskNumber) {
  int last = std::clamp(lastDiskNumber, 1, kMaxDiskNumber);
  std::string out;
  out.reserve(static_cast<std::size_t>(last) * 12);
  for (int disk = 1; disk <= last; ++disk) {
    out += WriteForm(table.firstRecord(disk));
    out += "\r\n";
    out += WriteForm(table.lastRecord(disk));
    out += "\r\n";
  }
  return out;
}

std::string FormatEmptyPointers() {
  std::string out;
  out.reserve(kHighestDiskNumber * 6);
  for (int disk = kLowestDiskNumber; disk <= kHighestDiskNumber; ++disk) out += "0\r\n0\r\n";
  return out;
}

int ParsePointers(std::string_view bytes, DiskPointerTable& table) {
  std::vector<std::string_view> lines = DataLines(bytes, 2);
  if (lines.size() % 2 != 0) throw DosError(kReadPastEnd, "DSKPRT.DAT ends inside a pair of record numbers");
  // Pairs beyond disk 1000 have no place in the table and are left out.
  std::size_t pairs = std::min<std::size_t>(lines.size() / 2, kMaxDiskNumber);
  for (std::size_t i = 0; i < pairs; ++i) {
    table.Set(static_cast<int>(i) + 1, NumberItem(lines[2 * i]), NumberItem(lines[2 * i + 1]));
  }
  return static_cast<int>(lines.size() / 2);
}

int PointerPairsIn(std::string_view bytes) { return static_cast<int>(DataLines(bytes, 2).size() / 2); }

// ---------------------------------------------------------------- records

std::string CatalogRecord::Text() const {
  return Fit(diskNumber, 3) + Fit(fileName, 8) + Fit(extension, 4) + Fit(description, 17);
}

CatalogRecord CatalogRecord::FromText(std::string_view text32) {
  std::string text = Fit(text32, kRecordSize);
  return CatalogRecord{text.substr(0, 3), text.substr(3, 8), text.substr(11, 4), text.substr(15, 17)};
}

std::string DiskNumberText(int disk) {
  std::string text = TextForm(disk);
  if (text.size() >= 3) return text.substr(text.size() - 3);
  return std::string(3 - text.size(), ' ') + text;
}

std::string& RecordBuffer::operator[](int entry) {
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

const std::string& RecordBuffer::operator[](int entry) const {
  if (entry < 1 || entry > kBufferEntries) throw std::out_of_range("RecordBuffer entry " + std::to_string(entry));
  return entries_[static_cast<std::size_t>(entry)];
}

void RecordBuffer::Clear() {
  for (auto& e : entries_) e.clear();
}

// ---------------------------------------------------------------- the files

std::vector<std::string> CatalogueFileNames(const std::string& prefix) {
  return {SettingsName(prefix), PointersName(prefix), RecordsName(prefix), NewRecordsName(prefix),
          JournalName(prefix)};
}

// The writes collected between BeginUpdate and CommitUpdate.
struct CatalogFiles::PendingUpdate {
  std::map<int, std::string> records;          // record number -> 32 bytes
  std::optional<std::string> settingsBytes;    // FIUSE.DAT
  std::optional<std::string> pointerBytes;     // DSKPRT.DAT
  std::optional<std::string> newRecordFile;    // the whole record file put in place
};

CatalogFiles::CatalogFiles(FileSteps& steps, std::string drivePrefix)
    : steps_(steps), prefix_(std::move(drivePrefix)) {}

CatalogFiles::~CatalogFiles() {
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

FileSystem& CatalogFiles::fileSystem() { return steps_.Files(); }

void CatalogFiles::LoadSettings() {
  steps_.RunStep([&] {
    FinishUnfinished();
    std::string bytes = fileSystem().ReadWhole(SettingsName(prefix_));
    settings = ParseSettings(bytes, settings);
    settingsGroupsRead_ = SettingsGroupsIn(bytes);
  });
}

void CatalogFiles::LoadDiskPointers() {
  steps_.RunStep([&] {
    FinishUnfinished();
    DiskPointerTable table = pointers;
    std::string bytes = fileSystem().ReadWhole(PointersName(prefix_));
    const int pairs = ParsePointers(bytes, table);
    pointers = table;
    pointerPairsRead_ = pairs;
  });
}

bool CatalogFiles::OpenRecordFile() {
  steps_.RunStep([&] {
    if (!records_) records_ = fileSystem().OpenRandom(RecordsName(prefix_));
    LoadCache();
  });
  return !cache_.empty();
}

void CatalogFiles::PrepareRecordMemory() {
  try {
    std::optional<FileStamp> stamp = fileSystem().Stamp(RecordsName(prefix_));
    if (stamp && stamp->exists) preparedMemory_.assign(static_cast<std::size_t>(stamp->size), ' ');
  } catch (...) {
  }
}

void CatalogFiles::LoadCache() {
  std::uint64_t size = records_->Size();
  std::string bytes;
  bytes.swap(preparedMemory_);
  bytes.resize(static_cast<std::size_t>(size), ' ');
  std::size_t got = size ? records_->ReadAt(0, bytes.data(), bytes.size()) : 0;
  bytes.resize(got);
  cache_.Assign(std::move(bytes));
  cacheLoaded_ = true;
}

void CatalogFiles::CloseRecordFile() {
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

void CatalogFiles::EnsureOpen() {
  if (!records_) {
    records_ = fileSystem().OpenRandom(RecordsName(prefix_));
    cacheLoaded_ = false;
  }
  if (!cacheLoaded_) LoadCache();
}

int CatalogFiles::RecordCount() {
  steps_.RunStep([&] { EnsureOpen(); });
  int count = static_cast<int>(cache_.size() / kRecordSize);
  if (pending_) {
    if (pending_->newRecordFile) count = static_cast<int>(pending_->newRecordFile->size() / kRecordSize);
    if (!pending_->records.empty()) count = std::max(count, pending_->records.rbegin()->first);
  }
  return count;
}

std::string_view CatalogFiles::RecordView(int n) {
  if (pending_) {
    auto it = pending_->records.find(n);
    if (it != pending_->records.end()) return it->second;
    if (pending_->newRecordFile) return RecordFrom(*pending_->newRecordFile, n);
  }
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return RecordFrom(cache_.bytes(), n);
}

std::optional<std::string_view> CatalogFiles::RecordBytes() {
  if (pending_) return std::nullopt;
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return std::string_view(cache_.bytes());
}

std::optional<RecordsInMemory> CatalogFiles::RecordsForScan() {
  if (pending_) return std::nullopt;
  if (!cacheLoaded_ || !records_) steps_.RunStep([&] { EnsureOpen(); });
  return cache_.ForScan();
}

void CatalogFiles::MakeRecordColumns() {
  if (pending_ || !cacheLoaded_ || !records_) return;
  cache_.ForScan();
}

std::string_view CatalogFiles::RecordFrom(const std::string& file, int n) {
  return RecordIn(file, n, partialRecord_);
}

void CatalogFiles::WriteRecord(int n, const CatalogRecord& record) { WriteRecordText(n, record.Text()); }

void CatalogFiles::WriteRecordText(int n, std::string_view text32) {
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

void CatalogFiles::BlankRecordRange(int first, int last) {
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
void CatalogFiles::WriteRun(int first, std::string_view run) {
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

void CatalogFiles::SaveSettingsAndPointers() {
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
      fileSystem().ReplaceWhole(SettingsName(prefix_), settingsBytes);
    });
    savedSettings_ = std::move(settingsBytes);
  }
  if (pointersChanged) {
    steps_.RunStep([&] {
      FinishUnfinished();
      SettleJournal();
      fileSystem().ReplaceWhole(PointersName(prefix_), pointerBytes);
    });
    savedPointers_ = std::move(pointerBytes);
  }
}

// ---------------------------------------------------------------- updates

void CatalogFiles::OpenReadOnly(std::string reason, bool forAccess) {
  readOnlyReason_ = std::move(reason);
  readOnlyForAccess_ = forAccess;
}

std::string CatalogFiles::UnwritableReason() {
  FileSystem& fs = fileSystem();
  // RFILE.NEW is not there after recovery: asking for it asks whether the
  // directory takes new files, as every replacement makes one. Where this
  // run made its journal file at the opening, which answered that question
  // then, the directory alone is asked again now (its permissions may have
  // changed since), without looking for the name the recovery just removed.
  for (const std::string& name :
       {SettingsName(prefix_), PointersName(prefix_), RecordsName(prefix_), NewRecordsName(prefix_)}) {
    // The record file, open for writing, has answered for itself.
    if (name == RecordsName(prefix_) && records_ && records_->OpenedForWriting()) continue;
    try {
      if (name == NewRecordsName(prefix_) && journalLeft_ && !journalUsed_) fs.CheckCanMake(name);
      else fs.CheckWritable(name);
    } catch (const DosError& error) {
      if (error.code() != kPermissionDenied) return name + " cannot be written: " + error.what();
      return name == NewRecordsName(prefix_) ? "this user may not write into the catalogue's directory"
                                               : "this user may not write " + name;
    }
  }
  return {};
}

void CatalogFiles::RefuseWhenReadOnly() const {
  if (readOnly()) throw DosError(kPermissionDenied, "the catalogue is open for reading only: " + readOnlyReason_);
}

void CatalogFiles::BeginUpdate() {
  if (pending_) throw std::logic_error("CatalogFiles: updates do not nest");
  steps_.RunStep([&] {
    RefuseWhenReadOnly();
    FinishUnfinished();
  });
  pending_ = std::make_unique<PendingUpdate>();
  updating_ = true;
}

void CatalogFiles::AbandonUpdate() {
  pending_.reset();
  updating_ = false;
}

void CatalogFiles::ReplaceRecordFile(std::string bytes) {
  if (!pending_) throw std::logic_error("CatalogFiles: ReplaceRecordFile outside an update");
  if (bytes.size() % kRecordSize != 0) throw std::logic_error("CatalogFiles: a record file of whole records only");
  pending_->newRecordFile = std::move(bytes);
  pending_->records.clear();  // writes before the replacement are void
}

namespace {

// The record writes of an update as runs of consecutive records.
void AddRecordWrites(UpdateJournal& journal, const std::map<int, std::string>& records) {
  for (auto it = records.begin(); it != records.end();) {
    JournalRecordWrite run{it->first, it->second};
    int next = it->first + 1;
    for (++it; it != records.end() && it->first == next; ++it, ++next) run.bytes += it->second;
    journal.records.push_back(std::move(run));
  }
}

// Records written after a replacement of the whole record file, put into it.
void PutRecordsInto(std::string& file, const std::map<int, std::string>& records) {
  UpdateJournal writes;
  AddRecordWrites(writes, records);
  ApplyRecordChanges(writes, file);
}

}  // namespace

void CatalogFiles::CommitUpdate() {
  if (!pending_) throw std::logic_error("CatalogFiles: CommitUpdate without BeginUpdate");
  std::unique_ptr<PendingUpdate> update = std::move(pending_);
  updating_ = false;

  auto journal = std::make_unique<UpdateJournal>();
  if (update->newRecordFile) {
    // Only the records that change are written, through the journal.
    PutRecordsInto(*update->newRecordFile, update->records);
    update->records.clear();
    steps_.RunStep([&] { EnsureOpen(); });
    AddRecordFileChange(*journal, cache_.bytes(), *update->newRecordFile);
  } else {
    AddRecordWrites(*journal, update->records);
  }
  if (update->settingsBytes) journal->files.push_back({SettingsName(prefix_), *update->settingsBytes});
  if (update->pointerBytes) journal->files.push_back({PointersName(prefix_), *update->pointerBytes});
  if (journal->empty()) return;

  // A file the user may not write refuses the update (70) before anything
  // is written: the update is still pending, so the caller's abandon drops it.
  try {
    steps_.RunStep([&] {
      FileSystem& fs = fileSystem();
      if (journal->changesRecords()) fs.CheckWritable(RecordsName(prefix_));
      for (const JournalFileWrite& file : journal->files) fs.CheckWritable(file.name);
    });
  } catch (...) {
    pending_ = std::move(update);
    updating_ = true;
    throw;
  }

  // A compress writes its journal (as large as the records it moves) here:
  // should that fail (a full disk, the user's A) and no journal be left,
  // nothing of the compress has happened, and the caller's abandon drops it.
  bool journalWritten = false;
  if (update->newRecordFile) {
    try {
      steps_.RunStep([&] {
        journalLeft_ = false;  // the file holds a live journal from here on
        JournalWriter(fileSystem(), prefix_).WriteJournal(*journal);
      });
      journalWritten = true;
    } catch (...) {
      if (JournalSurelyAbsent()) {
        pending_ = std::move(update);
        updating_ = true;
        throw;
      }
      MakeUnfinished(*update, std::move(journal), false);
      throw;
    }
  }
  MakeUnfinished(*update, std::move(journal), journalWritten);
  steps_.RunStep([&] { FinishUnfinished(); });
}

bool CatalogFiles::JournalSurelyAbsent() {
  try {
    FileSystem& fs = fileSystem();
    if (fs.Exists(JournalName(prefix_))) fs.Remove(JournalName(prefix_));
    journalLeft_ = false;
    return true;
  } catch (...) {
    return false;
  }
}

// From here on the update counts as made: the memory copy of the record file
// shows it, and should carrying it out (or writing its journal) be abandoned
// half-way (the user's A in the error trap), the next file step finishes it.
void CatalogFiles::MakeUnfinished(PendingUpdate& update, std::unique_ptr<UpdateJournal> journal, bool written) {
  // The memory copy as the file will read once the journal is carried out.
  if (update.newRecordFile) cache_.Assign(std::move(*update.newRecordFile));
  else cache_.Apply(*journal);
  unfinished_ = std::move(journal);
  journalWritten_ = written;
}

void CatalogFiles::FinishUnfinished() {
  if (!unfinished_) return;
  JournalWriter writer(fileSystem(), prefix_);
  if (!journalWritten_) {
    journalLeft_ = false;  // the file holds a live journal from here on
    writer.WriteJournal(*unfinished_);
    journalWritten_ = true;
  }
  CarryOut(*unfinished_);
  if (records_) {
    // The run goes on: the journal is spent without a flush (see
    // SettleJournal) and kept for the next commit.
    writer.SpendJournal();
    journalLeft_ = true;
    journalUsed_ = true;
    journalSettled_ = false;
  } else {
    // The record file is closed (the run's last save): nothing is left.
    writer.RemoveJournal();
    journalLeft_ = false;
  }
  for (const JournalFileWrite& file : unfinished_->files) {
    if (file.name == SettingsName(prefix_)) savedSettings_ = file.bytes;
    if (file.name == PointersName(prefix_)) savedPointers_ = file.bytes;
  }
  unfinished_.reset();
}

// Carries out a journal's steps; each is idempotent, so a step cut short is
// simply carried out again.
void CatalogFiles::CarryOut(const UpdateJournal& journal) {
  FileSystem& fs = fileSystem();
  for (const JournalRename& rename : journal.renames) {
    if (!fs.Exists(rename.from)) continue;  // carried out before the cut
    if (records_) {
      records_->Close();
      records_.reset();
    }
    fs.Rename(rename.from, rename.to);
  }
  const bool writesRecords = !journal.records.empty() || !journal.blanks.empty() || journal.recordFileLength;
  if (writesRecords) {
    if (!records_) records_ = fs.OpenRandom(RecordsName(prefix_));
    WriteRecordChanges(*records_, journal);
    records_->StartSync();
  } else if (!journal.renames.empty() && !records_) {
    records_ = fs.OpenRandom(RecordsName(prefix_));
  }
  // The files in place: should a crash tear one, the journal is still whole
  // and writes it again. Everything is written before anything is flushed,
  // one flush a file, the record file's first: the flushes that follow find
  // the files' new lengths already on the disk.
  for (const JournalFileWrite& file : journal.files) fs.OverwriteInPlace(file.name, file.bytes, false);
  if (writesRecords) records_->Sync();
  for (const JournalFileWrite& file : journal.files) fs.Flush(file.name);
}

// The journal file of this run is made (holding no update, its directory
// entry durable before anything is written through it) when the catalogue
// is opened, with room for the journals of this run's updates, so that no
// commit pays for the directory flush of a new file or for the file's
// growth; the host flushes them in the background meanwhile. An
// interrupted update's journal, if one is there, is left to the recovery.
void CatalogFiles::PrepareJournal() {
  steps_.RunStep([&] {
    if (journalLeft_ || unfinished_ || !JournalWriter(fileSystem(), prefix_).MakeJournalFile()) return;
    journalLeft_ = true;
    journalSettled_ = true;
    madeJournal_ = fileSystem().Stamp(JournalName(prefix_));
  });
}

// The spending of the last commit's journal is flushed before anything is
// written past the journal (a record written straight to the file, the
// settings at the exit): were it lost in a crash after such a write,
// carrying the old journal out again would undo that write. (The next
// journal needs no such flush: until it is whole on the disk, carrying the
// old one out again changes nothing.)
void CatalogFiles::SettleJournal() {
  if (!journalLeft_ || journalSettled_) return;
  fileSystem().Flush(JournalName(prefix_));
  journalSettled_ = true;
}

bool CatalogFiles::RecoverInterruptedUpdate() {
  bool found = false;
  steps_.RunStep([&] {
    FileSystem& fs = fileSystem();
    JournalWriter writer(fs, prefix_);
    // The journal file this run made while the title was shown stays. Made
    // under the lock and not yet written by this run, it still holds no
    // update unless someone wrote into it while the title was shown: its
    // stamp, asked now, tells without reading it back (any write changes
    // its times). One that changed, or that a commit of this run wrote, is
    // read to see it is spent.
    std::optional<FileStamp> own;
    if (journalLeft_ && !journalUsed_) own = fs.Stamp(JournalName(prefix_));
    const bool asMade = own && own->exists && (own->size == 0 || (madeJournal_ && *own == *madeJournal_));
    bool ownEmptyJournal =
        journalLeft_ &&
        (asMade || (fs.Exists(JournalName(prefix_)) && IsSpentJournal(fs.ReadWhole(JournalName(prefix_)))));
    std::optional<UpdateJournal> journal;
    if (!ownEmptyJournal) {
      journal = writer.FindInterrupted();
      journalLeft_ = false;
    }
    if (journal) {
      std::string invalid = ValidateJournal(*journal, prefix_);
      if (!invalid.empty()) {
        // Not an update of this catalogue: nothing of it is carried out,
        // and it is kept aside for whoever wants to look at it.
        fs.Rename(JournalName(prefix_), RejectedJournalName(prefix_));
        rejectedJournal_ = JournalName(prefix_) + " holds " + invalid + ", which no update of the catalogue makes";
        journal.reset();
      } else {
        NameFilesBesideJournal(*journal, prefix_);
      }
    }
    if (journal) {
      CarryOut(*journal);
      writer.RemoveJournal();
      found = true;
      cacheLoaded_ = false;
    }
    // A compressed record file that never made it into a journal is an
    // update that never began; so are the temporary files of a replacement
    // cut short. (One look at the directory finds both.)
    fs.RemoveCrashLeftovers({NewRecordsName(prefix_)}, {NewRecordsName(prefix_), RecordsName(prefix_),
                                                        SettingsName(prefix_), PointersName(prefix_),
                                                        JournalName(prefix_)});
  });
  return found;
}

}  // namespace korv
