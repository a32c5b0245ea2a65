// The update journal's file form and its writing, finding and removal.
//
// Form: "KORVJNL1", then sections of (tag byte, u32 length, bytes), then
// "END1" and the FNV-1a checksum of everything before it as u32. Numbers are
// little-endian.
#include "common/update_journal.h"

#include "common/catalogue_layout.h"
#include "common/text_rules.h"

namespace korv {

namespace {

// Turns an update into checksummed bytes and back, and keeps those bytes in one file per drive
// prefix. EncodeJournal and DecodeJournal must agree on tags, field order and number form, since
// one reads what the other wrote. FindInterrupted yields only what decodes whole; ValidateJournal
// then judges whether the names in it are acceptable, and NameFilesBesideJournal rewrites accepted
// names to their full form. Decoding does not check names, so validation has to come before the
// names are used.
constexpr std::string_view kMagic = "KORVJNL1";
constexpr std::string_view kTrailer = "END1";

void PutU32(std::string& out, std::uint32_t v) {
  // The lowest byte goes first: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool GetU32(std::string_view in, std::size_t& pos, std::uint32_t& v) {
  if (pos + 4 > in.size()) return false;
  v = 0;
  // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // other bytes.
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
  // GetU32 has left pos within the input, so the subtraction cannot wrap, whereas pos + n could on
  // a 32-bit size. A length that reaches past the end is refused before anything is copied.
  if (!GetU32(in, pos, n) || n > in.size() - pos) return false;
  text.assign(in.substr(pos, n));
  pos += n;
  return true;
}

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  // Bytes are taken as unsigned so that the sum is the same whether char is signed or not; the
  // product wraps modulo 2^32 by design of the hash.
  for (unsigned char ch : bytes) {
    h ^= ch;
    h *= 16777619u;
  }
  return h;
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
  // Control characters and codes from 127 up become question marks, and the cut at 40 keeps a long
  // name from flooding the report.
  for (unsigned char ch : name.substr(0, 40)) text += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
  return "\"" + text + "\"";
}

}  // namespace

void NameFilesBesideJournal(UpdateJournal& journal, const std::string& drivePrefix) {
  auto beside = [&](std::string& name) {
    // With prefix "B:", both "rfile.dat" and "b:rfile.dat" become "B:RFILE.DAT"; a name that
    // matches none of the four is left alone.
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
  // Record writes are not looked at here: DecodeJournal has already checked their numbers and
  // sizes. A journal with no entries passes.
  for (const JournalRename& rename : journal.renames) {
    if (!NamesDataFile(rename.from, drivePrefix, "RFILE.NEW") || !NamesDataFile(rename.to, drivePrefix, "RFILE.DAT"))
      return "a rename of " + Shown(rename.from) + " to " + Shown(rename.to);
  }
  bool settings = false, pointers = false;
  for (const JournalFileWrite& file : journal.files) {
    // Picks the flag of the file named, or null when the name is neither of the two.
    bool* seen = NamesDataFile(file.name, drivePrefix, "FIUSE.DAT")    ? &settings
                 : NamesDataFile(file.name, drivePrefix, "DSKPRT.DAT") ? &pointers
                                                                        : nullptr;
    if (!seen) return "a write of the file " + Shown(file.name);
    // Both spellings share one flag, so on B: a write of "FIUSE.DAT" followed by one of
    // "B:fiuse.dat" counts as a duplicate.
    if (*seen) return "two writes of the file " + Shown(file.name);
    *seen = true;
  }
  return {};
}

std::string EncodeJournal(const UpdateJournal& journal) {
  std::string out(kMagic);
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
  for (const auto& f : journal.files) {
    out.push_back('F');
    PutText(out, f.name);
    PutText(out, f.bytes);
  }
  out.append(kTrailer);
  // The checksum is computed before PutU32 appends to out, so it covers the magic through the
  // trailer but not itself.
  PutU32(out, Checksum(out));
  return out;
}

std::optional<UpdateJournal> DecodeJournal(std::string_view in) {
  // The shortest journal is 8 + 4 + 4 = 16 bytes. This test also keeps the subtractions below from
  // wrapping.
  if (in.size() < kMagic.size() + kTrailer.size() + 4 || in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  std::size_t bodyEnd = in.size() - 4;
  std::size_t sumPos = bodyEnd;
  std::uint32_t sum = 0;
  GetU32(in, sumPos, sum);
  if (sum != Checksum(in.substr(0, bodyEnd))) return std::nullopt;
  if (in.substr(bodyEnd - kTrailer.size(), kTrailer.size()) != kTrailer) return std::nullopt;
  // With the trailer cut off, a section whose length is too great fails in GetText instead of
  // reading into the trailer.
  std::string_view body = in.substr(0, bodyEnd - kTrailer.size());
  UpdateJournal journal;
  std::size_t pos = kMagic.size();
  // Sections may come in any order; each kind keeps its own order in its own list. No sections at
  // all gives an empty journal, not nullopt.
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
      // The number is checked before it is narrowed to int, and a block of any size but one record
      // is refused.
      if (n < 1 || n > kLargestRecordNumber || r.bytes.size() != static_cast<std::size_t>(kRecordSize)) return std::nullopt;
      r.record = static_cast<int>(n);
      journal.records.push_back(std::move(r));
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

void JournalWriter::WriteJournal(const UpdateJournal& journal) {
  files_.OverwriteInPlace(JournalName(prefix_), EncodeJournal(journal), true);
}

void JournalWriter::InvalidateJournal() { files_.OverwriteInPlace(JournalName(prefix_), "", false); }

void JournalWriter::RemoveJournal() {
  if (files_.Exists(JournalName(prefix_))) files_.Remove(JournalName(prefix_));
}

std::optional<UpdateJournal> JournalWriter::FindInterrupted() {
  std::string name = JournalName(prefix_);
  if (!files_.Exists(name)) return std::nullopt;
  auto journal = DecodeJournal(files_.ReadWhole(name));
  // An emptied journal is too short to decode, so it is removed here as well.
  if (!journal) files_.Remove(name);
  return journal;
}

}  // namespace korv
