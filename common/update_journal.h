// The update journal: makes one update of the data files that takes several
// writes (a disk's block and the pointer and settings files, a comment
// write-back, a delete, a compress) all-or-nothing across a crash or power
// cut. The update is first written whole into the journal file next to the
// data files, in place with one flush (its checksum tells a torn write from
// a whole journal); then it is carried out and flushed; then the journal is
// emptied, without a flush (should a crash undo the emptying, carrying the
// update out again changes nothing). A whole journal found at start-up
// belongs to an update that was cut short: it is carried out again and
// removed. The data files themselves keep their formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korv {

struct JournalRecordWrite {
  int record = 0;     // record number, from 1
  std::string bytes;  // 32 bytes
};

struct JournalFileWrite {
  std::string name;   // DOS name, drive prefix included
  std::string bytes;
};

struct JournalRename {
  std::string from;   // a finished temporary file
  std::string to;     // the data file it replaces
};

struct UpdateJournal {
  std::vector<JournalRename> renames;       // carried out first
  std::vector<JournalRecordWrite> records;  // then these, into the record file
  std::vector<JournalFileWrite> files;      // then these files, replaced whole

  bool empty() const { return renames.empty() && records.empty() && files.empty(); }
};

// The journal's file name for data files with `drivePrefix` ("", "B:").
std::string JournalName(const std::string& drivePrefix);

std::string EncodeJournal(const UpdateJournal& journal);
// nullopt for bytes that are not a whole, intact journal.
std::optional<UpdateJournal> DecodeJournal(std::string_view bytes);

// Why `journal` cannot be an update of the catalogue whose files have
// `drivePrefix`: empty when it can. An update holds only record writes (to
// the record file), the new settings and pointer files, and the finished
// RFILE.NEW taking the record file's place, all beside the journal. A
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
  // Writes the journal over the one file kept for it, in place, with one
  // flush: its checksum tells a torn write from a whole journal.
  void WriteJournal(const UpdateJournal& journal);
  // Once the update is carried out and flushed: the journal emptied,
  // without a flush. Should a crash undo the emptying, the journal is
  // carried out once more, which changes nothing.
  void InvalidateJournal();
  void RemoveJournal();
  // The journal of an update that was cut short, if one is there and whole.
  // A journal that is not whole is removed (its update never began).
  std::optional<UpdateJournal> FindInterrupted();

 private:
  FileSystem& files_;
  std::string prefix_;
};

}  // namespace korv
