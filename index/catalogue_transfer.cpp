// A catalogue read from one place and written whole into another.
#include "index/catalogue_transfer.h"

#include <memory>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"
#include "store/update_journal.h"

namespace korv {

namespace {

// Builds the wanted catalogue in memory, then makes the destination match it through a journal.
// PackBlocks takes the disks in number order, lets TransferredBlock shape each block and notes
// where it landed. RewriteUpdate reduces the wanted record bytes to the records that differ and
// adds the two text files; RewriteRoomNeeded sizes that update. WriteRewriteJournal has to succeed
// before CarryOutRewrite starts, since the record file is overwritten in place and only the
// journal lets a broken run be repeated.
constexpr std::size_t kWriteChunkRecords = 4096;  // records in one write
constexpr std::uint64_t kAllocationUnit = 4096;

std::uint64_t Allocated(std::uint64_t bytes) {
  // Rounds up to whole units: 0 stays 0, 1 and 4096 both give 4096, and 4097 gives 8192.
  return (bytes + kAllocationUnit - 1) / kAllocationUnit * kAllocationUnit;
}

// The comment records given to a block written before blocks had them.
const std::string kEmptyCommentRecord(kRecordSize, static_cast<char>(kShade));

// Record n (from 1) of the source, exactly 32 bytes; blank past the end.
std::string SourceRecord(std::string_view sourceRecords, int n) {
  std::string partial;
  return std::string(RecordIn(sourceRecords, n, partial));
}

// The record of disk `disk` that an old block has right after its header
// when it was written before blocks had comment records.
bool IsFileRecordOf(std::string_view record, int disk) {
  return HasExtensionPeriod(record) && ValueOfText(kDiskNumberField.In(record)) == disk;
}

// A record whose disk number and name fields are blank holds no file.
bool HoldsNoFile(std::string_view record) { return AllBlanks(record.substr(0, kNameField.end())); }

}  // namespace

std::vector<std::string> TransferredBlock(std::string_view sourceRecords, int disk, int first, int last) {
  std::vector<std::string> block;
  block.push_back(SourceRecord(sourceRecords, first));  // the disk header record
  if (last == first) return block;                      // a header alone: a disk without files and comments
  const bool hasComments = !IsFileRecordOf(SourceRecord(sourceRecords, first + 1), disk);
  // The pair goes in before the loop appends anything, so it sits right after the header, and the
  // loop then treats the second source record as a file record.
  if (!hasComments) block.insert(block.end(), kCommentRecords, kEmptyCommentRecord);
  for (int n = first + 1; n <= last; ++n) {
    std::string record = SourceRecord(sourceRecords, n);
    const bool comment = hasComments && n <= first + kCommentRecords;
    // Comment records are kept even when blank, because they are known by place; dropping one
    // would shift the file records into its position.
    if (comment || !HoldsNoFile(record)) block.push_back(std::move(record));
  }
  return block;
}

PackedBlocks PackBlocks(std::string_view sourceRecords, const DiskPointerTable& source, int highestDisk) {
  PackedBlocks packed;
  int next = 1;
  for (int disk = 1; disk <= highestDisk; ++disk) {
    const int first = source.firstRecord(disk), last = source.lastRecord(disk);
    if (first == 0 || last == 0) continue;
    std::vector<std::string> block = TransferredBlock(sourceRecords, disk, first, last);
    std::size_t at = static_cast<std::size_t>(next - 1);
    // A first block of 5 records has `at` 0, so the list grows to 7 records, the pointers become 1
    // to 5 and `next` becomes 7, the second of the two blanks.
    packed.records.resize(at + block.size() + 2, kBlankRecord);
    packed.pointers.Set(disk, next, next + static_cast<int>(block.size()) - 1);
    for (std::string& record : block) packed.records[at++] = std::move(record);
    next += static_cast<int>(block.size()) + 1;
  }
  packed.nextRecord = next;
  return packed;
}

DiskPointerTable ReadPointerFile(FileSystem& files, const std::string& drivePrefix) {
  DiskPointerTable table;
  ParsePointers(files.ReadWhole(drivePrefix + "DSKPRT.DAT"), table);
  return table;
}

std::string ReadRecordFile(FileSystem& files, const std::string& drivePrefix) {
  return files.ReadWhole(drivePrefix + "RFILE.DAT");
}

UpdateJournal RewriteUpdate(std::string_view present, std::string_view target, const DiskPointerTable& pointers,
                            const SettingsRecord& settings) {
  UpdateJournal update;
  for (std::size_t offset = 0; offset < target.size(); offset += kRecordSize) {
    std::string_view wanted = target.substr(offset, kRecordSize);
    // The length test comes first, so a record past the end of `present`, or cut short there,
    // counts as different and is never compared.
    if (offset + kRecordSize <= present.size() && present.substr(offset, kRecordSize) == wanted) continue;
    update.records.push_back({static_cast<int>(offset / kRecordSize) + 1, std::string(wanted)});
  }
  update.files.push_back({"DSKPRT.DAT", FormatPointers(pointers, settings.lastDiskNumber)});
  update.files.push_back({"FIUSE.DAT", FormatSettings(settings, SettingsWriter::Catalogue)});
  return update;
}

std::uint64_t RewriteRoomNeeded(const UpdateJournal& update, std::uint64_t presentBytes, std::uint64_t targetBytes) {
  std::uint64_t needed = Allocated(EncodeJournal(update).size());
  // The sizes are unsigned, so a smaller target must skip the subtraction or it would wrap to a
  // huge figure.
  if (Allocated(targetBytes) > Allocated(presentBytes)) needed += Allocated(targetBytes) - Allocated(presentBytes);
  for (const JournalFileWrite& file : update.files) needed += Allocated(file.bytes.size());
  return needed;
}

void WriteRewriteJournal(FileSystem& files, const std::string& drivePrefix, const UpdateJournal& update,
                         const NamedStep& step) {
  step("writing " + JournalName(drivePrefix), [&] { JournalWriter(files, drivePrefix).WriteJournal(update); });
}

void CarryOutRewrite(FileSystem& files, const std::string& drivePrefix, const UpdateJournal& update,
                     const NamedStep& step) {
  const std::string recordName = drivePrefix + "RFILE.DAT";
  if (!update.records.empty()) {
    std::unique_ptr<RandomFile> records;
    step("opening " + recordName, [&] { records = files.OpenRandom(recordName); });
    std::string run;
    for (std::size_t i = 0; i < update.records.size();) {
      const int first = update.records[i].record;
      run.clear();
      std::size_t j = i;
      // A run ends at a gap in the numbers or at the chunk limit: records 5, 6, 7 and 9 become two
      // writes, at byte offsets 128 and 256.
      while (j < update.records.size() && update.records[j].record == first + static_cast<int>(j - i) &&
             j - i < kWriteChunkRecords)
        run += update.records[j++].bytes;
      const std::uint64_t offset = static_cast<std::uint64_t>(first - 1) * kRecordSize;
      step("writing " + recordName, [&] { records->WriteAt(offset, run); });
      i = j;
    }
    // The close is a named step of its own, so its failure reaches the caller while the journal
    // still exists.
    step("closing " + recordName, [&] { records->Close(); });
  }
  for (const JournalFileWrite& file : update.files) {
    const std::string name = drivePrefix + file.name;
    step("writing " + name, [&] { files.ReplaceWhole(name, file.bytes); });
  }
  // Removed last: until then, the journal can redo each of the writes above.
  step("removing " + JournalName(drivePrefix), [&] { JournalWriter(files, drivePrefix).RemoveJournal(); });
}

}  // namespace korv
