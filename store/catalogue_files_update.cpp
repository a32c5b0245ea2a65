// The all-or-nothing updates of the catalogue files: collected, written to
// the journal, carried out; an interrupted one recovered at start-up; the
// catalogue opened read-only when it cannot be written.
#include "store/catalogue_files.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "store/text_rules.h"
#include "store/update_journal.h"
#include "platform/host/dos_error.h"

namespace korv {

void CatalogueFiles::OpenReadOnly(std::string reason, ReadOnlyCause cause) {
  readOnlyReason_ = std::move(reason);
  readOnlyCause_ = cause;
}

std::string CatalogueFiles::UnwritableReason() {
  FileSystem& fs = fileSystem();
  // RFILE.NEW is not there after recovery: asking for it asks whether the
  // directory takes new files, as every replacement makes one. Where this
  // run made its journal file at the opening, which answered that question
  // then, the directory alone is asked again now (its permissions may have
  // changed since), without looking for the name the recovery just removed.
  for (const std::string& name :
       {SettingsFileName(prefix_), PointerFileName(prefix_), RecordFileName(prefix_), NewRecordFileName(prefix_)}) {
    // The record file, open for writing, has answered for itself.
    if (name == RecordFileName(prefix_) && records_ && records_->OpenedForWriting()) continue;
    try {
      if (name == NewRecordFileName(prefix_) && journalLeft_ && !journalUsed_) fs.CheckCanMake(name);
      else fs.CheckWritable(name);
    } catch (const DosError& error) {
      if (error.code() != kPermissionDenied) return name + " cannot be written: " + error.what();
      if (name != NewRecordFileName(prefix_)) return "this user may not write " + name;
      std::string where;
      try {
        where = fs.DriveIdentity(prefix_.empty() ? 'C' : prefix_[0]);
      } catch (const DosError&) {
      }
      return "this user may not write into the catalogue's directory" + (where.empty() ? "" : " " + where);
    }
  }
  return {};
}

void CatalogueFiles::RefuseWhenReadOnly() const {
  if (readOnly()) throw DosError(kPermissionDenied, "the catalogue is open for reading only: " + readOnlyReason_);
}

void CatalogueFiles::BeginUpdate() {
  if (pending_) throw std::logic_error("CatalogueFiles: updates do not nest");
  steps_.RunStep([&] {
    RefuseWhenReadOnly();
    FinishUnfinished();
  });
  pending_ = std::make_unique<PendingUpdate>();
  updating_ = true;
}

void CatalogueFiles::AbandonUpdate() {
  pending_.reset();
  updating_ = false;
}

void CatalogueFiles::ReplaceRecordFile(std::string bytes) {
  if (!pending_) throw std::logic_error("CatalogueFiles: ReplaceRecordFile outside an update");
  if (bytes.size() % kRecordSize != 0) throw std::logic_error("CatalogueFiles: a record file of whole records only");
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

void CatalogueFiles::CommitUpdate() {
  if (!pending_) throw std::logic_error("CatalogueFiles: CommitUpdate without BeginUpdate");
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
  if (update->settingsBytes) journal->files.push_back({SettingsFileName(prefix_), *update->settingsBytes});
  if (update->pointerBytes) journal->files.push_back({PointerFileName(prefix_), *update->pointerBytes});
  if (journal->empty()) return;

  // A file the user may not write refuses the update (70) before anything
  // is written: the update is still pending, so the caller's abandon drops it.
  try {
    steps_.RunStep([&] {
      FileSystem& fs = fileSystem();
      if (journal->changesRecords()) fs.CheckWritable(RecordFileName(prefix_));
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

bool CatalogueFiles::JournalSurelyAbsent() {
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
void CatalogueFiles::MakeUnfinished(PendingUpdate& update, std::unique_ptr<UpdateJournal> journal, bool written) {
  // The memory copy as the file will read once the journal is carried out.
  if (update.newRecordFile) cache_.Assign(std::move(*update.newRecordFile));
  else cache_.Apply(*journal);
  unfinished_ = std::move(journal);
  journalWritten_ = written;
}

void CatalogueFiles::FinishUnfinished() {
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
    if (file.name == SettingsFileName(prefix_)) savedSettings_ = file.bytes;
    if (file.name == PointerFileName(prefix_)) savedPointers_ = file.bytes;
  }
  unfinished_.reset();
}

// Carries out a journal's steps; each is idempotent, so a step cut short is
// simply carried out again.
void CatalogueFiles::CarryOut(const UpdateJournal& journal) {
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
    if (!records_) records_ = fs.OpenRandom(RecordFileName(prefix_));
    WriteRecordChanges(*records_, journal);
    records_->StartSync();
  } else if (!journal.renames.empty() && !records_) {
    records_ = fs.OpenRandom(RecordFileName(prefix_));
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
void CatalogueFiles::PrepareJournal() {
  if (readOnly()) return;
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
void CatalogueFiles::SettleJournal() {
  if (!journalLeft_ || journalSettled_) return;
  fileSystem().Flush(JournalName(prefix_));
  journalSettled_ = true;
}

bool CatalogueFiles::RecoverInterruptedUpdate() {
  bool found = false;
  if (readOnly()) return found;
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
    // cut short.
    RemoveCrashLeftovers(fs, {NewRecordFileName(prefix_)}, {NewRecordFileName(prefix_), RecordFileName(prefix_),
                                                        SettingsFileName(prefix_), PointerFileName(prefix_),
                                                        JournalName(prefix_)});
  });
  return found;
}

}  // namespace korv
