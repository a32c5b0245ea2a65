// XFERDISK's body: the capacity and drive questions, the checks made before
// anything is written, the block copy, the pointer table of the copy, the
// blank tail and the destination's settings and pointer files.
//
// Drive A is only read: its two files are read whole, never opened for
// writing. The whole destination is built in memory after every check has
// passed and the whole source has been read, so a refusal, a missing or
// damaged source file leaves the destination as it was.
//
// The source is read, its blocks packed (what a block becomes, and where,
// is the catalogue core's: index/catalogue_transfer.h), and the destination
// then changed as one update through the update journal, by the catalogue
// core (index/catalogue_transfer):
// the changed records and the two text files are written into the journal
// first (one atomic write), then carried out, then the journal is removed. A run cut short by a power cut therefore leaves the
// destination either as it was (no journal yet) or with a journal that the
// next start of KORVANE3 there carries out to the end. Only the records that
// differ from the destination's present contents go into the journal, so on
// a freshly prepared record file it is about as large as the copied blocks.
#include "transfer/transfer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_layout.h"
#include "console/console.h"
#include "store/catalogue_files.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"
#include "store/update_journal.h"
#include "index/catalogue_lock.h"
#include "index/catalogue_transfer.h"
#include "index/load_repair.h"
#include "platform/host/dos_error.h"

namespace korv {

namespace {

// A run that ends on an error: the report is already made.
struct TransferFailure : ControlFlow {};

class Transfer {
 public:
  explicit Transfer(Machine& machine) : machine_(machine), console_(machine), files_(machine.Files()) {}

  int Run();

 private:
  // What has reached the destination when an error ends the run.
  enum class Phase { kNothingWritten, kJournalWritten };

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
    char letter = key.size() == 1 ? UpperCaseLetter(key[0]) : 0;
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
    if (phase_ == Phase::kNothingWritten) {
      report += "Nothing was written to drive " + std::string(1, destination_) + ".\n";
    } else {
      report += "The transfer is recorded in " + JournalName(std::string(1, destination_) + ":") +
                " but not carried out to the end; start KORVANE3 on those data files (or run XFERDISK again) "
                "to finish it.\n";
    }
    machine_.ReportAtExit(report);
  }

  // Source and destination naming the same files would have the copy
  // overwrite the catalogue it is reading.
  bool SameFilesAsSource() {
    std::string source = Step('A', "finding drive A", [&] { return files_.DriveIdentity('A'); });
    std::string target = Step(destination_, std::string("finding drive ") + destination_,
                              [&] { return files_.DriveIdentity(destination_); });
    std::string same = source == target ? std::string() : SameDataFile();
    if (source != target && same.empty()) return false;
    console_.ClearScreen();
    console_.Locate(12, 12, 0);
    console_.PrintText(std::string("DRIVE ") + destination_ + " HOLDS THE SAME FILES AS DRIVE A", true);
    console_.Tab(12);
    console_.PrintText("NOTHING TRANSFERRED", true);
    machine_.ReportAtExit(
        "XFERDISK: " +
        (same.empty() ? std::string("drive ") + destination_ + " and drive A name the same place (" + source + ")"
                      : same) +
        "; the transfer would overwrite its own source. Nothing was written.\n");
    return true;
  }

  // The first data file of the destination that is one of drive A's by
  // device and inode (a hard link, as a backup made with `cp -al` has; a
  // link), said in a line; empty when none is. Drives that cannot tell
  // (images, mtools drives) are told apart by their places alone.
  std::string SameDataFile() {
    for (const char* file : {"RFILE.DAT", "DSKPRT.DAT", "FIUSE.DAT"}) {
      const std::string a = std::string("A:") + file, b = Name(file);
      std::optional<FileStamp> source = Step('A', "looking for " + a, [&] { return files_.Stamp(a); });
      std::optional<FileStamp> target = Step(destination_, "looking for " + b, [&] { return files_.Stamp(b); });
      if (!source || !target || !source->exists || !target->exists) continue;
      if (source->device == target->device && source->inode == target->inode)
        return b + " is the same file as " + a + " (the same device and inode)";
    }
    return {};
  }

  // The disks the destination's catalogue holds: those of its pointer table
  // and those its records hold that the table lacks.
  int DisksOnDestination() {
    const std::string prefix = std::string(1, destination_) + ":";
    DiskPointerTable table;
    try {
      if (files_.Exists(Name("DSKPRT.DAT"))) table = ReadPointerFile(files_, prefix);
    } catch (const DosError&) {
      // An unreadable pointer file holds no disk to count; the records may.
    }
    int disks = 0;
    for (int disk = 1; disk <= kHighestDiskNumber; ++disk) disks += table.InIndex(disk) ? 1 : 0;
    const int records = static_cast<int>(destinationBytes_.size() / kRecordSize);
    disks += static_cast<int>(
        DisksOutsideIndex(table, records, [&](int n) {
          return std::string_view(destinationBytes_).substr(static_cast<std::size_t>(n - 1) * kRecordSize, kRecordSize);
        }).size());
    return disks;
  }

  // The capacity written into the destination's settings: the one typed,
  // unless it is below the records the transfer uses (the status screen
  // would then show fewer than no records free); then the records the new
  // record file really has, which the screen says before anything is
  // written.
  int CapacityToStore(int typed, const std::string& newRecords) {
    if (typed >= nextRecord_) return typed;
    const int fileRecords = static_cast<int>(newRecords.size() / kRecordSize);
    const std::string drive(1, destination_);
    console_.ClearScreen();
    console_.Locate(10, 12, 0);
    console_.PrintText("THE CAPACITY TYPED, " + std::to_string(typed) + ", IS BELOW THE " + std::to_string(nextRecord_) +
                           " RECORDS TRANSFERRED",
                       true);
    console_.Tab(12);
    console_.PrintText("RFILE.DAT ON DRIVE " + drive + " HOLDS " + std::to_string(fileRecords) +
                           " RECORDS: THAT CAPACITY IS STORED",
                       true);
    console_.PrintText("", true);
    console_.Tab(12);
    console_.PrintText("PRESS ANY KEY TO GO ON", false);
    console_.WaitKey();
    return fileRecords;
  }

  // A destination that holds disks is overwritten only when the user says
  // so (the preparers refuse such a file outright); one merely prepared
  // goes on without a question.
  bool MayOverwriteDestination() {
    const int disks = DisksOnDestination();
    if (disks == 0) return true;
    const std::string drive(1, destination_);
    console_.ClearScreen();
    console_.Locate(10, 12, 0);
    console_.PrintText("THE CATALOGUE ON DRIVE " + drive + " HOLDS " + std::to_string(disks) +
                           (disks == 1 ? " DISK" : " DISKS"),
                       true);
    console_.Tab(12);
    console_.PrintText(disks == 1 ? "THE TRANSFER REPLACES IT WITH DRIVE A'S CATALOGUE"
                                  : "THE TRANSFER REPLACES THEM ALL WITH DRIVE A'S CATALOGUE",
                       true);
    console_.PrintText("", true);
    console_.Tab(12);
    console_.PrintText("OVERWRITE THEM? (Y/N)", false);
    std::string key = console_.WaitKey();
    if (key.size() == 1 && UpperCaseLetter(key[0]) == 'Y') return true;
    console_.ClearScreen();
    console_.Locate(12, 12, 0);
    console_.PrintText("NOTHING TRANSFERRED", true);
    machine_.ReportAtExit("XFERDISK: the catalogue on drive " + drive + " holds " + std::to_string(disks) +
                          (disks == 1 ? " disk" : " disks") + "; not overwritten. Nothing was written.\n");
    return false;
  }

  // The destination's catalogue lock, held to the end of the transfer; false
  // when another program (a KORVANE3 there) holds it.
  bool LockDestination(std::unique_ptr<HeldLock>& lock) {
    const std::string prefix = std::string(1, destination_) + ":";
    try {
      lock = Step(destination_, "locking " + LockName(prefix), [&] { return LockCatalogue(files_, prefix); });
      return true;
    } catch (const CatalogueInUse& inUse) {
      console_.ClearScreen();
      console_.Locate(12, 12, 0);
      console_.PrintText(std::string("THE CATALOGUE ON DRIVE ") + destination_ + " IS IN USE BY ANOTHER PROGRAM", true);
      console_.Tab(12);
      console_.PrintText("NOTHING TRANSFERRED", true);
      machine_.ReportAtExit("XFERDISK: " + std::string(inUse.what()) + " [" + DriveText(destination_) +
                            "]. Nothing was written.\n");
      return false;
    }
  }

  // Reads the destination record file; false when it is missing or empty
  // (not initialised). A missing file is not created.
  bool ReadDestination() {
    bool exists = Step(destination_, "looking for " + recordName_, [&] { return files_.Exists(recordName_); });
    if (exists)
      destinationBytes_ = Step(destination_, "reading " + recordName_,
                               [&] { return ReadRecordFile(files_, std::string(1, destination_) + ":"); });
    if (destinationBytes_.empty()) {
      // The drive question's row names drive A: blanked first, so the
      // notice names the destination and nothing else.
      console_.Locate(12, 1, 0);
      console_.PrintText(kBlankRow, false);
      console_.Locate(12, 12, 0);
      console_.PrintText(std::string("DATA DISK NOT INITIALIZED: RFILE.DAT IN DRIVE ") + destination_, true);
      return false;
    }
    return true;
  }

  // Reads both source files whole and checks that the pointers describe
  // blocks that the record file holds.
  void ReadSource() {
    source_ = Step('A', "reading A:DSKPRT.DAT", [&] { return ReadPointerFile(files_, "A:"); });
    sourceRecords_ = Step('A', "reading A:RFILE.DAT", [&] { return ReadRecordFile(files_, "A:"); });
    for (int disk = 1; disk <= kHighestDiskNumber; ++disk) {
      int last = source_.lastRecord(disk);
      highestRecord_ = std::max(highestRecord_, last);
      if (last > 0) highestDisk_ = disk;
    }
    const long available = static_cast<long>((sourceRecords_.size() + kRecordSize - 1) / kRecordSize);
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
    // An absent disk's last record (its first is 0) is not checked above; no
    // record beyond the source file can hold anything to blank out for.
    highestRecord_ = static_cast<int>(std::min<long>(highestRecord_, available));
  }

  // Packs the source's blocks for the destination, with the pointer table
  // of where each block was put.
  void CopyBlocks() {
    PackedBlocks packed = PackBlocks(sourceRecords_, source_, highestDisk_);
    copied_ = std::move(packed.records);
    pointers_ = packed.pointers;
    nextRecord_ = packed.nextRecord;
  }

  // The destination record file as it is to be: the copied records, then
  // blanks as far as the source's blocks reached and as far as the
  // destination file itself reaches, so that no record of an earlier
  // catalogue there survives behind the new one (a compress would bring it
  // back).
  std::string NewRecordFile() const {
    const std::size_t destinationRecords = (destinationBytes_.size() + kRecordSize - 1) / kRecordSize;
    const std::size_t end = std::max({copied_.size(), static_cast<std::size_t>(std::max(highestRecord_, 0)),
                                      destinationRecords});
    std::string bytes;
    bytes.reserve(end * kRecordSize);
    for (const std::string& record : copied_) bytes += record;
    bytes.resize(end * kRecordSize, ' ');
    return bytes;
  }

  SettingsRecord DestinationSettings(int capacity) const {
    SettingsRecord s;
    s.lastDateUsed = "27SEP88";
    s.readDrive = "A";
    s.lastDiskNumber = highestDisk_;
    s.printerCode = PrinterCode(PrinterKind::Mx80);
    s.monitorCode = "BW";
    s.usedRecords = nextRecord_;
    s.recordCapacity = capacity;
    s.driveSize = "5.25";
    return s;
  }

  // Refuses, before anything is written, a destination without room for the
  // journal, the growth of the record file and the new text files (written
  // beside the old ones before they replace them). Space is counted in
  // allocation units of 4096 bytes, so the check errs on the side of refusing.
  bool EnoughRoom(const UpdateJournal& update, std::size_t newRecordBytes) {
    const std::uint64_t needed = RewriteRoomNeeded(update, destinationBytes_.size(), newRecordBytes);
    const std::uint64_t freeBytes =
        Step(destination_, "finding the free space of drive " + std::string(1, destination_),
             [&] { return files_.FreeBytes(recordName_); });
    if (needed <= freeBytes) return true;
    console_.ClearScreen();
    console_.Locate(12, 12, 0);
    console_.PrintText(std::string("NOT ENOUGH ROOM ON DRIVE ") + destination_ + " FOR THE TRANSFER", true);
    console_.Tab(12);
    console_.PrintText(std::to_string(needed) + " BYTES NEEDED, " + std::to_string(freeBytes) + " FREE", true);
    machine_.ReportAtExit(std::string("XFERDISK: not enough room on drive ") + destination_ + ": " +
                          std::to_string(needed) + " bytes needed, " + std::to_string(freeBytes) +
                          " bytes free. Nothing was written.\n");
    return false;
  }

  // The named file steps of the destination's update, each inside Step.
  NamedStep DestinationStep() {
    return [this](const std::string& action, const std::function<void()>& fn) { Step(destination_, action, fn); };
  }

  Machine& machine_;
  Console console_;
  FileSystem& files_;
  char destination_ = 'B';
  std::string recordName_;
  Phase phase_ = Phase::kNothingWritten;

  DiskPointerTable source_;
  std::string sourceRecords_;
  std::string destinationBytes_;
  int highestDisk_ = 0;
  int highestRecord_ = 0;
  std::vector<std::string> copied_;  // destination records 1 .. nextRecord_
  DiskPointerTable pointers_;        // the destination's pointer table
  int nextRecord_ = 1;
};

int Transfer::Run() {
  const int capacity = AskCapacity();
  destination_ = AskDestination();
  recordName_ = Name("RFILE.DAT");
  std::unique_ptr<HeldLock> lock;
  try {
    if (SameFilesAsSource()) return kTransferRefused;
    // The destination is read once to find that it is there and prepared,
    // and again under its lock, so that what is compared and written is what
    // no other program can change any more.
    if (!ReadDestination()) return kTransferRefused;
    if (!LockDestination(lock)) return kTransferRefused;
    if (!ReadDestination()) return kTransferRefused;
    if (!MayOverwriteDestination()) return kTransferRefused;
    ReadSource();
    CopyBlocks();
    const std::string newRecords = NewRecordFile();
    const int storedCapacity = CapacityToStore(capacity, newRecords);

    console_.ClearScreen();
    console_.Locate(12, 15, 0);
    console_.PrintText("REBUILDING DATA POINTERS", true);
    machine_.Present();

    // The journal names the files without a drive: it lies beside them, and
    // the catalogue program carries it out in its current directory.
    const UpdateJournal update =
        RewriteUpdate(destinationBytes_, newRecords, pointers_, DestinationSettings(storedCapacity));
    if (!EnoughRoom(update, newRecords.size())) return kTransferRefused;
    const std::string prefix = std::string(1, destination_) + ":";
    WriteRewriteJournal(files_, prefix, update, DestinationStep());
    phase_ = Phase::kJournalWritten;
    CarryOutRewrite(files_, prefix, update, DestinationStep());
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
