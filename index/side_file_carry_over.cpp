// KORVANE.SRC: tab-separated lines, the path last, with tab, line end and
// backslash written as \t, \n and \\ so any path fits on one line.
#include "index/side_file_carry_over.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "index/disk_block.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// Reads the text pair by pair: a backslash takes the next character with it, so backslash,
// backslash, t gives a backslash and a plain t, not a tab. A backslash at the very end stands for
// itself, and one before any other letter is dropped.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// Only the first three tabs split the line; whatever follows is the path. The number must be one
// to three digits, so it stays within 999 and cannot overflow, and 0 is refused. An empty names
// hash passes here but never matches in CarryOverSideFile, where a fingerprint has 16 digits.
std::optional<DiskSourceLine> ParseLine(std::string_view line) {
  DiskSourceLine source;
  std::string_view fields[4];
  for (int i = 0; i < 3; ++i) {
    auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[3] = line;
  if (fields[0].empty() || fields[0].size() > 3) return std::nullopt;
  for (char c : fields[0]) {
    if (c < '0' || c > '9') return std::nullopt;
    source.number = source.number * 10 + (c - '0');
  }
  source.contentHash = fields[1];
  source.namesHash = fields[2];
  source.path = Unescaped(fields[3]);
  if (source.number == 0 || source.contentHash.empty()) return std::nullopt;
  return source;
}

// The hash the side file's fingerprints were made with: two 64-bit lanes
// over 16-byte blocks, the end mixed with the length; its first 16 hex
// digits are the fingerprint.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Needs n from 1 to 63, since with 0 the right shift would be by 64 bits, which is undefined.
std::uint64_t Rotate(std::uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

// The result is compared with fingerprints already written in side files, so every constant, shift
// and step must stay as it is. A text of 40 bytes gives whole = 32 and leaves 8 bytes for the
// tail.
std::string OldHash(std::string_view bytes) {
  std::uint64_t a = 0x9e3779b97f4a7c15ULL, b = 0x6a09e667f3bcc909ULL;
  std::size_t whole = bytes.size() / 16 * 16;
  for (std::size_t at = 0; at < whole; at += 16) {
    std::uint64_t x, y;
    std::memcpy(&x, bytes.data() + at, 8);
    std::memcpy(&y, bytes.data() + at + 8, 8);
    a = Rotate(a ^ (x * 0x87c37b91114253d5ULL), 31) * 0x4cf5ad432745937fULL + b;
    // Uses the a just computed in this round, so the two lines cannot change places.
    b = Rotate(b ^ (y * 0x4cf5ad432745937fULL), 33) * 0x87c37b91114253d5ULL + a;
  }
  unsigned char tail[16] = {};
  std::memcpy(tail, bytes.data() + whole, bytes.size() - whole);
  std::uint64_t x, y;
  std::memcpy(&x, tail, 8);
  std::memcpy(&y, tail + 8, 8);
  // The tail is padded with zero bytes; the length mixed in here tells a short text from the same
  // text ending in real zeros.
  std::uint64_t ma = Mix(a ^ x ^ bytes.size());
  std::uint64_t mb = Mix(b ^ y ^ ma);
  ma = Mix(ma + mb);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(ma >> shift) & 0xf];
  return out;
}

}  // namespace

std::vector<DiskSourceLine> ReadDiskSourceLines(FileSystem& files, const std::string& drivePrefix) {
  const std::string name = drivePrefix + kDiskSourcesFile;
  if (!files.Exists(name)) return {};
  std::string bytes = files.ReadWhole(name);
  std::vector<DiskSourceLine> sources;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // A last line without a line end still counts; start then passes the size and the loop ends.
    if (end == std::string::npos) end = bytes.size();
    if (auto source = ParseLine(std::string_view(bytes).substr(start, end - start))) sources.push_back(*source);
    start = end + 1;
  }
  return sources;
}

std::string SideFileNamesHash(const Disk& disk) { return OldHash(FileNamesText(disk)); }

bool CarryOverSideFile(FileSystem& files, const std::string& drivePrefix, SideStore& store,
                       const std::function<std::optional<Disk>(int)>& onFile) {
  const std::string name = drivePrefix + kDiskSourcesFile;
  std::vector<DiskSourceLine> lines;
  try {
    if (!files.Exists(name)) return true;
    lines = ReadDiskSourceLines(files, drivePrefix);
  } catch (const std::exception&) {
    return false;  // left for the next writer
  }
  std::set<int> known;
  for (const DiskRow& row : store.AllDiskRows()) known.insert(row.number);
  // The last line of a number counts, as when the file was read.
  std::map<int, const DiskSourceLine*> last;
  for (const DiskSourceLine& line : lines) last[line.number] = &line;
  std::vector<StagedFacts> carried;
  for (const auto& [number, line] : last) {
    if (known.count(number)) continue;
    std::optional<Disk> disk = onFile(number);
    // The old hash decides whether the line still describes the disk; the facts then get the new
    // NamesHash, the one the store compares.
    if (!disk || SideFileNamesHash(*disk) != line->namesHash) continue;
    StagedFacts s;
    s.facts.number = number;
    s.facts.namesHash = NamesHash(*disk);
    s.facts.sourcePath = line->path;
    s.facts.addedAt = static_cast<std::int64_t>(std::time(nullptr));
    s.facts.filesTotal = static_cast<int>(disk->files.size());
    // With no old fingerprint, ReadRow accepts the row even before Confirm, and ResolvePending
    // keeps it as long as the disk has these names.
    s.oldNamesHash = std::nullopt;
    carried.push_back(std::move(s));
  }
  std::vector<int> numbers;
  for (const StagedFacts& s : carried) numbers.push_back(s.facts.number);
  // Stage and Confirm each commit on their own, and the file is removed only after both. If none
  // of the lines qualifies, the store is left alone and the file is still removed.
  if (!carried.empty() && (!store.Stage(carried) || !store.Confirm(numbers))) return false;
  try {
    files.Remove(name);
  } catch (const std::exception&) {
    // Carried over already: the next writer finds their facts there and
    // tries the removal again.
  }
  return true;
}

}  // namespace korv
