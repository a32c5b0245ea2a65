// The update journal's file form and its writing, finding and removal.
//
// Form: "KORVJNL3", a u32 serial number and the u32 length of the whole
// journal, then sections, each a tag byte and its fields: 'N' from, to (a
// rename); 'R' record, bytes (a run of whole records); 'B' first, count
// (blank records); 'L' length (the record file cut); 'F' name, bytes (a file
// replaced whole). A number is a u32, a text a u32 length and its bytes;
// numbers are little-endian. Then "END3" and the digest (below) of
// everything before it as u32. The journal says where it ends, so it is
// written over the start of a longer file (the room a new journal file is
// made with, or a longer journal written there before) and what follows it
// in the file is not read.
//
// The earlier forms, still read, end where the file ends: "KORVJNL2" and
// the serial, the same sections, "END2" and the digest; before it,
// "KORVJNL1", no serial, only 'N', 'R' (one record) and 'F' sections, then
// "END1" and the FNV-1a checksum.
//
// A spent journal starts with "KORVDONE" instead of its magic; the room of
// a journal file that no journal was written into yet is zero bytes.
#include "store/update_journal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <random>
#include <stdexcept>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

namespace {

constexpr std::string_view kMagic = "KORVJNL3";
constexpr std::string_view kTrailer = "END3";
constexpr std::string_view kSecondMagic = "KORVJNL2";
constexpr std::string_view kSecondTrailer = "END2";
constexpr std::string_view kFirstMagic = "KORVJNL1";
constexpr std::string_view kFirstTrailer = "END1";
constexpr std::string_view kSpent = "KORVDONE";
constexpr std::size_t kRecord = kRecordSize;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool GetU32(std::string_view in, std::size_t& pos, std::uint32_t& v) {
  if (pos + 4 > in.size()) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

void PutText(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

bool GetText(std::string_view in, std::size_t& pos, std::string& text) {
  std::uint32_t n = 0;
  if (!GetU32(in, pos, n) || n > in.size() - pos) return false;
  text.assign(in.substr(pos, n));
  pos += n;
  return true;
}

// The earlier form's checksum: FNV-1a, a byte at a time.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : bytes) {
    h ^= ch;
    h *= 16777619u;
  }
  return h;
}

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t RotateLeft(std::uint64_t v, int by) { return (v << by) | (v >> (64 - by)); }

std::uint64_t LittleEndianWord(const unsigned char* p) {
  std::uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, sizeof w);
  } else {
    for (int b = 0; b < 8; ++b) w |= static_cast<std::uint64_t>(p[b]) << (8 * b);
  }
  return w;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

// The journal's digest: four lanes, each folding in every fourth 64-bit
// word by multiplication (so a piece changed or moved anywhere changes the
// result), then the bytes left over and the length; some tens of
// microseconds for a journal as large as a whole record file, where a
// byte-at-a-time checksum takes ten times longer.
std::uint32_t Digest(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::uint64_t lane[4] = {kPrime1 + kPrime2, kPrime2, 0, ~kPrime1};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) lane[k] = Round(lane[k], LittleEndianWord(p + i + 8 * k));
  std::uint64_t h = RotateLeft(lane[0], 1) + RotateLeft(lane[1], 7) + RotateLeft(lane[2], 12) +
                    RotateLeft(lane[3], 18) + static_cast<std::uint64_t>(n);
  for (; i < n; ++i) h = RotateLeft(h ^ (p[i] * kPrime1), 11) * kPrime2;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime1;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// A serial number for each journal this process writes, from a random
// start, so that no two journals written into one file look alike.
std::uint32_t NextSerial() {
  static std::atomic<std::uint32_t> next{std::random_device{}()};
  return next++;
}

}  // namespace

std::string JournalName(const std::string& drivePrefix) { return drivePrefix + "KORVANE.JNL"; }

std::string RejectedJournalName(const std::string& drivePrefix) { return drivePrefix + "KORVANE.BAD"; }

namespace {

bool SameLetters(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }

// True when `name` is the data file `file` beside the journal: with the
// journal's own drive prefix or bare (XFERDISK names its destination's files
// bare), in any letter case (as DOS finds them).
bool NamesDataFile(std::string_view name, const std::string& drivePrefix, std::string_view file) {
  return SameLetters(name, drivePrefix + std::string(file)) || SameLetters(name, file);
}

// A name quoted for a report: printable characters only.
std::string Shown(std::string_view name) {
  std::string text;
  for (unsigned char ch : name.substr(0, 40)) text += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
  return "\"" + text + "\"";
}

}  // namespace

void NameFilesBesideJournal(UpdateJournal& journal, const std::string& drivePrefix) {
  auto beside = [&](std::string& name) {
    for (std::string_view file : {"RFILE.NEW", "RFILE.DAT", "FIUSE.DAT", "DSKPRT.DAT"})
      if (NamesDataFile(name, drivePrefix, file)) name = drivePrefix + std::string(file);
  };
  for (JournalRename& rename : journal.renames) {
    beside(rename.from);
    beside(rename.to);
  }
  for (JournalFileWrite& file : journal.files) beside(file.name);
}

std::string ValidateJournal(const UpdateJournal& journal, const std::string& drivePrefix) {
  if (journal.renames.size() > 1) return "more than one record file replacement";
  for (const JournalRename& rename : journal.renames) {
    if (!NamesDataFile(rename.from, drivePrefix, "RFILE.NEW") || !NamesDataFile(rename.to, drivePrefix, "RFILE.DAT"))
      return "a rename of " + Shown(rename.from) + " to " + Shown(rename.to);
  }
  bool settings = false, pointers = false;
  for (const JournalFileWrite& file : journal.files) {
    bool* seen = NamesDataFile(file.name, drivePrefix, "FIUSE.DAT")    ? &settings
                 : NamesDataFile(file.name, drivePrefix, "DSKPRT.DAT") ? &pointers
                                                                        : nullptr;
    if (!seen) return "a write of the file " + Shown(file.name);
    if (*seen) return "two writes of the file " + Shown(file.name);
    *seen = true;
  }
  return {};
}

std::string EncodeJournal(const UpdateJournal& journal, std::uint32_t serial) {
  std::size_t size = kMagic.size() + 8 + kTrailer.size() + 4;
  for (const auto& r : journal.records) size += 9 + r.bytes.size();
  for (const auto& f : journal.files) size += 9 + f.name.size() + f.bytes.size();
  std::string out;
  out.reserve(size + 9 * journal.blanks.size() + 64);
  out.append(kMagic);
  PutU32(out, serial);
  const std::size_t lengthAt = out.size();
  PutU32(out, 0);  // the length, once it is known
  for (const auto& r : journal.renames) {
    out.push_back('N');
    PutText(out, r.from);
    PutText(out, r.to);
  }
  for (const auto& r : journal.records) {
    out.push_back('R');
    PutU32(out, static_cast<std::uint32_t>(r.record));
    PutText(out, r.bytes);
  }
  for (const auto& b : journal.blanks) {
    out.push_back('B');
    PutU32(out, static_cast<std::uint32_t>(b.first));
    PutU32(out, static_cast<std::uint32_t>(b.count));
  }
  if (journal.recordFileLength) {
    out.push_back('L');
    PutU32(out, static_cast<std::uint32_t>(*journal.recordFileLength));
  }
  for (const auto& f : journal.files) {
    out.push_back('F');
    PutText(out, f.name);
    PutText(out, f.bytes);
  }
  out.append(kTrailer);
  const std::uint32_t length = static_cast<std::uint32_t>(out.size() + 4);
  for (int i = 0; i < 4; ++i) out[lengthAt + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
  PutU32(out, Digest(out));
  return out;
}

namespace {

// Records first..first+count-1 lie within the record numbers.
bool RecordsInRange(std::uint32_t first, std::uint64_t count) {
  return first >= 1 && count >= 1 && first + count - 1 <= static_cast<std::uint64_t>(kLargestRecordNumber);
}

}  // namespace

std::optional<UpdateJournal> DecodeJournal(std::string_view in) {
  const bool first = in.substr(0, kFirstMagic.size()) == kFirstMagic;
  const bool second = in.substr(0, kSecondMagic.size()) == kSecondMagic;
  if (!first && !second && in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view trailer = first ? kFirstTrailer : second ? kSecondTrailer : kTrailer;
  const std::size_t head = first ? kFirstMagic.size() : second ? kSecondMagic.size() + 4 : kMagic.size() + 8;
  if (in.size() < head + trailer.size() + 4) return std::nullopt;
  if (!first && !second) {
    // The journal ends where its length says; the rest of the file is not its.
    std::size_t lengthAt = kMagic.size() + 4;
    std::uint32_t length = 0;
    GetU32(in, lengthAt, length);
    if (length < head + trailer.size() + 4 || length > in.size()) return std::nullopt;
    in = in.substr(0, length);
  }
  std::size_t bodyEnd = in.size() - 4;
  std::size_t sumPos = bodyEnd;
  std::uint32_t sum = 0;
  GetU32(in, sumPos, sum);
  if (sum != (first ? Checksum(in.substr(0, bodyEnd)) : Digest(in.substr(0, bodyEnd)))) return std::nullopt;
  if (in.substr(bodyEnd - trailer.size(), trailer.size()) != trailer) return std::nullopt;
  std::string_view body = in.substr(0, bodyEnd - trailer.size());
  UpdateJournal journal;
  std::size_t pos = head;
  while (pos < body.size()) {
    char tag = body[pos++];
    if (tag == 'N') {
      JournalRename r;
      if (!GetText(body, pos, r.from) || !GetText(body, pos, r.to)) return std::nullopt;
      journal.renames.push_back(std::move(r));
    } else if (tag == 'R') {
      JournalRecordWrite r;
      std::uint32_t n = 0;
      if (!GetU32(body, pos, n) || !GetText(body, pos, r.bytes)) return std::nullopt;
      const std::size_t records = r.bytes.size() / kRecord;
      if (r.bytes.size() % kRecord != 0 || !RecordsInRange(n, records)) return std::nullopt;
      if (first && records != 1) return std::nullopt;
      r.record = static_cast<int>(n);
      journal.records.push_back(std::move(r));
    } else if (tag == 'B' && !first) {
      std::uint32_t from = 0, count = 0;
      if (!GetU32(body, pos, from) || !GetU32(body, pos, count) || !RecordsInRange(from, count)) return std::nullopt;
      journal.blanks.push_back({static_cast<int>(from), static_cast<int>(count)});
    } else if (tag == 'L' && !first) {
      std::uint32_t length = 0;
      if (journal.recordFileLength || !GetU32(body, pos, length)) return std::nullopt;
      if (length > static_cast<std::uint64_t>(kLargestRecordNumber) * kRecord) return std::nullopt;
      journal.recordFileLength = length;
    } else if (tag == 'F') {
      JournalFileWrite f;
      if (!GetText(body, pos, f.name) || !GetText(body, pos, f.bytes)) return std::nullopt;
      journal.files.push_back(std::move(f));
    } else {
      return std::nullopt;
    }
  }
  return journal;
}

bool IsSpentJournal(std::string_view bytes) {
  return bytes.substr(0, kSpent.size()) == kSpent || IsJournalRoom(bytes);
}

bool IsJournalRoom(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char ch) { return ch == '\0'; });
}

// ------------------------------------------------------- record changes

namespace {

// Unchanged records a run of record writes takes along rather than end.
constexpr std::size_t kRecordsRewritten = 4;

}  // namespace

void AddRecordFileChange(UpdateJournal& journal, std::string_view now, std::string_view after) {
  if (after.size() % kRecord != 0) throw std::logic_error("AddRecordFileChange: a record file of whole records only");
  const std::size_t afterRecords = after.size() / kRecord;
  const std::size_t nowRecords = now.size() / kRecord;  // the piece of a record at its end is no whole record
  auto same = [&](std::size_t k) { return k < nowRecords && SameRecordBytes(now.data() + k * kRecord, after.data() + k * kRecord); };
  auto blank = [&](std::size_t k) { return BlankRecordBytes(after.data() + k * kRecord); };
  std::size_t r = 0;
  while (r < afterRecords) {
    // Records that already read as they will are not written.
    if (same(r)) {
      ++r;
      continue;
    }
    std::size_t end = r + 1;
    if (blank(r)) {
      // A blank run goes on over blank records that are blank already, as
      // long as more records to be blanked follow: one write, not many.
      std::size_t changedEnd = end;
      for (; end < afterRecords && blank(end); ++end)
        if (!same(end)) changedEnd = end + 1;
      journal.blanks.push_back({static_cast<int>(r + 1), static_cast<int>(changedEnd - r)});
      r = changedEnd;
      continue;
    }
    // A run of records goes on over a few records that are written already
    // when more of the run follows: one write, not many.
    for (std::size_t next = end; next < afterRecords && next - end <= kRecordsRewritten;) {
      if (same(next)) {
        ++next;
      } else if (blank(next)) {
        break;
      } else {
        end = ++next;
      }
    }
    journal.records.push_back({static_cast<int>(r + 1), std::string(after.substr(r * kRecord, (end - r) * kRecord))});
    r = end;
  }
  const std::size_t length = afterRecords * kRecord;
  if (length < now.size()) journal.recordFileLength = length;
}

namespace {

// Whole records written from record `record` on, in memory as in the file:
// a record beyond the end is reached through blank records.
void PutRecords(std::string& file, int record, std::size_t count, const char* bytes) {
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kRecord;
  const std::size_t wholeEnd = file.size() / kRecord * kRecord;
  if (offset > wholeEnd) {
    file.resize(wholeEnd);
    file.resize(offset, ' ');
  }
  const std::size_t length = count * kRecord;
  if (file.size() < offset + length) file.resize(offset + length, ' ');
  if (bytes) std::copy_n(bytes, length, file.begin() + static_cast<std::ptrdiff_t>(offset));
  else std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(offset), length, ' ');
}

}  // namespace

void ApplyRecordChanges(const UpdateJournal& journal, std::string& file) {
  for (const JournalRecordWrite& write : journal.records)
    PutRecords(file, write.record, write.bytes.size() / kRecord, write.bytes.data());
  for (const JournalBlankRun& run : journal.blanks)
    PutRecords(file, run.first, static_cast<std::size_t>(run.count), nullptr);
  if (journal.recordFileLength && *journal.recordFileLength < file.size()) file.resize(*journal.recordFileLength);
}

namespace {

// A journal's record writes and blank runs, in record order.
struct RecordPiece {
  int first = 0;
  std::size_t count = 0;
  const std::string* bytes = nullptr;  // nullptr: blank records
};

std::vector<RecordPiece> RecordPieces(const UpdateJournal& journal) {
  std::vector<RecordPiece> pieces;
  pieces.reserve(journal.records.size() + journal.blanks.size());
  for (const JournalRecordWrite& write : journal.records)
    pieces.push_back({write.record, write.bytes.size() / kRecordSize, &write.bytes});
  for (const JournalBlankRun& run : journal.blanks)
    pieces.push_back({run.first, static_cast<std::size_t>(run.count), nullptr});
  std::sort(pieces.begin(), pieces.end(), [](const RecordPiece& a, const RecordPiece& b) { return a.first < b.first; });
  return pieces;
}

std::uint64_t OffsetOf(int record) { return static_cast<std::uint64_t>(record - 1) * kRecordSize; }

// Blank records written from `offset` on, `length` bytes, from one block of
// blanks kept for it (no buffer of their size is made).
void WriteBlanks(RandomFile& file, std::uint64_t offset, std::uint64_t length) {
  static const std::string kBlanks(64 * 1024, ' ');
  while (length > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlanks.size()));
    file.WriteAt(offset, std::string_view(kBlanks).substr(0, piece));
    offset += piece;
    length -= piece;
  }
}

}  // namespace

// Each piece goes out from where it lies, in record order.
void WriteRecordChanges(RandomFile& file, const UpdateJournal& journal) {
  std::uint64_t size = file.Size();
  for (const RecordPiece& piece : RecordPieces(journal)) {
    const std::uint64_t offset = OffsetOf(piece.first);
    const std::uint64_t length = piece.count * kRecordSize;
    const std::uint64_t wholeEnd = size / kRecordSize * kRecordSize;
    if (offset > wholeEnd) WriteBlanks(file, wholeEnd, offset - wholeEnd);
    if (piece.bytes) file.WriteAt(offset, *piece.bytes);
    else WriteBlanks(file, offset, length);
    size = std::max(size, offset + length);
  }
  if (journal.recordFileLength) file.CutTo(*journal.recordFileLength);
}

// Over the start of the file, which keeps its length: within the room the
// file was made with, the flush has only the journal's bytes to write.
void JournalWriter::WriteJournal(const UpdateJournal& journal) {
  files_.OverwriteKeepingLength(JournalName(prefix_), EncodeJournal(journal, NextSerial()), true);
}

bool JournalWriter::MakeJournalFile() { return files_.MakeFileWithRoom(JournalName(prefix_), kJournalRoom); }

void JournalWriter::SpendJournal() { files_.OverwriteStart(JournalName(prefix_), kSpent); }

void JournalWriter::RemoveJournal() {
  if (files_.Exists(JournalName(prefix_))) files_.Remove(JournalName(prefix_));
}

std::optional<UpdateJournal> JournalWriter::FindInterrupted() {
  std::string name = JournalName(prefix_);
  if (!files_.Exists(name)) return std::nullopt;
  auto journal = DecodeJournal(files_.ReadWhole(name));
  if (!journal) files_.Remove(name);
  return journal;
}

}  // namespace korv
