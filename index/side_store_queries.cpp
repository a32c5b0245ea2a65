// The side store's questions in SQL with bound parameters, over the store's
// views of the facts that count (current_facts, current_file: the
// fingerprint and pending rules of side_store.cpp). The views are made when
// the store is opened; the fingerprints of the catalogue's disks go into
// them when opened (Open), or as the questions come to each disk
// (OpenAsAsked).
#include "index/side_store_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "index/side_store.h"
#include "index/sqlite_statement.h"
#include "platform/host/cp437.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// The shared statement for the questions: a statement that cannot be
// prepared or a step that fails throws (the question cannot be answered),
// and a step says whether it gave a row.
class Statement : public SqliteStatement {
 public:
  Statement(sqlite3* db, const std::string& sql) : SqliteStatement(db, sql.c_str()) {
    if (!ok()) throw std::runtime_error("the side store cannot answer: " + std::string(sqlite3_errmsg(db)));
  }
  // The next row; false at the end.
  bool Step() {
    int rc = SqliteStatement::Step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("the side store cannot answer: ") + sqlite3_errmsg(db()));
  }
  // Ready to run again with the same values.
  void Reset() { SqliteStatement::Reset(false); }
  std::optional<std::int64_t> MaybeInt(int c) const { return OptInt(c); }
  bool Null(int c) const { return IsNull(c); }
};

// The columns of a file row in the order FileOf reads them.
constexpr const char* kFileColumns =
    "f.disk, f.seq, f.path, f.name, f.ext, f.is_dir, f.size, f.mtime, f.attributes, f.crc32, f.md5, f.sha1, "
    "ifnull(f.record, 0)";

FileFacts FileOf(const Statement& row) {
  FileFacts f;
  f.disk = static_cast<int>(row.Int(0));
  f.seq = static_cast<int>(row.Int(1));
  f.path = row.Text(2);
  f.name = row.Text(3);
  f.extension = row.Text(4);
  f.isDir = row.Int(5) != 0;
  f.size = row.MaybeInt(6);
  f.mtime = row.Text(7);
  f.attributes = static_cast<int>(row.Int(8));
  f.crc32 = row.Text(9);
  f.md5 = row.Text(10);
  f.sha1 = row.Text(11);
  f.record = static_cast<int>(row.Int(12));
  return f;
}

constexpr const char* kDiskColumns =
    "d.number, d.source_path, d.source_size, d.source_mtime, d.image_size, d.image_crc32, d.image_md5, "
    "d.image_sha1, d.image_xxh3, d.added_at, d.files_total";

DiskFacts DiskOf(const Statement& row) {
  DiskFacts d;
  d.number = static_cast<int>(row.Int(0));
  d.sourcePath = row.Text(1);
  d.sourceSize = row.MaybeInt(2);
  d.sourceMtime = row.MaybeInt(3);
  d.imageSize = row.MaybeInt(4);
  d.imageCrc32 = row.Text(5);
  d.imageMd5 = row.Text(6);
  d.imageSha1 = row.Text(7);
  d.imageXxh3 = row.Text(8);
  d.addedAt = row.Int(9);
  d.filesTotal = static_cast<int>(row.Int(10));
  return d;
}

}  // namespace

std::string FileFacts::FullName() const {
  std::string full = path.empty() ? "" : path + "/";
  full += name;
  if (!extension.empty()) full += "." + extension;
  return full;
}

bool FileCriteria::Any() const {
  return size || larger || smaller || !date.empty() || !before.empty() || !after.empty() || !crc32.empty() ||
         !md5.empty() || !sha1.empty();
}

int ContentGroup::Disks() const {
  std::set<int> disks;
  for (const FileFacts& f : files) disks.insert(f.disk);
  return static_cast<int>(disks.size());
}

struct SideStoreQueries::Prepared {
  std::map<std::string, std::unique_ptr<Statement>> bySql;
};

SideStoreQueries::SideStoreQueries() = default;
SideStoreQueries::SideStoreQueries(SideStoreQueries&&) noexcept = default;
SideStoreQueries& SideStoreQueries::operator=(SideStoreQueries&&) noexcept = default;
SideStoreQueries::~SideStoreQueries() { prepared_.reset(); }

SqliteStatement& SideStoreQueries::Kept(const std::string& sql) const {
  if (!prepared_) prepared_ = std::make_unique<Prepared>();
  std::unique_ptr<Statement>& s = prepared_->bySql[sql];
  if (!s) s = std::make_unique<Statement>(db_, sql);
  s->SqliteStatement::Reset(true);
  return *s;
}

namespace {

Statement& KeptStatement(SqliteStatement& s) { return static_cast<Statement&>(s); }

}  // namespace

SideStoreQueries SideStoreQueries::OpenAsAsked(const CatalogueSnapshot& catalogue, const std::string& directory) {
  SideStoreQueries queries;
  std::error_code error;
  queries.missing_ =
      !std::filesystem::exists(std::filesystem::path(directory.empty() ? "." : directory) / kSideStoreFile, error);
  queries.store_ = SideStore::Open(directory, SideStore::Access::Read);
  // The questions sort and group in temporary b-trees: in memory, with room
  // (set before the views of the facts that count are made: a change of
  // temp_store drops what the temporary database holds).
  if (queries.store_->available()) {
    sqlite3_exec(queries.store_->database(), "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536", nullptr,
                 nullptr, nullptr);
  }
  // The views are made with no disk in them; the disks come in as they are
  // taken (Take).
  if (!queries.store_->available() || !queries.store_->MarkDisksOnFile(std::vector<DiskNames>{})) {
    queries.reason_ = queries.store_->reason();
    queries.store_.reset();
    return queries;
  }
  sqlite3* db = queries.store_->database();
  try {
    // The disks with facts stored, and a read of the pending marks: a store
    // that cannot be read there is unavailable now, not at a question.
    Statement stored(db, "SELECT number FROM main.disk ORDER BY number");
    while (stored.Step()) queries.stored_.insert(static_cast<int>(stored.Int(0)));
    Statement pending(db, "SELECT count(*) FROM main.pending");
    pending.Step();
  } catch (const std::exception& e) {
    queries.reason_ = e.what();
    queries.stored_.clear();
    queries.store_.reset();
    return queries;
  }
  queries.db_ = db;
  queries.catalogue_ = &catalogue;
  return queries;
}

SideStoreQueries SideStoreQueries::Open(const CatalogueSnapshot& catalogue, const std::string& directory) {
  SideStoreQueries queries = OpenAsAsked(catalogue, directory);
  if (!queries.db_) return queries;
  try {
    queries.TakeAll();
  } catch (const std::exception& e) {
    queries.reason_ = e.what();
    queries.current_.clear();
    queries.prepared_.reset();
    queries.db_ = nullptr;
    queries.store_.reset();
  }
  // Every disk is taken: the catalogue is not looked at again.
  queries.catalogue_ = nullptr;
  return queries;
}

void SideStoreQueries::Take(const std::vector<int>& disks) const {
  if (!db_ || takenAll_) return;
  std::vector<DiskNames> names;
  for (int disk : disks) {
    if (!stored_.count(disk) || !taken_.insert(disk).second) continue;
    // The fingerprint of the disk on file now (none is there: nothing counts).
    if (std::optional<DiskView> view = DiskViewOf(*catalogue_, disk)) names.push_back({disk, NamesHash(*view)});
  }
  if (names.empty()) return;
  if (!store_->AddDisksOnFile(names)) throw std::runtime_error("the side store cannot answer: " + store_->reason());
  Statement& counts = KeptStatement(Kept("SELECT number FROM current_facts WHERE number = ?"));
  for (const DiskNames& n : names) {
    counts.Bind(1, n.number);
    if (counts.Step()) current_.insert(n.number);
    counts.SqliteStatement::Reset(true);
  }
}

void SideStoreQueries::TakeAll() const {
  if (!db_ || takenAll_) return;
  // The disks seen in place (no copy of each), those with facts stored.
  std::vector<DiskNames> names;
  for (const DiskView& disk : DiskViewsOf(*catalogue_)) {
    if (stored_.count(disk.number) && taken_.insert(disk.number).second)
      names.push_back({disk.number, NamesHash(disk)});
  }
  if (!store_->AddDisksOnFile(names)) throw std::runtime_error("the side store cannot answer: " + store_->reason());
  Statement current(db_, "SELECT number FROM current_facts ORDER BY number");
  current_.clear();
  while (current.Step()) current_.insert(static_cast<int>(current.Int(0)));
  takenAll_ = true;
}

const std::set<int>& SideStoreQueries::CurrentDisks() const {
  TakeAll();
  return current_;
}

bool SideStoreQueries::HasFacts(int disk) const {
  Take({disk});
  return current_.count(disk) > 0;
}

std::optional<DiskFacts> SideStoreQueries::FactsOfDisk(int disk) const {
  if (!db_ || !HasFacts(disk)) return std::nullopt;
  Statement& s = KeptStatement(Kept(std::string("SELECT ") + kDiskColumns + " FROM current_facts d WHERE d.number = ?"));
  s.Bind(1, disk);
  if (!s.Step()) return std::nullopt;
  return DiskOf(s);
}

std::vector<DiskFacts> SideStoreQueries::FactsOfDisks() const {
  std::vector<DiskFacts> list;
  if (!db_) return list;
  TakeAll();
  Statement s(db_, std::string("SELECT ") + kDiskColumns +
                       " FROM current_facts d ORDER BY d.number");
  while (s.Step()) list.push_back(DiskOf(s));
  return list;
}

std::vector<FileFacts> SideStoreQueries::FilesOf(int disk) const {
  std::vector<FileFacts> files;
  if (!db_ || !HasFacts(disk)) return files;
  Statement& s =
      KeptStatement(Kept(std::string("SELECT ") + kFileColumns + " FROM current_file f WHERE f.disk = ? ORDER BY f.seq"));
  s.Bind(1, disk);
  while (s.Step()) files.push_back(FileOf(s));
  return files;
}

std::vector<FileFacts> SideStoreQueries::FilesOfRecord(int disk, int record) const {
  std::vector<FileFacts> files;
  if (!db_ || !HasFacts(disk)) return files;
  Statement& s = KeptStatement(Kept(std::string("SELECT ") + kFileColumns +
                                    " FROM current_file f WHERE f.disk = ? AND f.record = ? ORDER BY f.seq"));
  s.Bind(1, disk);
  s.Bind(2, record);
  while (s.Step()) files.push_back(FileOf(s));
  return files;
}

void SideStoreQueries::ForEachFile(const std::function<void(const FileFacts&)>& visit) const {
  if (!db_) return;
  TakeAll();
  Statement s(db_, std::string("SELECT ") + kFileColumns +
                       " FROM current_file f ORDER BY f.disk, f.seq");
  while (s.Step()) visit(FileOf(s));
}

std::vector<FileFacts> SideStoreQueries::FindFiles(const FileCriteria& c) const {
  std::vector<FileFacts> files;
  if (!db_) return files;
  // The files meeting the criteria among all the store holds (through the
  // indexes of the checksums and the size), then the fingerprint rule taken
  // for their disks alone: those of the files whose facts count.
  std::string sql = std::string("SELECT ") + kFileColumns +
                    " FROM main.file f WHERE f.is_dir = 0";
  // Each criterion one condition with its values bound, never spliced in.
  struct Bound {
    std::optional<std::int64_t> number;
    std::string text;
  };
  std::vector<Bound> values;
  auto add = [&](const char* condition, std::vector<Bound> bound) {
    sql += " AND ";
    sql += condition;
    for (Bound& b : bound) values.push_back(std::move(b));
  };
  auto number = [](std::int64_t n) { return Bound{n, {}}; };
  auto text = [](const std::string& t) { return Bound{std::nullopt, t}; };
  auto length = [](const std::string& t) { return Bound{static_cast<std::int64_t>(t.size()), {}}; };
  if (c.size) add("f.size = ?", {number(*c.size)});
  if (c.larger) add("f.size > ?", {number(*c.larger)});
  if (c.smaller) add("f.size < ?", {number(*c.smaller)});
  // A date is a prefix of the stored 'YYYY-MM-DD HH:MM:SS': on it, before
  // it (earlier than its first second), after it (later than its last).
  if (!c.date.empty()) add("substr(f.mtime, 1, ?) = ?", {length(c.date), text(c.date)});
  if (!c.before.empty()) add("substr(f.mtime, 1, ?) < ?", {length(c.before), text(c.before)});
  if (!c.after.empty()) add("substr(f.mtime, 1, ?) > ?", {length(c.after), text(c.after)});
  if (!c.crc32.empty()) add("f.crc32 = ?", {text(c.crc32)});
  if (!c.md5.empty()) add("f.md5 = ?", {text(c.md5)});
  if (!c.sha1.empty()) add("f.sha1 = ?", {text(c.sha1)});
  sql += " ORDER BY f.disk, f.seq";
  Statement s(db_, sql);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int index = static_cast<int>(i) + 1;
    if (values[i].number) s.Bind(index, *values[i].number);
    else s.Bind(index, values[i].text);
  }
  std::vector<int> disks;
  while (s.Step()) {
    files.push_back(FileOf(s));
    if (disks.empty() || disks.back() != files.back().disk) disks.push_back(files.back().disk);
  }
  Take(disks);
  std::erase_if(files, [this](const FileFacts& f) { return !current_.count(f.disk); });
  return files;
}

std::vector<ContentGroup> SideStoreQueries::SameContent() const {
  std::vector<ContentGroup> groups;
  if (!db_) return groups;
  TakeAll();
  // One pass over the files (no index: every row is read), grouped here by
  // size and SHA-1: cheaper than SQL's sort of the whole table for its
  // GROUP BY and a second pass to join the groups back.
  Statement s(db_, std::string("SELECT ") + kFileColumns +
                       " FROM current_file f WHERE f.is_dir = 0 AND +f.size > 0 AND f.sha1 IS NOT NULL");
  std::unordered_map<std::string, std::size_t> byContent;
  std::vector<ContentGroup> all;
  while (s.Step()) {
    FileFacts file = FileOf(s);
    std::string key = file.sha1 + ":" + std::to_string(*file.size);
    auto [it, added] = byContent.emplace(std::move(key), all.size());
    if (added) all.push_back(ContentGroup{*file.size, file.sha1, {}});
    all[it->second].files.push_back(std::move(file));
  }
  for (ContentGroup& g : all) {
    bool several = std::any_of(g.files.begin(), g.files.end(),
                               [&g](const FileFacts& f) { return f.disk != g.files.front().disk; });
    if (!several) continue;
    std::sort(g.files.begin(), g.files.end(),
              [](const FileFacts& x, const FileFacts& y) { return std::pair(x.disk, x.seq) < std::pair(y.disk, y.seq); });
    groups.push_back(std::move(g));
  }
  std::sort(groups.begin(), groups.end(), [](const ContentGroup& x, const ContentGroup& y) {
    return x.size != y.size ? x.size > y.size : x.sha1 < y.sha1;
  });
  return groups;
}

std::vector<std::vector<int>> SideStoreQueries::SameImage() const {
  std::vector<std::vector<int>> groups;
  if (!db_) return groups;
  TakeAll();
  Statement s(db_,
              "WITH cd AS (SELECT d.number, d.image_sha1 FROM current_facts d WHERE d.image_sha1 IS NOT NULL), "
              "shared AS (SELECT image_sha1 FROM cd GROUP BY image_sha1 HAVING COUNT(*) > 1) "
              "SELECT cd.number, cd.image_sha1 FROM cd JOIN shared USING (image_sha1) ORDER BY cd.image_sha1, cd.number");
  std::string last;
  while (s.Step()) {
    std::string sha1 = s.Text(1);
    if (groups.empty() || sha1 != last) groups.emplace_back();
    last = sha1;
    groups.back().push_back(static_cast<int>(s.Int(0)));
  }
  std::sort(groups.begin(), groups.end());
  return groups;
}

std::vector<DiskOverlap> SideStoreQueries::Overlaps() const {
  std::vector<DiskOverlap> overlaps;
  if (!db_) return overlaps;
  TakeAll();
  // Each distinct content numbered once; the disks holding it listed.
  std::unordered_map<std::string, int> ids;
  std::vector<std::vector<int>> holders;
  std::map<int, int> counts;  // distinct contents of a disk
  Statement s(db_,
              "SELECT f.sha1, f.disk FROM current_file f WHERE f.is_dir = 0 AND +f.size > 0 AND f.sha1 IS NOT NULL");
  while (s.Step()) {
    auto [it, added] = ids.emplace(s.Text(0), static_cast<int>(holders.size()));
    if (added) holders.emplace_back();
    int disk = static_cast<int>(s.Int(1));
    std::vector<int>& disks = holders[static_cast<std::size_t>(it->second)];
    // A content twice on one disk counts once.
    if (std::find(disks.begin(), disks.end(), disk) != disks.end()) continue;
    disks.push_back(disk);
    ++counts[disk];
  }
  std::unordered_map<std::uint64_t, int> common;
  for (std::vector<int>& disks : holders) {
    std::sort(disks.begin(), disks.end());
    for (std::size_t i = 0; i < disks.size(); ++i)
      for (std::size_t j = i + 1; j < disks.size(); ++j)
        ++common[static_cast<std::uint64_t>(disks[i]) << 32 | static_cast<std::uint32_t>(disks[j])];
  }
  std::set<std::pair<int, int>> sameImage;
  for (const std::vector<int>& group : SameImage())
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j) sameImage.insert({group[i], group[j]});
  for (const auto& [key, shared] : common) {
    int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
    int ca = counts[a], cb = counts[b];
    if (shared != std::min(ca, cb)) continue;
    if (sameImage.count({a, b})) continue;
    DiskOverlap o;
    bool aSmaller = ca < cb || (ca == cb && a < b);
    o.smaller = aSmaller ? a : b;
    o.larger = aSmaller ? b : a;
    o.smallerCount = std::min(ca, cb);
    o.largerCount = std::max(ca, cb);
    o.common = shared;
    overlaps.push_back(o);
  }
  std::sort(overlaps.begin(), overlaps.end(), [](const DiskOverlap& x, const DiskOverlap& y) {
    if (x.Identical() != y.Identical()) return x.Identical();
    if (x.common != y.common) return x.common > y.common;
    return std::pair(x.smaller, x.larger) < std::pair(y.smaller, y.larger);
  });
  return overlaps;
}

std::vector<const FileFacts*> FactsOfRecords(const Disk& disk, const std::vector<FileFacts>& files) {
  std::vector<const FileFacts*> facts(disk.files.size(), nullptr);
  for (const FileFacts& f : files) {
    if (!f.hasRecord() || static_cast<std::size_t>(f.record) > facts.size()) continue;
    // The names agree by the fingerprint; a row that does not is left unknown.
    const DiskFileEntry& entry = disk.files[static_cast<std::size_t>(f.record - 1)];
    if (Cp437ToUtf8(Trim(entry.name)) == f.name && Cp437ToUtf8(Trim(entry.extension)) == f.extension)
      facts[static_cast<std::size_t>(f.record - 1)] = &f;
  }
  return facts;
}

bool IsHexDigest(const std::string& hex, std::size_t digits) {
  if (hex.size() != digits) return false;
  return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace korv
