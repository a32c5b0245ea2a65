// Compressing the record file: the compaction moves
// every record that is not blank up over the blank ones, in chunks of 120
// records read and 119 examined, blanks the freed tail, and the pointer
// table is then rebuilt from the disk numbers stored in the records. The new
// file is built whole in memory and replaces the old one in one update with
// the settings and pointer files (the records that change written through
// the journal), so a crash leaves either catalogue whole.
#include "index/compress.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "index/catalogue_update.h"

namespace korv {

namespace {

constexpr int kChunkRead = kBufferEntries;          // records read per chunk
constexpr int kChunkExamined = kBufferEntries - 1;  // of them examined
constexpr std::size_t kRecord = kRecordSize;

bool IsBlankRecord(std::string_view record) {
  return record.size() == kRecord && BlankRecordBytes(record.data());
}

// Record n (from 1) of the file; past the end (or a partial last record) it
// reads as a blank record.
std::string_view RecordAt(std::string_view file, int n) {
  std::size_t offset = static_cast<std::size_t>(n - 1) * kRecord;
  if (n < 1 || offset + kRecord > file.size()) return kBlankRecord;
  return file.substr(offset, kRecord);
}

inline void PutRecord(std::string& file, int n, std::string_view record) {
  std::size_t offset = static_cast<std::size_t>(n - 1) * kRecord;
  if (file.size() < offset + kRecord) [[unlikely]] file.resize(offset + kRecord, ' ');
  std::memcpy(file.data() + offset, record.data(), kRecord);
}

// A disk's block as the pointer table in force places it.
struct KnownBlock {
  int header = 0;
  int end = 0;       // its last record, cut at the next known header
  int comments = 0;  // 0, 1 or 2
  int disk = 0;
};

// The blocks the pointer table describes, in record order. A pointer whose
// header record does not carry the disk's number (a block blanked by a
// delete that never reached the pointer file) describes nothing, nor does a
// reversed range (its "header" is a record inside the block, and the block
// itself would be dropped as a stale copy): the records are followed instead.
std::vector<KnownBlock> KnownBlocks(std::string_view file, const DiskPointerTable& pointers) {
  std::vector<KnownBlock> blocks;
  for (int d = 1; d <= kHighestDiskNumber; ++d) {
    int first = pointers.firstRecord(d);
    int last = pointers.lastRecord(d);
    if (first < 1 || last == 0 || last < first) continue;
    std::string_view header = RecordAt(file, first);
    if (IsBlankRecord(header) || RecordDiskNumber(header) != d) continue;
    blocks.push_back({first, std::max(first, last), 0, d});
  }
  std::sort(blocks.begin(), blocks.end(), [](const KnownBlock& a, const KnownBlock& b) { return a.header < b.header; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i + 1 < blocks.size()) blocks[i].end = std::min(blocks[i].end, blocks[i + 1].header - 1);
    blocks[i].comments = std::min(2, blocks[i].end - blocks[i].header);
  }
  return blocks;
}

// What one examined record is, and whether it is kept.
enum class Role { Header, Comment, Other };

class RecordSorter {
 public:
  RecordSorter(std::string_view file, const DiskPointerTable& pointers) : known_(KnownBlocks(file, pointers)) {
    for (const KnownBlock& block : known_) indexed_[static_cast<std::size_t>(block.disk)] = true;
  }

  // The end of the run of records from p on (before `limit`) that Keep
  // would keep as plain file records of the known block it is in, without
  // a change of its state: p itself when there is none.
  int PlainRunEnd(int p, int limit, std::string_view file) const {
    if (!inBlock_ || commentsLeft_ > 0 || (next_ < known_.size() && known_[next_].header == p)) return p;
    const int end = std::min(limit, blockEnd_ + 1);
    const int fileRecords = static_cast<int>(file.size() / kRecord);
    int q = p;
    while (q < end && q <= fileRecords && !BlankRecordBytes(file.data() + static_cast<std::size_t>(q - 1) * kRecord)) ++q;
    return q;
  }

  // Record p, examined in record order. Returns false when it is dropped.
  bool Keep(int p, std::string_view record, Role& role) {
    role = Role::Other;
    if (next_ < known_.size() && known_[next_].header == p) {
      const KnownBlock& block = known_[next_++];
      inBlock_ = true;
      blockEnd_ = block.end;
      commentsLeft_ = block.comments;
      disk_ = block.disk;
      dropping_ = false;
      role = Role::Header;
      return true;
    }
    if (inBlock_ && p <= blockEnd_) {
      if (commentsLeft_ > 0) {
        --commentsLeft_;
        role = Role::Comment;
        return true;
      }
      return !IsBlankRecord(record);
    }
    // Outside the known blocks. Records that go on with the disk of the block
    // just left stay with it.
    inBlock_ = false;
    if (IsBlankRecord(record)) {
      disk_ = 0;
      commentsLeft_ = 0;
      dropping_ = false;
      return false;
    }
    if (commentsLeft_ > 0) {
      --commentsLeft_;
      role = Role::Comment;
      return !dropping_;
    }
    int n = RecordDiskNumber(record);
    if (n >= 1 && n <= kHighestDiskNumber && n != disk_) {
      // A block the pointer table does not describe.
      disk_ = n;
      commentsLeft_ = 2;
      dropping_ = indexed_[static_cast<std::size_t>(n)];
      role = Role::Header;
      return !dropping_;
    }
    return !(dropping_ && n == disk_);
  }

 private:
  std::vector<KnownBlock> known_;
  std::vector<bool> indexed_ = std::vector<bool>(kHighestDiskNumber + 1, false);
  std::size_t next_ = 0;
  bool inBlock_ = false;
  int blockEnd_ = 0;
  int commentsLeft_ = 0;
  int disk_ = 0;
  bool dropping_ = false;
};

}  // namespace

int RecordDiskNumber(std::string_view record) {
  if (record.size() >= kDiskNumberField.length) {
    // The forms a disk number is written in ("  5", " 42", "123") at once.
    const char a = record[0], b = record[1], c = record[2];
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (digit(c) && (a == ' ' || digit(a)) && (b == ' ' || digit(b)) && !(digit(a) && b == ' ')) {
      return (a == ' ' ? 0 : (a - '0') * 100) + (b == ' ' ? 0 : (b - '0') * 10) + (c - '0');
    }
  }
  return FieldDiskNumber(kDiskNumberField.In(record));
}

int FieldDiskNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] == ' ') continue;  // blanks between digits are skipped, as in a typed number
    if (field[i] < '0' || field[i] > '9') break;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

namespace {

// The compaction; with `runs`, a run of plain file records is moved at
// once rather than record by record.
CompactedFile Compact(std::string_view file, int usedRecords, const DiskPointerTable& pointers, bool runs) {
  CompactedFile out;
  out.bytes.assign(file);
  RecordSorter sorter(file, pointers);
  // Every chunk reads records s..s+119 before anything is written to them,
  // and writes go only to records before s + 119, so reading the old bytes
  // sees exactly what the chunk would read from the file being compacted.
  int s = 1;
  int t = 1;
  int lastKeptSource = 0;
  do {
    for (int p = s; p < s + kChunkExamined; ++p) {
      // A run of plain file records is kept as it is, moved at once.
      if (int end = runs ? sorter.PlainRunEnd(p, s + kChunkExamined, file) : p; end > p) {
        if (p != t)
          std::memmove(out.bytes.data() + static_cast<std::size_t>(t - 1) * kRecord,
                       file.data() + static_cast<std::size_t>(p - 1) * kRecord, static_cast<std::size_t>(end - p) * kRecord);
        t += end - p;
        lastKeptSource = end - 1;
        p = end - 1;
        continue;
      }
      std::string_view record = RecordAt(file, p);
      Role role;
      if (!sorter.Keep(p, record, role)) continue;
      if (role == Role::Header) out.blocks.push_back({t, 0});
      else if (role == Role::Comment && !out.blocks.empty()) ++out.blocks.back().comments;
      if (p != t) PutRecord(out.bytes, t, record);
      lastKeptSource = p;
      ++t;
    }
    s += kChunkExamined;  // the 120th record read is examined in the next chunk
  } while (s <= usedRecords);
  static_assert(kChunkRead == kChunkExamined + 1);

  // The blank record after the kept ones, then the freed tail: up to the old
  // end of the used part, and further where a kept record was taken from
  // beyond it, so that no record is left behind twice. Records past the end
  // of the file are blank already and are not written.
  PutRecord(out.bytes, t, kBlankRecord);
  int fileRecords = static_cast<int>(file.size() / kRecord);
  int tailEnd = std::min(std::max(usedRecords, lastKeptSource), fileRecords);
  if (tailEnd > t)
    std::fill_n(out.bytes.begin() + static_cast<std::ptrdiff_t>(t) * kRecord,
                static_cast<std::size_t>(tailEnd - t) * kRecord, ' ');
  out.usedRecords = t;
  return out;
}

}  // namespace

CompactedFile CompactRecordFile(std::string_view file, int usedRecords, const DiskPointerTable& pointers) {
  return Compact(file, usedRecords, pointers, true);
}

CompactedFile CompactRecordFileRecordByRecord(std::string_view file, int usedRecords,
                                              const DiskPointerTable& pointers) {
  return Compact(file, usedRecords, pointers, false);
}

void RebuildDiskPointers(std::string_view file, int usedRecords, const std::vector<BlockStart>& blocks,
                         int lastDiskNumber, DiskPointerTable& pointers) {
  int clearTo = std::min(lastDiskNumber, kMaxDiskNumber);
  for (int d = 1; d <= clearTo; ++d) pointers.Set(d, 0, 0);
  auto count = [&pointers](int r, int disk) {
    if (disk < 1 || disk > kHighestDiskNumber) return;
    int first = pointers.firstRecord(disk);
    pointers.Set(disk, first == 0 ? r : first, r);
  };
  std::size_t next = 0;
  int disk = 0;
  int commentsLeft = 0;
  for (int r = 1; r <= usedRecords; ++r) {
    std::string_view record = RecordAt(file, r);
    if (next < blocks.size() && blocks[next].header == r) {
      disk = RecordDiskNumber(record);
      commentsLeft = blocks[next++].comments;
      count(r, disk);
    } else if (commentsLeft > 0) {
      --commentsLeft;
      count(r, disk);
    } else {
      count(r, RecordDiskNumber(record));
    }
  }
}

void CompressCatalogue(CatalogueFiles& files, const std::function<void()>& beforeRebuild) {
  // The whole records of the file, read in place when no update is pending.
  const int records = files.RecordCount();
  const std::size_t whole = static_cast<std::size_t>(records) * kRecord;
  std::string copied;
  std::string_view file;
  if (std::optional<std::string_view> bytes = files.RecordBytes(); bytes && bytes->size() >= whole) {
    file = bytes->substr(0, whole);
  } else {
    copied.reserve(whole);
    for (int r = 1; r <= records; ++r) copied += files.RecordView(r);
    file = copied;
  }
  CompactedFile compacted = CompactRecordFile(file, files.settings.usedRecords, files.pointers);

  if (beforeRebuild) beforeRebuild();
  // The new record file, the settings and the pointers land together or not
  // at all; abandoned before the commit, the catalogue stays as it was, in
  // memory as on disk.
  CatalogueUpdate update(files);
  RebuildDiskPointers(compacted.bytes, compacted.usedRecords, compacted.blocks, files.settings.lastDiskNumber,
                      files.pointers);
  files.settings.usedRecords = compacted.usedRecords;
  files.ReplaceRecordFile(std::move(compacted.bytes));
  files.SaveSettingsAndPointers();
  update.Commit();
}

}  // namespace korv
