// The three data files shared by the four programs: the settings file
// FIUSE.DAT, the disk pointer file DSKPRT.DAT and the record file RFILE.DAT
// of 32-byte records, with their in-memory forms and the operations on them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/catalogue_layout.h"
#include "common/file_steps.h"
#include "common/printer_kind.h"
#include "common/record_cache.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"

namespace korv {

struct UpdateJournal;

constexpr int kMaxDiskNumber = 1000;  // the pointer table holds 0..1000
constexpr int kBufferEntries = 120;   // RecordBuffer, ListingLines

struct SettingsRecord {
  std::string lastDateUsed;
  std::string readDrive;
  int lastDiskNumber = 0;
  std::string printerCode{PrinterCode(PrinterKind::Mx80)};
  std::string monitorCode;
  int usedRecords = 0;
  int recordCapacity = 0;
  std::string driveSize;
};

// The forms of the eight lines: KORVANE3 and XFERDISK write line 7 in write
// form, the preparers in print form.
enum class SettingsWriter { Catalogue, Preparer };
std::string FormatSettings(const SettingsRecord& settings, SettingsWriter writer);
// Reads the eight values leniently (either number form, LF or CRLF); a file
// ending inside a group of eight raises DosError 62.
SettingsRecord ParseSettings(std::string_view bytes, SettingsRecord start = {});
// Whole groups of eight settings lines in the bytes (0 for an empty file).
int SettingsGroupsIn(std::string_view bytes);

class DiskPointerTable {
 public:
  // 0 for disks outside 0..1000 and for disks not in the index (inline: the
  // search scans ask for every disk's).
  int firstRecord(int disk) const { return disk < 0 || disk > kMaxDiskNumber ? 0 : first_[disk]; }
  int lastRecord(int disk) const { return disk < 0 || disk > kMaxDiskNumber ? 0 : last_[disk]; }
  void Set(int disk, int first, int last) {  // ignored outside 1..1000
    if (disk < 1 || disk > kMaxDiskNumber) return;
    first_[disk] = first;
    last_[disk] = last;
  }
  void Clear();
  bool InIndex(int disk) const { return firstRecord(disk) != 0 && lastRecord(disk) != 0; }

 private:
  std::array<std::int32_t, kMaxDiskNumber + 1> first_{};
  std::array<std::int32_t, kMaxDiskNumber + 1> last_{};
};

// Pairs of lines for disks 1..max(lastDiskNumber, 1), in write form.
std::string FormatPointers(const DiskPointerTable& table, int lastDiskNumber);
// The preparers' 999 pairs of zeros.
std::string FormatEmptyPointers();
// Reads pairs leniently; a file ending inside a pair raises DosError 62.
// Returns the whole pairs in the bytes, as PointerPairsIn counts them.
int ParsePointers(std::string_view bytes, DiskPointerTable& table);
// Whole pairs of pointer lines in the bytes (0 for an empty file).
int PointerPairsIn(std::string_view bytes);

// One 32-byte record as its four fields (3, 8, 4 and 17 characters).
struct CatalogRecord {
  std::string diskNumber;
  std::string fileName;
  std::string extension;
  std::string description;
  // The fields cut or blank-padded to their widths and run together.
  std::string Text() const;
  static CatalogRecord FromText(std::string_view text32);
};

// The disk number made exactly three characters: "  5", " 42", "123".
std::string DiskNumberText(int disk);

// 120 record texts, numbered 1 to 120, holding one disk's block.
class RecordBuffer {
 public:
  std::string& operator[](int entry);  // entries outside 1..120 raise std::out_of_range
  const std::string& operator[](int entry) const;
  void Clear();

 private:
  std::array<std::string, kBufferEntries + 1> entries_;
};

// The names of the catalogue's own files with `drivePrefix`: the three data
// files, the journal and the compressed record file on its way in.
std::vector<std::string> CatalogueFileNames(const std::string& drivePrefix);

// The data files of one program run. `drivePrefix` ("", "B:", ...) is put in
// front of the three names. Every file step runs through `steps` (in the
// catalogue program, inside the error trap).
class CatalogFiles {
 public:
  CatalogFiles(FileSteps& steps, std::string drivePrefix = "");
  ~CatalogFiles();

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
  void WriteRecord(int n, const CatalogRecord& record);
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
  // `forAccess`: the files are sound but this user may not write them.
  void OpenReadOnly(std::string reason, bool forAccess = false);
  // Why this user cannot write the data files (a write-protected file, a
  // directory that cannot take their replacements), or "" when they can.
  std::string UnwritableReason();
  bool readOnly() const { return !readOnlyReason_.empty(); }
  const std::string& readOnlyReason() const { return readOnlyReason_; }
  bool readOnlyForAccess() const { return readOnlyForAccess_; }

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
  bool readOnlyForAccess_ = false;
  void RefuseWhenReadOnly() const;
};

}  // namespace korv
