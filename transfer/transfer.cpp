// XFERDISK's body: the capacity and drive questions, the checks made before
// anything is written, the block copy, the pointer rebuild, the blank tail and
// the destination's settings and pointer files.
//
// Drive A is only read: its two files are read whole, never opened for
// writing. The destination is written only after every check has passed and
// the whole source has been read, so a refusal or a missing source file
// leaves the destination as it was.
//
// The two comment records of a block are known by their place right after
// the header, never by what they hold: they are copied as they are (also
// when they start with blanks or with digits), and the rebuild of the
// pointer table does not read a disk number from them. A block counts as
// having no comment records only when its second record is a file record of
// the disk itself: its first three characters spell the disk's number and
// its twelfth character is the period of the extension field. Blocks of any
// length are copied whole.
#include "transfer/transfer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/data_files.h"
#include "platform/dos_error.h"

namespace korv {

namespace {

constexpr int kHighestDisk = 999;  // disk numbers that records can tell apart
constexpr int kWriteChunkRecords = 4096;

// A run that ends on an error: the report is already made.
struct TransferFailure {};

const std::string kBlankRecord(kRecordSize, ' ');
const std::string kEmptyComment(kRecordSize, static_cast<char>(kShade));

// The number the first characters of a record spell, as the catalogue's
// number reading takes it: blanks are skipped, then an optional sign, digits
// and a fraction; the value is rounded; a text that is no number gives 0.
long SpelledNumber(std::string_view text) {
  std::string t;
  for (char ch : text)
    if (ch != ' ' && ch != '\t') t += ch;
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  double value = 0;
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    value = value * 10 + (t[i++] - '0');
    digits = true;
  }
  if (i < t.size() && t[i] == '.') {
    double scale = 0.1;
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, scale /= 10) {
      value += (t[i] - '0') * scale;
      digits = true;
    }
  }
  if (!digits) return 0;
  return std::lround(negative ? -value : value);
}

bool LeadingBlanks(std::string_view record, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (i < record.size() && record[i] != ' ') return false;
  return true;
}

// A record text made exactly 32 characters (the four fields run together).
std::string RecordText(std::string_view text) {
  std::string record(text.substr(0, kRecordSize));
  record.resize(kRecordSize, ' ');
  return record;
}

// The record of disk `disk` that an old block has right after its header
// when it was written before blocks had comment records.
bool IsFileRecordOf(std::string_view record, int disk) {
  return record.size() > 11 && SpelledNumber(record.substr(0, 3)) == disk && record[11] == '.';
}

// One destination record as built by the copy.
struct DestinationRecord {
  std::string text;
  bool comment = false;  // one of the two comment records after a header
};

class Transfer {
 public:
  explicit Transfer(Machine& machine) : machine_(machine), console_(machine), files_(machine.Files()) {}

  int Run();

 private:
  // Runs one file step; a DosError ends the run with a report naming the
  // step, the file, the drive and the error.
  template <class Fn>
  decltype(auto) Step(char drive, const std::string& action, Fn&& fn) {
    try {
      return fn();
    } catch (const DosError& error) {
      Report(drive, action + " failed: " + error.what());
      throw TransferFailure{};
    }
  }

  enum class Phase { kNothingWritten, kRecordsPartly, kRecordsWritten, kPointersWritten };

  std::string Name(const char* file) const { return std::string(1, destination_) + ":" + file; }

  int AskCapacity() {
    console_.ClearScreen();
    console_.Locate(12, 15, 0);
    console_.PrintText("Input the number of max number of records you specified", true);
    console_.Tab(15);
    console_.PrintText("when you initialized the distination file", false);
    return console_.InputInteger("");
  }

  char AskDestination() {
    console_.ClearScreen();
    console_.Locate(12, 15, 0);
    console_.PrintText("INSERT DISK CONTAINING RFILE.DAT IN DRIVE A", true);
    console_.PrintText("", true);
    console_.Tab(15);
    console_.PrintText("INPUT THE DESTINATION DRIVE TO WHICH YOU WISH TO TRANFER DATA", true);
    console_.PrintText("", true);
    console_.Tab(15);
    console_.PrintText("PRESS THE APPROPRIATE KEY FOR THE DESTINATION DRIVE B THRU E", false);
    std::string key = console_.WaitKey();
    char letter = key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : 0;
    return (letter >= 'B' && letter <= 'E') ? letter : 'B';
  }

  std::string DriveText(char drive) {
    std::string text = std::string("drive ") + drive;
    try {
      std::string where = files_.DriveIdentity(drive);
      if (!where.empty()) text += " (" + where + ")";
    } catch (const DosError&) {
      // The drive cannot even be named; the letter says enough.
    }
    return text;
  }

  void Report(char drive, const std::string& what) {
    std::string report = "XFERDISK: " + what + " [" + DriveText(drive) + "].\n";
    switch (phase_) {
      case Phase::kNothingWritten:
        report += "Nothing was written.\n";
        break;
      case Phase::kRecordsPartly:
        report += recordName_ + " is partly written; " + settingsName_ + " and " + pointerName_ +
                  " are as they were. Run XFERDISK again once the cause is fixed.\n";
        break;
      case Phase::kRecordsWritten:
        report += recordName_ + " was written; " + settingsName_ + " and " + pointerName_ +
                  " are as they were. Run XFERDISK again once the cause is fixed.\n";
        break;
      case Phase::kPointersWritten:
        report += recordName_ + " and " + pointerName_ + " were written; " + settingsName_ +
                  " is as it was. Run XFERDISK again once the cause is fixed.\n";
        break;
    }
    machine_.ReportAtExit(report);
  }

  // Source and destination naming the same files would have the copy
  // overwrite the catalogue it is reading.
  bool SameFilesAsSource() {
    std::string source = Step('A', "finding drive A", [&] { return files_.DriveIdentity('A'); });
    std::string target = Step(destination_, std::string("finding drive ") + destination_,
                              [&] { return files_.DriveIdentity(destination_); });
    if (source != target) return false;
    console_.ClearScreen();
    console_.Locate(12, 12, 0);
    console_.PrintText(std::string("DRIVE ") + destination_ + " HOLDS THE SAME FILES AS DRIVE A", true);
    console_.Tab(12);
    console_.PrintText("NOTHING TRANSFERRED", true);
    machine_.ReportAtExit(std::string("XFERDISK: drive ") + destination_ + " and drive A name the same place (" +
                          source + "); the transfer would overwrite its own source. Nothing was written.\n");
    return true;
  }

  // The destination record file, or null when it is missing or empty (not
  // initialised). A missing file is not created.
  std::unique_ptr<RandomFile> OpenDestination() {
    bool exists = Step(destination_, "looking for " + recordName_, [&] { return files_.Exists(recordName_); });
    std::unique_ptr<RandomFile> records;
    std::uint64_t size = 0;
    if (exists) {
      records = Step(destination_, "opening " + recordName_, [&] { return files_.OpenRandom(recordName_); });
      size = Step(destination_, "opening " + recordName_, [&] { return records->Size(); });
    }
    if (size == 0) {
      console_.Locate(12, 12, 0);
      console_.PrintText("DATA DISK NOT INITIALIZED", true);
      return nullptr;
    }
    destinationRecords_ = static_cast<int>(std::min<std::uint64_t>(size / kRecordSize, 1u << 30));
    return records;
  }

  // Reads both source files whole and checks that the pointers describe
  // blocks that the record file holds.
  void ReadSource() {
    std::string pointerBytes = Step('A', "reading A:DSKPRT.DAT", [&] { return files_.ReadWhole("A:DSKPRT.DAT"); });
    Step('A', "reading A:DSKPRT.DAT", [&] { ParsePointers(pointerBytes, source_); });
    for (int disk = 1; disk <= kHighestDisk; ++disk) {
      int last = source_.lastRecord(disk);
      highestRecord_ = std::max(highestRecord_, last);
      if (last > 0) highestDisk_ = disk;
    }
    sourceRecords_ = Step('A', "reading A:RFILE.DAT", [&] { return files_.ReadWhole("A:RFILE.DAT"); });
    long available = static_cast<long>((sourceRecords_.size() + kRecordSize - 1) / kRecordSize);
    for (int disk = 1; disk <= highestDisk_; ++disk) {
      int first = source_.firstRecord(disk), last = source_.lastRecord(disk);
      if (first == 0 || last == 0) continue;
      if (first < 0 || last < first || last > available) {
        Report('A', "A:DSKPRT.DAT puts disk " + std::to_string(disk) + " at records " + std::to_string(first) +
                        " to " + std::to_string(last) + ", which A:RFILE.DAT (" + std::to_string(available) +
                        " records) does not hold");
        throw TransferFailure{};
      }
    }
  }

  std::string SourceRecord(int n) const {
    std::size_t offset = static_cast<std::size_t>(n - 1) * kRecordSize;
    if (offset >= sourceRecords_.size()) return kBlankRecord;
    return RecordText(std::string_view(sourceRecords_).substr(offset, kRecordSize));
  }

  // Copies the blocks in disk-number order, packed from record 1; each block
  // is followed by two blank records, and the next block begins on the
  // second of them.
  void CopyBlocks() {
    int next = 1;
    for (int disk = 1; disk <= highestDisk_; ++disk) {
      int first = source_.firstRecord(disk), last = source_.lastRecord(disk);
      if (first == 0 || last == 0) continue;
      std::vector<DestinationRecord> block = BuildBlock(disk, first, last);
      std::size_t end = static_cast<std::size_t>(next - 1) + block.size() + 2;
      if (copied_.size() < end) copied_.resize(end);
      std::size_t at = static_cast<std::size_t>(next - 1);
      for (DestinationRecord& record : block) copied_[at++] = std::move(record);
      copied_[at++] = {kBlankRecord, false};
      copied_[at++] = {kBlankRecord, false};
      next += static_cast<int>(block.size()) + 1;
    }
    nextRecord_ = next;
  }

  std::vector<DestinationRecord> BuildBlock(int disk, int first, int last) {
    std::vector<DestinationRecord> block;
    block.push_back({SourceRecord(first), false});
    if (last == first) return block;  // a header alone: a disk without files and comments
    std::string second = SourceRecord(first + 1);
    bool hasComments = !IsFileRecordOf(second, disk);
    if (!hasComments) {
      block.push_back({kEmptyComment, true});
      block.push_back({kEmptyComment, true});
    }
    for (int n = first + 1; n <= last; ++n) {
      std::string record = SourceRecord(n);
      if (hasComments && n <= first + 2) block.push_back({std::move(record), true});
      else if (!LeadingBlanks(record, 11)) block.push_back({std::move(record), false});
    }
    return block;
  }

  // Writes records first .. first + count - 1 from `text(i)` in large pieces.
  template <class TextOf>
  void WriteRecords(RandomFile& records, int first, std::size_t count, TextOf&& text) {
    phase_ = Phase::kRecordsPartly;
    std::string chunk;
    std::size_t done = 0;
    while (done < count) {
      std::size_t n = std::min<std::size_t>(kWriteChunkRecords, count - done);
      chunk.clear();
      for (std::size_t i = 0; i < n; ++i) chunk += text(done + i);
      std::uint64_t offset = (static_cast<std::uint64_t>(first) - 1 + done) * kRecordSize;
      Step(destination_, "writing " + recordName_, [&] { records.WriteAt(offset, chunk); });
      done += n;
    }
  }

  // The pointer table from the copied records: each disk runs from the first
  // to the last record that carries its number; comment records carry none.
  DiskPointerTable RebuildPointers() const {
    DiskPointerTable table;
    for (int r = 1; r <= nextRecord_; ++r) {
      if (static_cast<std::size_t>(r) > copied_.size()) break;  // nothing copied: record 1 is blank
      const DestinationRecord& record = copied_[static_cast<std::size_t>(r - 1)];
      if (record.comment) continue;
      long disk = SpelledNumber(std::string_view(record.text).substr(0, 3));
      if (disk < 1 || disk > kHighestDisk) continue;
      int d = static_cast<int>(disk);
      table.Set(d, table.firstRecord(d) == 0 ? r : table.firstRecord(d), r);
    }
    return table;
  }

  // Blanks the destination behind the copy: as far as the source's blocks
  // reached, and as far as the destination file itself reaches, so that no
  // record of an earlier catalogue there survives behind the new one.
  void WriteBlankTail(RandomFile& records) {
    int end = std::max(highestRecord_, destinationRecords_);
    int from = nextRecord_ + 1;
    if (from > end) return;
    WriteRecords(records, from, static_cast<std::size_t>(end - from + 1),
                 [](std::size_t) -> const std::string& { return kBlankRecord; });
  }

  SettingsRecord DestinationSettings(int capacity) const {
    SettingsRecord s;
    s.lastDateUsed = "27SEP88";
    s.readDrive = "A";
    s.lastDiskNumber = highestDisk_;
    s.printerCode = "MX-80";
    s.monitorCode = "BW";
    s.usedRecords = nextRecord_;
    s.recordCapacity = capacity;
    s.driveSize = "5.25";
    return s;
  }

  Machine& machine_;
  Console console_;
  FileSystem& files_;
  char destination_ = 'B';
  std::string recordName_, settingsName_, pointerName_;
  Phase phase_ = Phase::kNothingWritten;

  DiskPointerTable source_;
  std::string sourceRecords_;
  int highestDisk_ = 0;
  int highestRecord_ = 0;
  int destinationRecords_ = 0;
  std::vector<DestinationRecord> copied_;  // destination records 1 .. nextRecord_
  int nextRecord_ = 1;
};

int Transfer::Run() {
  int capacity = AskCapacity();
  destination_ = AskDestination();
  recordName_ = Name("RFILE.DAT");
  settingsName_ = Name("FIUSE.DAT");
  pointerName_ = Name("DSKPRT.DAT");
  try {
    if (SameFilesAsSource()) return kTransferRefused;
    std::unique_ptr<RandomFile> records = OpenDestination();
    if (!records) return kTransferRefused;
    ReadSource();
    CopyBlocks();
    WriteRecords(*records, 1, copied_.size(), [&](std::size_t i) -> const std::string& { return copied_[i].text; });

    console_.ClearScreen();
    console_.Locate(12, 15, 0);
    console_.PrintText("REBUILDING DATA POINTERS", true);
    machine_.Present();
    DiskPointerTable pointers = RebuildPointers();
    WriteBlankTail(*records);
    Step(destination_, "closing " + recordName_, [&] { records->Close(); });
    records.reset();

    phase_ = Phase::kRecordsWritten;
    std::string pointerFile = FormatPointers(pointers, highestDisk_);
    Step(destination_, "writing " + pointerName_, [&] { files_.ReplaceWhole(pointerName_, pointerFile); });
    phase_ = Phase::kPointersWritten;
    std::string settingsFile = FormatSettings(DestinationSettings(capacity), SettingsWriter::Catalogue);
    Step(destination_, "writing " + settingsName_, [&] { files_.ReplaceWhole(settingsName_, settingsFile); });
  } catch (const TransferFailure&) {
    return kTransferFailed;
  }

  console_.ClearScreen();
  console_.Locate(12, 15, 0);
  console_.PrintText("Transfer complete", true);
  return kTransferDone;
}

}  // namespace

int RunTransfer(Machine& machine) {
  try {
    return Transfer(machine).Run();
  } catch (const EndRequested& end) {
    // The terminal went away during a question, before anything was written.
    return 128 + end.signal;
  }
}

}  // namespace korv
