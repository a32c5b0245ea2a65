// The catalogue files of one program run: the settings file FIUSE.DAT, the
// disk pointer file DSKPRT.DAT and the record file RFILE.DAT of 32-byte
// records, the record file held in memory, and the all-or-nothing updates
// carried out through the journal.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_layout.h"
#include "store/catalogue_record.h"
#include "store/file_steps.h"
#include "store/pointer_file.h"
#include "store/record_cache.h"
#include "store/settings_file.h"
#include "platform/host/dos_error.h"
#include "platform/host/file_system.h"

namespace korv {

struct UpdateJournal;

// The file names of the catalogue with `prefix` ("", "B:", ...) in front.
std::string SettingsFileName(const std::string& prefix);
std::string PointerFileName(const std::string& prefix);
std::string RecordFileName(const std::string& prefix);
// A compressed record file is written here whole before it takes the
// record file's place.
std::string NewRecordFileName(const std::string& prefix);

// The data files of one program run. `drivePrefix` ("", "B:", ...) is put in
// front of the three names. Every file step runs through `steps` (in the
// catalogue program, inside the error trap).
class CatalogueFiles {
 public:
  CatalogueFiles(FileSteps& steps, std::string drivePrefix = "");
  ~CatalogueFiles();

  SettingsRecord settings;
  DiskPointerTable pointers;

  void LoadSettings();
  void LoadDiskPointers();
  // Opens RFILE.DAT (creating it empty when missing); true when it holds data.
  bool OpenRecordFile();
  bool recordFileOpen() const { return records_ != nullptr; }
  void CloseRecordFile();
  // Number of whole records in the file.
  int RecordCount();

  // Record n (from 1) as 32 characters; records past the end read as blanks.
  // A view, without a copy: valid until the next write, read or update step
  // of these files.
  std::string_view RecordView(int n);
  // The whole record file as it reads, record n at byte 32(n-1), for a scan
  // that reads record after record; nothing while an update is pending
  // (its writes are read record by record). Valid as long as a RecordView.
  std::optional<std::string_view> RecordBytes();
  // The same with the columns of the name and extension fields beside them
  // (made at the first asking, then kept in step with every change), for
  // a search. Valid as long as a RecordView.
  std::optional<RecordsInMemory> RecordsForScan();
  // Makes those columns now when the record file is in memory (no file
  // step is run), so that the next scan does not wait for them.
  void MakeRecordColumns();
  // The columns as they stand, not made when they are not (for checks).
  const RecordColumns& recordColumns() const { return cache_.columns(); }
  void WriteRecord(int n, const CatalogueRecord& record);
  void WriteRecordText(int n, std::string_view text32);
  void BlankRecordRange(int first, int last);

  // Writes FIUSE.DAT (write form) and DSKPRT.DAT from `settings` and `pointers`.
  void SaveSettingsAndPointers();

  // An update that must land whole or not at all across a crash: a disk's
  // block with the pointer and settings files, a comment write-back, a
  // delete, a compress. Between BeginUpdate and CommitUpdate the record
  // writes, SaveSettingsAndPointers and ReplaceRecordFile are collected
  // (reads see them); CommitUpdate writes them to the update journal, carries
  // them out, and removes the journal. Outside an update every write goes
  // straight to its file. Updates do not nest.
  void BeginUpdate();
  void CommitUpdate();
  // Drops the collected writes (a feature abandoned half-way).
  void AbandonUpdate();
  bool updating() const { return updating_; }
  // The whole record file replaced by `bytes`, whole records (a compress):
  // at commit the records that change are written through the journal.
  // Only inside an update.
  void ReplaceRecordFile(std::string bytes);
  // Run at start-up before the files are loaded: an update that was cut
  // short is carried out from its journal. True when one was found.
  bool RecoverInterruptedUpdate();
  // Makes the journal file of this run's commits (holding no update, with
  // room for their journals) before the first of them, so that no commit
  // pays for a new file's directory flush or its growth. A writer calls it
  // once the catalogue is open; the file goes at the close.
  void PrepareJournal();
  // Makes room in memory for the record file's bytes before it is loaded
  // (KORVANE3 does it while its title is shown): in a process that has just
  // started, fresh memory costs more than reading the file into it. Reads
  // and changes no file; failures are dropped.
  void PrepareRecordMemory();
  // Set by RecoverInterruptedUpdate when the journal found was not an update
  // of this catalogue (kept aside, nothing carried out): what it held.
  const std::string& rejectedJournal() const { return rejectedJournal_; }

  const std::string& drivePrefix() const { return prefix_; }

  // How much the last loads read: whole groups of eight settings lines, and
  // pairs of pointer lines (0 for an empty file; -1 before a load).
  int settingsGroupsRead() const { return settingsGroupsRead_; }
  int pointerPairsRead() const { return pointerPairsRead_; }

  // A catalogue whose files cannot be brought into agreement safely is
  // opened for reading only: from then on every write (an update, a record
  // written, the settings and pointers saved) is refused with DosError 70.
  // The cause says which: the files disagree (kDamaged), this user may not
  // write them or their directory (kAccess), or the catalogue lock cannot be
  // taken, so another writer could not be kept out (kLock). Read-only from
  // the start, a journal left behind is not carried out (that would write)
  // and none is made.
  enum class ReadOnlyCause { kDamaged, kAccess, kLock };
  void OpenReadOnly(std::string reason, ReadOnlyCause cause = ReadOnlyCause::kDamaged);
  // Why this user cannot write the data files (a write-protected file, a
  // directory that cannot take their replacements), or "" when they can.
  std::string UnwritableReason();
  // An update whose journal is written but not yet carried out to the end
  // (a commit cut short): it counts as made, and the next file step (or the
  // next program's start) finishes it.
  bool updateUnfinished() const { return unfinished_ != nullptr; }
  // Such an update whose journal is on the disk: the next program's start
  // finishes it even when this one ends now. (Without the journal written,
  // only a later file step of this run can.)
  bool updateJournalled() const { return unfinished_ != nullptr && journalWritten_; }
  bool readOnly() const { return !readOnlyReason_.empty(); }
  const std::string& readOnlyReason() const { return readOnlyReason_; }
  ReadOnlyCause readOnlyCause() const { return readOnlyCause_; }

 private:
  FileSteps& steps_;
  std::string prefix_;
  FileSystem& fileSystem();
  void LoadCache();
  void EnsureOpen();
  void WriteRun(int first, std::string_view run);
  std::string_view RecordFrom(const std::string& file, int n);
  void FinishUnfinished();
  void CarryOut(const UpdateJournal& journal);
  struct PendingUpdate;
  bool JournalSurelyAbsent();
  void MakeUnfinished(PendingUpdate& update, std::unique_ptr<UpdateJournal> journal, bool written);

  std::unique_ptr<RandomFile> records_;
  bool updating_ = false;
  std::unique_ptr<PendingUpdate> pending_;
  // A committed update not yet wholly carried out (its carrying out was
  // abandoned in the error trap): finished before any other file step.
  std::unique_ptr<UpdateJournal> unfinished_;
  bool journalWritten_ = false;
  // The journal file is there, spent (or made empty) without a flush.
  bool journalLeft_ = false;
  bool journalUsed_ = false;     // a commit of this run wrote it
  bool journalSettled_ = false;  // its spending is flushed
  std::optional<FileStamp> madeJournal_;  // the journal file as PrepareJournal made it
  void SettleJournal();
  RecordCache cache_;  // the record file's bytes, read once, with their columns
  std::string preparedMemory_;  // room for them, made before they are read
  std::string partialRecord_;
  // What this run last wrote into FIUSE.DAT and DSKPRT.DAT.
  std::optional<std::string> savedSettings_;
  std::optional<std::string> savedPointers_;
  bool cacheLoaded_ = false;
  std::string rejectedJournal_;
  int settingsGroupsRead_ = -1;
  int pointerPairsRead_ = -1;
  std::string readOnlyReason_;
  ReadOnlyCause readOnlyCause_ = ReadOnlyCause::kDamaged;
  void RefuseWhenReadOnly() const;
};

// The writes collected between BeginUpdate and CommitUpdate (used by the
// two source files of CatalogueFiles only).
struct CatalogueFiles::PendingUpdate {
  std::map<int, std::string> records;          // record number -> 32 bytes
  std::optional<std::string> settingsBytes;    // FIUSE.DAT
  std::optional<std::string> pointerBytes;     // DSKPRT.DAT
  std::optional<std::string> newRecordFile;    // the whole record file put in place
};

}  // namespace korv
