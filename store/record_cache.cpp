// The record file's bytes in memory and the columns of their name and
// extension fields, changed only together.
#include "store/record_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "store/catalogue_layout.h"
#include "store/update_journal.h"

namespace korv {

namespace {

std::size_t WholeRecords(std::string_view file) { return file.size() / kRecordSize; }

}  // namespace

std::uint64_t RecordColumns::NameOf(const char* record) {
  std::uint64_t name;
  std::memcpy(&name, record + kNameField.at, sizeof name);
  return name;
}

std::uint32_t RecordColumns::ExtensionOf(const char* record) {
  if (NameOf(record) == kBlankName) return kEndsDisk;
  std::uint32_t extension;
  std::memcpy(&extension, record + kPeriodAndExtensionField.at, sizeof extension);
  return extension;
}

void RecordColumns::MakeRoom(std::size_t records) {
  if (names_.size() < records) names_.resize(records);
  if (extensions_.size() < records) extensions_.resize(records);
}

void RecordColumns::Make(std::string_view file) {
  made_ = false;
  count_ = 0;
  Take(file, 0, WholeRecords(file));
  made_ = true;
}

void RecordColumns::Drop() {
  count_ = 0;
  made_ = false;  // the memory is kept for the next making
}

void RecordColumns::Follow(std::string_view file, std::size_t first, std::size_t count) {
  if (!made_) return;
  made_ = false;  // until they are whole again: should memory run out, they are made anew
  const std::size_t now = WholeRecords(file);
  if (now < count_) count_ = now;  // cut
  else Take(file, count_, now);    // grown: the records reached, and a piece at the end made whole
  if (first < now) Take(file, first, std::min(now, first + count));
  made_ = true;
}

// Entries `from` to `to` - 1 taken from the file; the columns end at `to`
// when that is past their end.
void RecordColumns::Take(std::string_view file, std::size_t from, std::size_t to) {
  if (from >= to) return;
  MakeRoom(to);
  const char* record = file.data() + from * kRecordSize;
  for (std::size_t k = from; k < to; ++k, record += kRecordSize) {
    names_[k] = NameOf(record);
    extensions_[k] = ExtensionOf(record);
  }
  count_ = std::max(count_, to);
}

void RecordCache::Assign(std::string bytes) {
  bytes_ = std::move(bytes);
  columns_.Drop();
}

void RecordCache::Clear() {
  bytes_.clear();
  columns_.Drop();
}

void RecordCache::WriteAt(std::size_t at, std::string_view run) {
  const std::size_t wholeEnd = WholeRecords(bytes_) * kRecordSize;
  if (at > wholeEnd) {  // reached through blank records, a piece at the end blanked
    bytes_.resize(wholeEnd);
    bytes_.resize(at, ' ');
  }
  if (bytes_.size() < at + run.size()) bytes_.resize(at + run.size(), ' ');
  bytes_.replace(at, run.size(), run);
  columns_.Follow(bytes_, at / kRecordSize, run.size() / kRecordSize);
}

void RecordCache::Apply(const UpdateJournal& journal) {
  ApplyRecordChanges(journal, bytes_);
  for (const JournalRecordWrite& write : journal.records)
    columns_.Follow(bytes_, static_cast<std::size_t>(write.record - 1), write.bytes.size() / kRecordSize);
  for (const JournalBlankRun& run : journal.blanks)
    columns_.Follow(bytes_, static_cast<std::size_t>(run.first - 1), static_cast<std::size_t>(run.count));
  columns_.Follow(bytes_, 0, 0);  // a cut, or growth, with no record written
}

RecordsInMemory RecordCache::ForScan() {
  if (!columns_.made()) columns_.Make(bytes_);
  return {bytes_, &columns_};
}

}  // namespace korv
