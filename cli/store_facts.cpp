// Opening the store for a command, and its facts as text and JSON.
#include "cli/store_facts.h"

#include <limits>

namespace korv::cli {

// With `required` false the store returned may be unavailable. CatalogueFacts then stays empty and
// its Of gives null for each disk, so callers can go on without a branch of their own.
SideStoreQueries OpenFacts(const Tool& tool, const CatalogueSnapshot& catalogue, bool required) {
  // The catalogue outlives the command's store: each disk's fingerprint is
  // taken when a question comes to it.
  SideStoreQueries store = SideStoreQueries::OpenAsAsked(catalogue);
  if (store.available()) return store;
  if (required) throw ToolFailure(kExitUnreadable, store.UnavailableLine());
  if (!store.missing()) tool.err << "korvane: " << store.UnavailableLine() << '\n';
  return store;
}

CatalogueFacts::CatalogueFacts(const SideStoreQueries& store, const std::vector<Disk>& disks) {
  if (!store.available()) return;
  // A few disks (show) one by one; many (the exports) in one pass.
  if (disks.size() <= 16) {
    for (const Disk& disk : disks) {
      std::optional<DiskFacts> d = store.FactsOfDisk(disk.number);
      // A disk the store has no facts of gets no entry, which is how Of later tells it apart.
      if (!d) continue;
      byDisk_[disk.number].disk = std::move(*d);
      byDisk_[disk.number].files = store.FilesOf(disk.number);
    }
  } else {
    for (DiskFacts& d : store.FactsOfDisks()) byDisk_[d.number].disk = std::move(d);
    store.ForEachFile([this](const FileFacts& f) { byDisk_[f.disk].files.push_back(f); });
  }
  // The pointers in records and others point into facts.files, so they are taken only now, when
  // those vectors have stopped growing. A push_back after this could move the elements and leave
  // the pointers dangling.
  for (const Disk& disk : disks) {
    auto it = byDisk_.find(disk.number);
    if (it == byDisk_.end()) continue;
    DiskWithFacts& facts = it->second;
    facts.records = FactsOfRecords(disk, facts.files);
    for (const FileFacts& f : facts.files)
      if (!f.hasRecord()) facts.others.push_back(&f);
  }
}

const DiskWithFacts* CatalogueFacts::Of(int disk) const {
  auto it = byDisk_.find(disk);
  return it == byDisk_.end() ? nullptr : &it->second;
}

// The disk's "files" array and facts->records are matched by position, so both must keep block
// order. The bound check gives null facts to a file past the end of records.
void AddFactsJson(JsonValue& diskJson, const DiskWithFacts* facts) {
  diskJson.Set("facts", facts ? DiskFactsJson(facts->disk) : JsonValue(nullptr));
  if (diskJson.Has("files")) {
    JsonValue files = diskJson.Take("files");
    for (std::size_t k = 0; k < files.Size(); ++k) {
      const FileFacts* f = facts && k < facts->records.size() ? facts->records[k] : nullptr;
      JsonValue file = files.TakeAt(k);
      file.Set("facts", f ? FileFactsJson(*f) : JsonValue(nullptr));
      files.SetAt(k, std::move(file));
    }
    diskJson.Set("files", std::move(files));
  }
  // Set even without facts, as an empty array, so a reader of the JSON finds the key either way.
  JsonValue others = JsonValue::Array();
  if (facts) {
    for (const FileFacts* f : facts->others) {
      JsonValue other = {{"name", f->name}, {"extension", f->extension}, {"folder", f->isDir}};
      other.Update(FileFactsJson(*f));
      others.Append(std::move(other));
    }
  }
  diskJson.Set("otherFiles", std::move(others));
}

// A known size of zero gives "0", which stays distinct from the empty text of an unknown one.
std::string SizeText(const std::optional<std::int64_t>& size) { return size ? std::to_string(*size) : ""; }

namespace {

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx): C3 A9 is two bytes but one
// character.
std::size_t Characters(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first `width` characters of `utf8`.
std::string_view FirstCharacters(std::string_view utf8, std::size_t width) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // The cut falls where the next character starts, so no sequence is split: width 1 of C3 A9
      // 61 gives C3 A9. The view shares the caller's bytes and must not outlive them.
      if (n == width) return utf8.substr(0, i);
      ++n;
    }
  }
  return utf8;
}

JsonValue TextOrNull(const std::string& text) { return text.empty() ? JsonValue(nullptr) : JsonValue(text); }

JsonValue NumberOrNull(const std::optional<std::int64_t>& n) {
  return n ? JsonValue(*n) : JsonValue(nullptr);
}

// Refuses empty text and signs, so callers may subtract '0' from each character.
bool Digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string PadUtf8(std::string_view text, std::size_t width) {
  std::string out(FirstCharacters(text, width));
  std::size_t n = Characters(out);
  if (n < width) out.append(width - n, ' ');
  return out;
}

// Unlike PadUtf8 this does not cut: "1000" at width 3 comes back whole.
std::string RightUtf8(std::string_view text, std::size_t width) {
  std::size_t n = Characters(text);
  std::string out = n < width ? std::string(width - n, ' ') : std::string();
  return out + std::string(text);
}

JsonValue FileFactsJson(const FileFacts& file) {
  return {{"path", file.path},
          {"size", NumberOrNull(file.size)},
          {"date", TextOrNull(file.mtime)},
          {"attributes", file.attributes},
          {"crc32", TextOrNull(file.crc32)},
          {"md5", TextOrNull(file.md5)},
          {"sha1", TextOrNull(file.sha1)}};
}

JsonValue DiskFactsJson(const DiskFacts& disk) {
  return {{"source", TextOrNull(disk.sourcePath)},
          {"sourceSize", NumberOrNull(disk.sourceSize)},
          {"sourceTime", NumberOrNull(disk.sourceMtime)},
          {"imageSize", NumberOrNull(disk.imageSize)},
          {"imageCrc32", TextOrNull(disk.imageCrc32)},
          {"imageMd5", TextOrNull(disk.imageMd5)},
          {"imageSha1", TextOrNull(disk.imageSha1)},
          {"filesTotal", disk.filesTotal},
          {"addedAt", disk.addedAt}};
}

JsonValue FoundFileJson(const FileFacts& file) {
  JsonValue json = {{"disk", file.disk}, {"name", file.name}, {"extension", file.extension}};
  json.Update(FileFactsJson(file));
  return json;
}

// The length is checked first, which keeps the fixed positions read below inside the text.
std::optional<std::string> DatePrefix(std::string_view typed) {
  // YYYY, YYYY-MM, YYYY-MM-DD, with months and days in range.
  if (typed.size() != 4 && typed.size() != 7 && typed.size() != 10) return std::nullopt;
  if (!Digits(typed.substr(0, 4))) return std::nullopt;
  if (typed.size() >= 7) {
    if (typed[4] != '-' || !Digits(typed.substr(5, 2))) return std::nullopt;
    int month = (typed[5] - '0') * 10 + (typed[6] - '0');
    if (month < 1 || month > 12) return std::nullopt;
  }
  if (typed.size() == 10) {
    if (typed[7] != '-' || !Digits(typed.substr(8, 2))) return std::nullopt;
    int day = (typed[8] - '0') * 10 + (typed[9] - '0');
    if (day < 1 || day > 31) return std::nullopt;
  }
  return std::string(typed);
}

// The suffix sets the unit and is dropped before the digits are checked: "2k" gives 2 * 1024 =
// 2048, while "K" alone leaves nothing and is refused.
std::optional<std::int64_t> SizeValue(std::string_view typed) {
  std::int64_t unit = 1;
  if (!typed.empty() && (typed.back() == 'K' || typed.back() == 'k')) unit = 1024;
  else if (!typed.empty() && (typed.back() == 'M' || typed.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) typed.remove_suffix(1);
  // Fifteen digits at most reach 999999999999999, so the sum below cannot overflow 64 bits.
  if (!Digits(typed) || typed.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (char c : typed) value = value * 10 + (c - '0');
  // Dividing the limit tests the product without overflowing: with M the largest value accepted is
  // 8796093022207.
  if (value > std::numeric_limits<std::int64_t>::max() / unit) return std::nullopt;
  return value * unit;
}

}  // namespace korv::cli
