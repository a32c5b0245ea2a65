// The search rules: entry preparation, the matching rules of the six kinds,
// the result lines, and the scan of every disk's block in disk-number order.
#include "index/search_rules.h"

#include <algorithm>
#include <cstring>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"
#include "index/catalogue_snapshot.h"
#include "index/record_filter.h"

namespace korv {

namespace {

// A character of a keyword or of the text it is looked for in, as the two
// are compared: upper-cased, and 255 taken as the blank it stands for (the
// review stores every blank of an edited comment as 255, so a comment is
// found by the words as the user typed them).
inline char KeywordChar(char ch) {
  return static_cast<unsigned char>(ch) == kHardBlank ? ' ' : UpperCaseLetter(ch);
}

// Copies `text` as KeywordChar compares it to `out`, which has room for it;
// returns the end.
char* UpperInto(std::string_view text, char* out) {
  for (char ch : text) *out++ = KeywordChar(ch);
  return out;
}

// Where a scan reads its records: from the record file's bytes when it has
// them (fetched at the first read and again after a hit), else one by one.
class RecordReader {
 public:
  RecordReader(const std::function<std::string_view(int)>& recordAt,
               const std::function<std::optional<RecordsInMemory>()>* recordBytes)
      : recordAt_(recordAt), recordBytes_(recordBytes) {}

  std::string_view At(int n) {
    Fetch();
    if (!have_) return recordAt_(n);
    return RecordIn(Bytes(), n, partial_);
  }
  // After a hit: its handler may have run steps that change the bytes.
  void Refetch() { fetched_ = false; }
  // The same, asked at once: whether the records now come from elsewhere
  // (else the runs given before still hold).
  bool Refresh() {
    const bool had = have_;
    const char* data = data_;
    const std::size_t size = size_;
    Refetch();
    Fetch();
    return have_ != had || data_ != data || size_ != size;
  }
  // The number of whole records in memory.
  std::size_t WholeRecords() const { return size_ / kRecordSize; }
  // The columns in step with the bytes in memory, or nullptr.
  const RecordColumns* Columns() {
    Fetch();
    return have_ ? columns_ : nullptr;
  }
  // Whether the records are read from the record file's bytes, and those.
  bool InMemory() {
    Fetch();
    return have_;
  }
  std::string_view Bytes() const { return {data_, size_}; }
  // The end of the bytes in memory (after Run gave some).
  const char* End() const { return data_ + size_; }
  // The whole records from `first` on, at most `count`, as one run of bytes
  // in memory; empty when the records are read one by one.
  std::string_view Run(int first, int count) {
    if (first < 1 || count < 1) return {};
    Fetch();
    if (!have_) return {};
    const std::size_t offset = static_cast<std::size_t>(first - 1) * kRecordSize;
    if (offset >= size_) return {};
    const std::size_t whole = (size_ - offset) / kRecordSize;
    return {data_ + offset, std::min(whole, static_cast<std::size_t>(count)) * kRecordSize};
  }

 private:
  void Fetch() {
    if (fetched_) return;
    fetched_ = true;
    have_ = false;
    if (!recordBytes_ || !*recordBytes_) return;
    // Taken apart field by field: the answer was just written in pieces,
    // and reading it whole would wait for them to land.
    const std::optional<RecordsInMemory> records = (*recordBytes_)();
    if (!records.has_value()) return;
    data_ = records->bytes.data();
    size_ = records->bytes.size();
    columns_ = records->columns;
    have_ = true;
  }
  const std::function<std::string_view(int)>& recordAt_;
  const std::function<std::optional<RecordsInMemory>()>* recordBytes_;
  const char* data_ = nullptr;
  const RecordColumns* columns_ = nullptr;
  std::size_t size_ = 0;
  bool have_ = false;
  bool fetched_ = false;
  std::string partial_;
};

// The three file rules, each on a file record.
inline bool NameMatches(const SearchText& search, std::string_view record) {
  const std::string& s = search.text;
  constexpr std::size_t n = kNameField.length;
  if (record.size() >= kNameField.end()) {  // the whole name field: compared in place
    const char* name = record.data() + kNameField.at;
    if (!search.wildcard) return s.size() == n && std::memcmp(name, s.data(), n) == 0;
    if (s.size() > n) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (UpperCaseLetter(name[i]) != s[i]) return false;
    return true;
  }
  std::string_view name = kNameField.In(record);
  if (!search.wildcard) {
    if (name.size() != s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (name[i] != s[i]) return false;
    return true;
  }
  if (name.size() < s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (UpperCaseLetter(name[i]) != s[i]) return false;
  return true;
}

inline bool ExtensionMatches(const SearchText& search, std::string_view record) {
  constexpr std::size_t n = kExtensionField.length;
  if (record.size() >= kExtensionField.end())
    return search.text.size() == n && std::memcmp(record.data() + kExtensionField.at, search.text.data(), n) == 0;
  std::string_view extension = kExtensionField.In(record);
  const std::string& s = search.text;
  if (extension.size() != s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (extension[i] != s[i]) return false;
  return true;
}

// Whether a record of a whole run has a blank name field (the end of a
// disk's scan), eight bytes compared at once.
inline bool EndsScanInRun(const char* record) {
  return std::memcmp(record + kNameField.at, kBlankNameField.data(), kNameField.length) == 0;
}

// EndsDiskScan, with the name field of a whole record compared in place.
inline bool EndsScan(std::string_view record) {
  if (record.size() >= kNameField.end()) return EndsScanInRun(record.data());
  return EndsDiskScan(record);
}

// The records a scan of disk d looks at: its pointer range, at most a
// buffer's worth. False when the disk is not in the index.
bool ScanRange(const DiskPointerTable& pointers, int d, int& first, int& last) {
  first = pointers.firstRecord(d);
  last = pointers.lastRecord(d);
  if (first == 0 || last == 0) return false;
  if (first < 1) return false;  // a damaged pointer: no such record
  last = std::min(last, first + kBufferEntries - 1);
  return true;
}

// Whether the scan goes on after a hit's answer; the bytes are asked for
// again when the handler ran other steps.
bool Answered(HitAnswer answer, RecordReader& reader) {
  if (answer == HitAnswer::GoOnAfterSteps) reader.Refetch();
  return answer != HitAnswer::Stop;
}

// F1: the disk is examined once its third record has been read; a blank
// name field among the three ends its scan first. In memory the three
// records are looked at in place; read one by one they are copied into
// `copy` (the reader's view lasts only until its next call; one set of
// copies serves the whole scan). Returns what onHit returned, true when
// there was no hit.
bool ScanVolume(int d, int first, int last, const SearchText& search, RecordReader& reader,
                const std::function<HitAnswer(const SearchHit&)>& onHit,
                std::array<std::string, kBlockHeadRecords>& copy) {
  std::string_view run = reader.Run(first, kBlockHeadRecords);
  if (run.size() == kBlockHeadRecords * kRecordSize && last - first >= kBlockHeadRecords - 1) {
    const char* block = run.data();
    if (EndsScanInRun(block) || EndsScanInRun(block + kRecordSize) || EndsScanInRun(block + 2 * kRecordSize))
      return true;
    const std::string_view header = run.substr(0, kRecordSize), comment1 = run.substr(kRecordSize, kRecordSize),
                           comment2 = run.substr(2 * kRecordSize);
    if (!MatchesDisk(search, header, comment1, comment2)) return true;
    return Answered(onHit(SearchHit{d, first, header, comment1, comment2}), reader);
  }
  for (int k = 0, r = first; r <= last && k < kBlockHeadRecords; ++k, ++r) {
    copy[static_cast<std::size_t>(k)].assign(reader.At(r));
    if (EndsDiskScan(copy[static_cast<std::size_t>(k)])) return true;
  }
  if (last - first < kBlockHeadRecords - 1 || !MatchesDisk(search, copy[0], copy[1], copy[2])) return true;
  return Answered(onHit(SearchHit{d, first, copy[0], copy[1], copy[2]}), reader);
}

// Out of line, one for each rule: the loop keeps its values in registers.
template <class Rule>
[[gnu::noinline]] bool ScanFilesWith(int d, int first, int last, RecordReader& reader, const RecordFilter& filter,
                                     const std::function<HitAnswer(const SearchHit&)>& onHit, Rule rule) {
  // The records in memory are looked at in place, the filter passing over
  // those that cannot match; the rest are read one by one.
  std::string_view run = reader.Run(first, last - first + 1);
  int runFirst = first;
  SearchHit hit{d, 0, {}, {}, {}};
  for (int r = first; r <= last;) {
    std::size_t at = static_cast<std::size_t>(r - runFirst) * kRecordSize;
    if (at < run.size()) {
      const std::size_t left = (run.size() - at) / kRecordSize;
      const std::size_t skip = filter.NextFileCandidate(run.data() + at, left, reader.End());
      // None of the records passed over is listed; one with a blank name
      // among them still ends the disk's scan before the next that may be.
      if (skip == left && r + static_cast<int>(left) > last) return true;
      if (skip > 0) {
        for (std::size_t k = 0; k < skip; ++k)
          if (EndsScanInRun(run.data() + at + k * kRecordSize)) return true;
        r += static_cast<int>(skip);
        at += skip * kRecordSize;
        if (r > last) return true;
      }
    }
    const bool inRun = at < run.size();
    std::string_view record = inRun ? run.substr(at, kRecordSize) : reader.At(r);
    if (EndsScan(record)) return true;
    // A filter that is exact for the kind has decided on a record in memory.
    if (!(inRun && filter.exact()) && (!IsFileRecord(record) || !rule(record))) {
      ++r;
      continue;
    }
    hit.recordNumber = r;
    hit.record = record;
    const HitAnswer answer = onHit(hit);
    if (answer == HitAnswer::Stop) return false;
    ++r;
    if (answer == HitAnswer::GoOnAfterSteps && reader.Refresh()) {
      run = reader.Run(r, last - r + 1);
      runFirst = r;
    }
  }
  return true;
}

// The same with the record file's columns: the filter passes over the
// entries of the records that can neither match nor end the disk's scan;
// the record it stops at is read and decided by the rules. Records past the
// columns' end are read one by one.
template <class Rule>
[[gnu::noinline]] bool ScanFilesByColumn(int d, int first, int last, RecordReader& reader, const RecordFilter& filter,
                                         const std::function<HitAnswer(const SearchHit&)>& onHit, Rule rule) {
  // The columns and bytes the reader gives, held here until a hit's
  // handler has run other steps.
  const RecordColumns* columns = reader.Columns();
  if (!columns) return ScanFilesWith(d, first, last, reader, filter, onHit, rule);
  const char* bytes = reader.Bytes().data();
  auto columnsEnd = [&] {
    return std::min({columns->records(), reader.WholeRecords(), static_cast<std::size_t>(last)});
  };
  std::size_t end = columnsEnd();  // the records before index `end` are in the columns
  SearchHit hit{d, 0, {}, {}, {}};
  for (int r = first; r <= last;) {
    const std::size_t from = static_cast<std::size_t>(r - 1);
    std::string_view record;
    if (from < end) {
      const std::size_t skip = filter.NextColumnStop(*columns, from, end - from);
      r += static_cast<int>(skip);
      if (skip < end - from) {
        record = std::string_view(bytes + static_cast<std::size_t>(r - 1) * kRecordSize, kRecordSize);
      } else {
        if (end == static_cast<std::size_t>(last)) return true;
        record = reader.At(r);  // past the columns' end
      }
    } else {
      record = reader.At(r);
    }
    if (EndsScan(record)) return true;
    if (!IsFileRecord(record) || !rule(record)) {
      ++r;
      continue;
    }
    hit.recordNumber = r;
    hit.record = record;
    const HitAnswer answer = onHit(hit);
    if (answer == HitAnswer::Stop) return false;
    ++r;
    if (answer == HitAnswer::GoOnAfterSteps) {
      reader.Refetch();
      columns = reader.Columns();
      if (!columns) return ScanFilesWith(d, r, last, reader, filter, onHit, rule);
      bytes = reader.Bytes().data();
      end = columnsEnd();
    }
  }
  return true;
}

// F2 to F5 over the columns: the disks from `d` on whose blocks follow one
// another in the record file and hold no record the filter stops at (none
// may match, none ends its disk's scan early) have nothing to show, and are
// passed over together, in passes over their columns of one disk, then 2,
// 4, 8... (so a search that stops on every disk looks at one at a time).
// The first disk not passed over: one with such a record, one whose block
// does not follow, or the one after the last (lastDisk + 1). Disks not in
// the index are passed over, as the scan passes them over.
int PassDisksWithoutStops(int d, int lastDisk, const DiskPointerTable& pointers, RecordReader& reader,
                          const RecordFilter& filter) {
  const RecordColumns* columns = reader.Columns();
  if (!columns) return d;
  const std::size_t limit = std::min(columns->records(), reader.WholeRecords());
  // A block the columns hold whole, as the scan reads it.
  auto inColumns = [&](int n, int& f, int& l) {
    return ScanRange(pointers, n, f, l) && l >= f && static_cast<std::size_t>(l) <= limit;
  };
  int f = 0, l = 0;
  if (!inColumns(d, f, l)) return d;
  int next = d;      // the first disk not passed over
  int expected = f;  // the record the next block must start at
  for (int stretch = 1;; stretch *= 2) {
    const int stretchFirst = expected;
    int n = next, disks = 0;
    bool ends = false;  // the blocks stop following one another
    for (; n <= lastDisk && disks < stretch; ++n) {
      if (!ScanRange(pointers, n, f, l)) continue;
      if (f != expected || !inColumns(n, f, l)) {
        ends = true;
        break;
      }
      expected = l + 1;
      ++disks;
      if (l != pointers.lastRecord(n)) {  // cut to a buffer's worth: the next block cannot follow
        ++n;
        ends = true;
        break;
      }
    }
    if (disks == 0) return next;
    const std::size_t count = static_cast<std::size_t>(expected - stretchFirst);
    const std::size_t stop = filter.NextColumnStop(*columns, static_cast<std::size_t>(stretchFirst - 1), count);
    if (stop < count) {
      const int at = stretchFirst + static_cast<int>(stop);
      for (int k = next; k < n; ++k)
        if (ScanRange(pointers, k, f, l) && at >= f && at <= l) return k;
      return next;
    }
    next = n;
    if (ends || n > lastDisk) return next;
  }
}

// F2 to F5: by the columns where the reader has them and the filter reads
// them, else over the records.
template <class Rule>
bool ScanFiles(int d, int first, int last, RecordReader& reader, const RecordFilter& filter,
               const std::function<HitAnswer(const SearchHit&)>& onHit, Rule rule) {
  if (filter.readsColumns() && reader.Columns()) return ScanFilesByColumn(d, first, last, reader, filter, onHit, rule);
  return ScanFilesWith(d, first, last, reader, filter, onHit, rule);
}

}  // namespace


KeywordFinder::KeywordFinder(std::string_view upper) : key_(upper) {
  for (char& ch : key_) ch = KeywordChar(ch);
  shift_.fill(key_.size());
  for (std::size_t j = 0; j + 1 < key_.size(); ++j) shift_[static_cast<unsigned char>(key_[j])] = key_.size() - 1 - j;
}

bool KeywordFinder::In(std::string_view text) const {
  const std::size_t m = key_.size();
  if (m == 0) return true;
  if (m > text.size()) return false;
  for (std::size_t i = 0; i + m <= text.size();) {
    char last = KeywordChar(text[i + m - 1]);
    if (last == key_[m - 1]) {
      std::size_t j = 0;
      while (j + 1 < m && KeywordChar(text[i + j]) == key_[j]) ++j;
      if (j + 1 == m) return true;
    }
    i += shift_[static_cast<unsigned char>(last)];
  }
  return false;
}

bool IsKeywordKind(SearchKind kind) {
  return kind == SearchKind::VolumeComment || kind == SearchKind::DescriptionKeyword;
}

bool IsNameKind(SearchKind kind) { return kind == SearchKind::FileName || kind == SearchKind::FileNamePrinted; }

int SearchFieldWidth(SearchKind kind) {
  if (IsKeywordKind(kind)) return 17;
  return IsNameKind(kind) ? 8 : 3;
}

bool SearchPrints(SearchKind kind) {
  return kind == SearchKind::FileNamePrinted || kind == SearchKind::ExtensionPrinted;
}

SearchText PrepareSearchText(SearchKind kind, std::string_view entry) {
  SearchText search;
  std::string& s = search.text;
  s.assign(entry);                        // 1. the entry as typed
  bool keyword = IsKeywordKind(kind);
  if (keyword) s += '*';                  // 2. keywords always match anywhere
  search.wildcard = !s.empty() && s.back() == '*';  // 3.
  std::size_t width = static_cast<std::size_t>(SearchFieldWidth(kind));
  if (!keyword && s.size() > width) s.resize(width);  // 4. the asterisk counts
  for (char& ch : s) ch = keyword ? KeywordChar(ch) : UpperCaseLetter(ch);  // 5. (a keyword's 255 a blank)
  if (search.wildcard) {
    s.pop_back();  // 6. the asterisk, or whatever step 4 left last
  } else {
    std::size_t padTo = IsNameKind(kind) ? 8 : 3;  // 7.
    if (s.size() < padTo) s.resize(padTo, ' ');
  }
  return search;
}

bool EndsDiskScan(std::string_view record) { return BlankNameField(record); }

bool IsFileRecord(std::string_view record) { return HasExtensionPeriod(record); }

bool MatchesFileRecord(SearchKind kind, const SearchText& search, std::string_view record) {
  if (!IsFileRecord(record)) return false;
  switch (kind) {
    case SearchKind::FileName:
    case SearchKind::FileNamePrinted:
      return NameMatches(search, record);
    case SearchKind::Extension:
    case SearchKind::ExtensionPrinted:
      return ExtensionMatches(search, record);
    case SearchKind::DescriptionKeyword:
      return KeywordFinder(search.text).In(kDescriptionField.In(record));
    case SearchKind::VolumeComment:
      break;
  }
  return false;
}

bool MatchesDisk(const SearchText& search, std::string_view header, std::string_view comment1,
                 std::string_view comment2) {
  // The volume name and the comment are searched as one text, so a keyword
  // may straddle the end of the name and the start of the comment.
  std::array<char, kVolumeField.length + kCommentLength> text;
  char* end = UpperInto(kVolumeField.In(header), text.data());
  end = UpperInto(comment1.substr(0, kRecordSize), end);
  end = UpperInto(comment2.substr(0, kRecordSize), end);
  return std::string_view(text.data(), static_cast<std::size_t>(end - text.data())).find(search.text) !=
         std::string_view::npos;
}

namespace {

// Appends texts to a line buffer that has room for a file line.
class LineWriter {
 public:
  explicit LineWriter(FileLineBuffer& out) : out_(out) {}
  LineWriter& operator<<(std::string_view text) {
    if (text.empty()) return *this;  // a field past a short record's end: no bytes (and no pointer)
    std::memcpy(out_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  std::string_view Line() const { return {out_.data(), size_}; }

 private:
  FileLineBuffer& out_;
  std::size_t size_ = 0;
};

}  // namespace

// A whole record's result line: its fields at fixed places, copied in
// fixed sizes.
template <std::size_t N>
char* Put(char* out, const char* from) {
  std::memcpy(out, from, N);
  return out + N;
}

std::string_view ScreenFileLine(std::string_view record, FileLineBuffer& out) {
  if (record.size() >= kRecordSize) {
    const char* r = record.data();
    char* end = Put<3>(out.data(), "   ");                                         // blanks
    end = Put<kDiskNumberField.length>(end, r + kDiskNumberField.at);             // the disk number
    end = Put<2>(end, "  ");
    end = Put<kNameAndExtensionField.length>(end, r + kNameAndExtensionField.at);  // name and extension
    end = Put<3>(end, "   ");
    end = Put<kDescriptionField.length>(end, r + kDescriptionField.at);           // description
    return {out.data(), static_cast<std::size_t>(end - out.data())};
  }
  LineWriter line(out);
  line << "   " << kDiskNumberField.In(record) << "  " << kNameAndExtensionField.In(record) << "   "
       << kDescriptionField.In(record);
  return line.Line();
}

std::size_t WritePrinterFileLine(std::string_view record, char* out) {
  if (record.size() >= kRecordSize) {
    const char* r = record.data();
    char* end = Put<2>(Put<kDiskNumberField.length>(out, r + kDiskNumberField.at), "  ");
    end = Put<3>(Put<kNameAndExtensionField.length>(end, r + kNameAndExtensionField.at), "   ");
    const char* description = r + kDescriptionField.at;
    if (std::memcmp(description, kUnwrittenDescription.data(), kDescriptionLength) != 0)
      end = Put<kDescriptionField.length>(end, description);
    return static_cast<std::size_t>(end - out);
  }
  FileLineBuffer line;
  LineWriter writer(line);
  writer << kDiskNumberField.In(record) << "  " << kNameAndExtensionField.In(record) << "   ";
  std::string_view description = kDescriptionField.In(record);
  if (description != kUnwrittenDescription) writer << description;
  std::memcpy(out, writer.Line().data(), writer.Line().size());
  return writer.Line().size();
}

std::string_view PrinterFileLine(std::string_view record, FileLineBuffer& out) {
  return {out.data(), WritePrinterFileLine(record, out.data())};
}

std::string ScreenFileLine(std::string_view record) {
  FileLineBuffer out;
  return std::string(ScreenFileLine(record, out));
}

std::string PrinterFileLine(std::string_view record) {
  FileLineBuffer out;
  return std::string(PrinterFileLine(record, out));
}

std::string ScreenVolumeLine(std::string_view header) {
  std::string line = "   ";
  line.append(kDiskNumberField.In(header)).append("  ").append(kVolumeField.In(header));
  return line;
}

std::string ScreenCommentLine(std::string_view comment1, std::string_view comment2) {
  std::string line(8, ' ');
  line.append(comment1.substr(0, kRecordSize)).append(comment2.substr(0, kRecordSize));
  return line;
}

bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<bool(const SearchHit&)>& onHit) {
  return ScanForMatches(kind, search, lastDiskNumber, pointers, recordAt, {}, onHit);
}

bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<std::string_view>()>& recordBytes,
                    const std::function<bool(const SearchHit&)>& onHit) {
  // A handler that says only yes or no may have run any steps.
  return ScanForMatches(kind, search, lastDiskNumber, pointers, recordAt, recordBytes, [&onHit](const SearchHit& hit) {
    return onHit(hit) ? HitAnswer::GoOnAfterSteps : HitAnswer::Stop;
  });
}

bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<std::string_view>()>& recordBytes,
                    const std::function<HitAnswer(const SearchHit&)>& onHit) {
  std::function<std::optional<RecordsInMemory>()> records;
  if (recordBytes) {
    records = [&recordBytes]() -> std::optional<RecordsInMemory> {
      const std::optional<std::string_view> bytes = recordBytes();
      if (!bytes) return std::nullopt;
      return RecordsInMemory{*bytes, nullptr};
    };
  }
  return ScanForMatches(kind, search, lastDiskNumber, pointers, recordAt, records, onHit);
}

bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<RecordsInMemory>()>& recordBytes,
                    const std::function<HitAnswer(const SearchHit&)>& onHit) {
  RecordReader reader(recordAt, &recordBytes);
  std::array<std::string, kBlockHeadRecords> volumeRecords;
  const int lastDisk = std::min(lastDiskNumber, kMaxDiskNumber);
  // The rule of the kind and the filter are made once for the whole scan.
  const RecordFilter filter(kind, search);
  std::optional<KeywordFinder> finder;
  if (kind == SearchKind::DescriptionKeyword) finder.emplace(search.text);
  const bool byColumns = kind != SearchKind::VolumeComment && kind != SearchKind::DescriptionKeyword &&
                         filter.readsColumns();
  for (int d = 1; d <= lastDisk; ++d) {
    // F1: the filter passes over the disks that cannot match.
    if (kind == SearchKind::VolumeComment) {
      if (reader.InMemory()) d = filter.NextDiskCandidate(reader.Bytes(), pointers, d, lastDisk);
      if (d > lastDisk) break;
    }
    // F2 to F5: over the columns, the disks with nothing to show.
    if (byColumns) {
      int after = PassDisksWithoutStops(d, lastDisk, pointers, reader, filter);
      while (after != d && after <= lastDisk) {
        d = after;
        after = PassDisksWithoutStops(d, lastDisk, pointers, reader, filter);
      }
      if (after > lastDisk) break;
    }
    int first = 0, last = 0;
    if (!ScanRange(pointers, d, first, last)) continue;
    bool goOn = true;
    switch (kind) {
      case SearchKind::VolumeComment:
        goOn = ScanVolume(d, first, last, search, reader, onHit, volumeRecords);
        break;
      case SearchKind::FileName:
      case SearchKind::FileNamePrinted:
        goOn = ScanFiles(d, first, last, reader, filter, onHit,
                         [&search](std::string_view record) { return NameMatches(search, record); });
        break;
      case SearchKind::Extension:
      case SearchKind::ExtensionPrinted:
        goOn = ScanFiles(d, first, last, reader, filter, onHit,
                         [&search](std::string_view record) { return ExtensionMatches(search, record); });
        break;
      case SearchKind::DescriptionKeyword:
        goOn = ScanFilesWith(d, first, last, reader, filter, onHit,
                             [&finder](std::string_view record) { return finder->In(kDescriptionField.In(record)); });
        break;
    }
    if (!goOn) return false;
  }
  return true;
}

std::vector<SearchMatch> SearchCatalogue(const CatalogueSnapshot& catalogue, SearchKind kind, const SearchText& search) {
  std::vector<SearchMatch> matches;
  ScanForMatches(
      kind, search, catalogue.settings.lastDiskNumber, catalogue.pointers,
      [&catalogue](int n) { return catalogue.Record(n); },
      [&matches](const SearchHit& hit) {
        SearchMatch match{hit.disk, hit.recordNumber, std::string(hit.record), {}};
        match.comment.append(hit.comment1.substr(0, kRecordSize)).append(hit.comment2.substr(0, kRecordSize));
        matches.push_back(std::move(match));
        return true;
      });
  return matches;
}

}  // namespace korv
