// The update journal: makes one update of the data files that takes several
// writes (a disk's block and the pointer and settings files, a comment
// write-back, a delete, a compress) all-or-nothing across a crash or power
// cut. The update is first written whole into the journal file next to the
// data files, over its start in place with one flush (its checksum tells a
// torn write from a whole journal; the file is made with room for it at the
// opening, so that the flush finds its blocks there already); then it is
// carried out and flushed; then the journal is spent by overwriting its
// start, without a flush (should a crash undo that, carrying the update out
// again changes nothing). A whole journal found at start-up belongs to an
// update that was cut short: it is carried out again and removed. The data
// files themselves keep their formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_system.h"

namespace korv {

// Whole records written from record `record` (from 1) on: one record or a
// run of them, 32 bytes each.
struct JournalRecordWrite {
  int record = 0;
  std::string bytes;
};

// Records `first` (from 1) to first + count - 1 made blank.
struct JournalBlankRun {
  int first = 0;
  int count = 0;
};

struct JournalFileWrite {
  std::string name;   // DOS name, drive prefix included
  std::string bytes;
};

// A finished record file put in the record file's place: what a compress
// wrote before the journal held the record writes themselves. No update
// makes one now; a journal left with one is still carried out.
struct JournalRename {
  std::string from;   // a finished temporary file
  std::string to;     // the data file it replaces
};

struct UpdateJournal {
  std::vector<JournalRename> renames;       // carried out first
  std::vector<JournalRecordWrite> records;  // then these and the blank runs
  std::vector<JournalFileWrite> files;      // into the record file, then these files, replaced whole
  std::vector<JournalBlankRun> blanks;      // (no two record pieces overlap)
  // The record file cut to this many bytes after its writes (a compress
  // that drops the piece of a record at the end of a damaged file).
  std::optional<std::uint64_t> recordFileLength;

  bool empty() const {
    return renames.empty() && records.empty() && blanks.empty() && !recordFileLength && files.empty();
  }
  bool changesRecords() const { return !renames.empty() || !records.empty() || !blanks.empty() || recordFileLength; }
};

// The record writes, blank runs and cut that turn the record file `now`
// into `after` (whole records), put into `journal`: only the records that
// differ are written, runs of them as one write.
void AddRecordFileChange(UpdateJournal& journal, std::string_view now, std::string_view after);
// The journal's record writes, blank runs and cut carried out on a record
// file's bytes in memory, exactly as they land in the file. (Its renames
// are not: they replace the file.)
void ApplyRecordChanges(const UpdateJournal& journal, std::string& file);
// The same made in the record file, without a flush: a piece beyond the end
// of the file is reached through blank records (never a gap of zero bytes).
void WriteRecordChanges(RandomFile& file, const UpdateJournal& journal);

// The journal's file name for data files with `drivePrefix` ("", "B:").
std::string JournalName(const std::string& drivePrefix);

// The zero bytes a journal file is made with, so that the journal of an
// update written into it finds its blocks there already: more than any
// update's journal but a compress's (a disk's block of 120 records and the
// pointers of 1000 disks take about 18 KB).
constexpr std::uint64_t kJournalRoom = 32 * 1024;

// `serial` tells this journal from others written into the same file. The
// journal says where it ends: bytes after it in the file are not read.
std::string EncodeJournal(const UpdateJournal& journal, std::uint32_t serial = 0);
// The journal at the start of a journal file's bytes; nullopt for bytes
// that do not start with a whole, intact journal (the journals of the
// earlier forms, which end where the file ends, are still read).
std::optional<UpdateJournal> DecodeJournal(std::string_view bytes);
// True for a journal file that holds no update: spent, empty, or the room
// it was made with (or part of it) and nothing written into it yet.
bool IsSpentJournal(std::string_view bytes);
// True for the room alone: zero bytes (none at all included).
bool IsJournalRoom(std::string_view bytes);

// Why `journal` cannot be an update of the catalogue whose files have
// `drivePrefix`: empty when it can. An update holds only record writes (to
// the record file), the new settings and pointer files, and the finished
// RFILE.NEW taking the record file's place (a compress of the earlier
// form), all beside the journal. A
// journal naming anything else was not made by an update (a forged or
// foreign file) and none of it may be carried out.
std::string ValidateJournal(const UpdateJournal& journal, const std::string& drivePrefix);
// Names the data files of a valid journal as the catalogue's files with
// `drivePrefix` ("dskprt.dat" in a journal on B: becomes "B:DSKPRT.DAT").
void NameFilesBesideJournal(UpdateJournal& journal, const std::string& drivePrefix);

// The name under which a journal that is not an update of the catalogue is
// kept for inspection.
std::string RejectedJournalName(const std::string& drivePrefix);

// Writes, empties, finds and removes the journal file of one catalogue.
class JournalWriter {
 public:
  JournalWriter(FileSystem& files, std::string drivePrefix) : files_(files), prefix_(std::move(drivePrefix)) {}
  // Makes the journal file, with room (kJournalRoom) for the journals of
  // this run's updates; false when there is one already.
  bool MakeJournalFile();
  // Writes the journal over the start of the one file kept for it, in
  // place, with one flush, the file's length kept: its checksum tells a
  // torn write from a whole journal, and the serial number every journal
  // gets tells it from one written there before.
  void WriteJournal(const UpdateJournal& journal);
  // Once the update is carried out and flushed: the journal spent, its
  // start overwritten so that it is no whole journal, without a flush and
  // without changing the file's length (so the next journal is written
  // over blocks the file has already). Should a crash undo it, the journal
  // is carried out once more, which changes nothing.
  void SpendJournal();
  void RemoveJournal();
  // The journal of an update that was cut short, if one is there and whole.
  // A journal that is not whole is removed (its update never began).
  std::optional<UpdateJournal> FindInterrupted();

 private:
  FileSystem& files_;
  std::string prefix_;
};

}  // namespace korv
