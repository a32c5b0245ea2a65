// Compressing the record file on the way out (ALT F10): the compaction moves
// every record that is not blank up over the blank ones, in chunks of 120
// records read and 119 examined, blanks the freed tail, and the pointer
// table is then rebuilt from the disk numbers stored in the records.
#include "catalog/compress.h"

#include <algorithm>
#include <array>

#include "catalog/catalogue.h"

namespace korv {

namespace {

constexpr int kChunkRead = kBufferEntries;           // records read per chunk
constexpr int kChunkExamined = kBufferEntries - 1;   // of them examined
constexpr int kLastRecordedDisk = 999;               // DiskNumberText holds three digits

bool IsBlankRecord(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char ch) { return ch == ' '; });
}

// The disk headers of the pointer table in force before the compaction, in
// record order, so that the compaction can tell where each block lies and
// which of its records are the comment records.
struct OldHeader {
  int first;
  int last;
  int disk;
};

std::vector<OldHeader> OldHeaders(const DiskPointerTable& pointers) {
  std::vector<OldHeader> headers;
  for (int d = 1; d <= kLastRecordedDisk; ++d) {
    int first = pointers.firstRecord(d);
    int last = pointers.lastRecord(d);
    if (first >= 1 && last != 0) headers.push_back({first, last, d});
  }
  std::stable_sort(headers.begin(), headers.end(),
                   [](const OldHeader& a, const OldHeader& b) { return a.first < b.first; });
  return headers;
}

// Follows the old blocks through the compaction, one examined record at a
// time in record order, and notes where each block lands.
class BlockTracker {
 public:
  explicit BlockTracker(const DiskPointerTable& pointers) : headers_(OldHeaders(pointers)) {
    known_.reserve(headers_.size());
  }

  // Record p of the old file, about to be kept at `destination` (if kept).
  // A header is taken as such only when the record carries that disk's
  // number; a pointer to a blank or foreign record is ignored.
  void Examine(int p, const std::string& record, bool blank) {
    while (next_ < headers_.size() && headers_[next_].first < p) ++next_;
    header_ = false;
    for (; next_ < headers_.size() && headers_[next_].first == p; ++next_) {
      if (!header_ && !blank && RecordDiskNumber(record) == headers_[next_].disk) {
        header_ = true;
        oldFirst_ = p;
        oldLast_ = headers_[next_].last;
      }
    }
    if (header_) open_ = true;
    else if (open_ && p > oldLast_) open_ = false;
  }

  // The first or second comment record of a block known from the pointers.
  // It is kept even when blank (a comment typed with 32 leading blanks), so
  // that the block keeps its shape: header, two comment records, files.
  bool IsComment(int p) const { return open_ && !header_ && (p - oldFirst_ == 1 || p - oldFirst_ == 2); }

  void Kept(int p, int destination) {
    if (header_) known_.push_back({destination, 0, destination});
    else if (!open_) return;
    known_.back().last = destination;
    if (IsComment(p)) known_.back().comments = p - oldFirst_;
  }

  std::vector<KnownBlock> TakeKnown() { return std::move(known_); }

 private:
  std::vector<OldHeader> headers_;
  std::size_t next_ = 0;
  bool header_ = false;  // the record examined last is a known header
  bool open_ = false;    // it lies inside a known block
  int oldFirst_ = 0;
  int oldLast_ = 0;
  std::vector<KnownBlock> known_;
};

// The compaction. Every kept record is written once, to a position before or
// at the one it was read from; a record that stays where it is is not
// rewritten. The moved records are made durable before the tail that held
// their old copies is blanked. Returns where the known blocks now lie.
std::vector<KnownBlock> CompactRecords(Catalogue& c) {
  CatalogFiles& files = c.files;
  const int used = files.settings.usedRecords;
  BlockTracker tracker(files.pointers);
  std::array<std::string, kChunkRead> chunk;
  std::array<int, kBufferEntries + 1> source{};  // where each kept entry was read
  RecordBuffer& kept = c.buffer;
  int s = 1;
  int t = 1;
  do {
    kept.Clear();
    for (int i = 0; i < kChunkRead; ++i) chunk[static_cast<std::size_t>(i)] = files.ReadRecord(s + i);
    int k = 0;
    for (int i = 0; i < kChunkExamined; ++i) {
      int p = s + i;
      std::string& record = chunk[static_cast<std::size_t>(i)];
      bool blank = IsBlankRecord(record);
      tracker.Examine(p, record, blank);
      if (blank && !tracker.IsComment(p)) continue;
      ++k;
      tracker.Kept(p, t + k - 1);
      kept[k] = std::move(record);
      source[static_cast<std::size_t>(k)] = p;
    }
    s += kChunkExamined;  // the 120th record is read again as the next chunk's first
    for (int j = 1; j <= k; ++j) {
      int destination = t + j - 1;
      if (source[static_cast<std::size_t>(j)] != destination) files.WriteRecordText(destination, kept[j]);
    }
    t += k;
  } while (s <= used);
  files.SyncRecords();

  // The blank record after the kept ones, then the freed tail up to the old
  // end of the used part (records past the end of the file are blank
  // already and are not written, so a damaged count cannot grow the file).
  files.BlankRecordRange(t, t);
  files.BlankRecordRange(t + 1, std::min(used, files.RecordCount()));
  files.settings.usedRecords = t;
  files.SyncRecords();
  return tracker.TakeKnown();
}

void ShowCompressScreen(Console& con, const char* text) {
  con.ClearScreen();
  con.Locate(20, 15, 0);
  con.PrintText(text, true);
}

}  // namespace

int RecordDiskNumber(std::string_view record) {
  std::string_view field = record.substr(0, std::min<std::size_t>(3, record.size()));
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

PointerRebuilder::PointerRebuilder(DiskPointerTable& pointers, int lastDiskNumber, std::vector<KnownBlock> known)
    : pointers_(pointers), known_(std::move(known)) {
  int last = std::min(lastDiskNumber, kMaxDiskNumber);
  for (int d = 1; d <= last; ++d) pointers_.Set(d, 0, 0);
}

void PointerRebuilder::Count(int recordNumber, int disk) {
  if (disk < 1 || disk > kLastRecordedDisk) return;
  int first = pointers_.firstRecord(disk);
  pointers_.Set(disk, first == 0 ? recordNumber : first, recordNumber);
}

void PointerRebuilder::Take(int r, std::string_view record) {
  if (knownEnd_ != 0 && r > knownEnd_) {
    knownEnd_ = 0;
    commentsLeft_ = 0;
    currentDisk_ = 0;
  }
  while (next_ < known_.size() && known_[next_].header < r) ++next_;
  if (next_ < known_.size() && known_[next_].header == r) {
    const KnownBlock& block = known_[next_++];
    knownEnd_ = std::max(block.last, r);
    commentsLeft_ = block.comments;
    currentDisk_ = RecordDiskNumber(record);
    Count(r, currentDisk_);
    return;
  }
  if (knownEnd_ == 0) {
    // Outside the known blocks: a blank record ends a block, and a record of
    // another disk's number starts one.
    if (IsBlankRecord(record)) {
      currentDisk_ = 0;
      commentsLeft_ = 0;
      return;
    }
    if (commentsLeft_ == 0) {
      int n = RecordDiskNumber(record);
      if (n >= 1 && n <= kLastRecordedDisk && n != currentDisk_) {
        currentDisk_ = n;
        commentsLeft_ = 2;
      }
      Count(r, n);
      return;
    }
  }
  if (commentsLeft_ > 0) {
    // A comment record belongs to the disk of the header before it, whatever
    // its first three characters spell.
    --commentsLeft_;
    Count(r, currentDisk_);
    return;
  }
  Count(r, RecordDiskNumber(record));
}

void RebuildDiskPointers(CatalogFiles& files, std::vector<KnownBlock> known) {
  PointerRebuilder rebuild(files.pointers, files.settings.lastDiskNumber, std::move(known));
  for (int r = 1; r <= files.settings.usedRecords; ++r) rebuild.Take(r, files.ReadRecord(r));
}

void CompressRecordFile(Catalogue& c) {
  ShowCompressScreen(c.console, "COMPRESSING DATA FILE");
  std::vector<KnownBlock> known = CompactRecords(c);
  ShowCompressScreen(c.console, "REBUILDING DATA POINTERS");
  RebuildDiskPointers(c.files, std::move(known));
}

}  // namespace korv
