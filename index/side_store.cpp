// KORVANE.DB through libsqlite3: the schema and its migrations, the facts
// read under the fingerprint rule, the writers' two steps. Statements are
// prepared with their values bound, never spliced into the SQL text.
#include "index/side_store.h"

#include <sqlite3.h>

#include <ctime>

#include "platform/host/checksums.h"
#include "platform/host/host_files.h"
#include "store/text_rules.h"
#include "index/disk_block.h"
#include "index/sqlite_statement.h"

namespace korv {

namespace {

// How long a statement waits for another program's lock before the store
// counts as locked.
constexpr int kBusyMilliseconds = 1500;

// Schema version 1. Each later version adds one step to kMigrations.
const char* const kSchemaV1 = R"sql(
CREATE TABLE disk (
  number        INTEGER PRIMARY KEY,
  names_hash    TEXT NOT NULL,
  source_path   TEXT,
  source_size   INTEGER,
  source_mtime  INTEGER,
  image_size    INTEGER,
  image_crc32   TEXT,
  image_md5     TEXT,
  image_sha1    TEXT,
  image_xxh3    TEXT,
  added_at      INTEGER NOT NULL,
  files_total   INTEGER NOT NULL
);
CREATE TABLE file (
  disk        INTEGER NOT NULL REFERENCES disk(number) ON DELETE CASCADE,
  seq         INTEGER NOT NULL,
  path        TEXT NOT NULL,
  name        TEXT NOT NULL,
  ext         TEXT NOT NULL,
  is_dir      INTEGER NOT NULL,
  size        INTEGER,
  mtime       TEXT,
  attributes  INTEGER NOT NULL,
  crc32       TEXT,
  md5         TEXT,
  sha1        TEXT,
  record      INTEGER,
  PRIMARY KEY (disk, seq)
);
CREATE INDEX file_sha1  ON file(sha1);
CREATE INDEX file_crc32 ON file(crc32);
CREATE INDEX file_md5   ON file(md5);
CREATE INDEX file_size  ON file(size);
CREATE INDEX disk_sha1  ON disk(image_sha1);
CREATE INDEX disk_xxh3  ON disk(image_xxh3);
CREATE TABLE pending (
  number         INTEGER PRIMARY KEY,
  old_names_hash TEXT
);
)sql";

// kMigrations[v] brings a store of version v to v + 1.
const char* const kMigrations[] = {kSchemaV1};
// Keeps the table and the schema number in step, so that kMigrations[v] in Migrate stays inside
// the table for every v below kSideStoreSchema.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSideStoreSchema);

using Statement = SqliteStatement;

// A reason in the user's words for an SQLite result.
std::string ReasonOf(int code, sqlite3* db) {
  // Open turns on extended result codes, which keep the primary code in their low byte:
  // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "KORVANE.DB is locked by another program";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "KORVANE.DB is damaged (" + std::string(sqlite3_errstr(code)) + ")";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return "KORVANE.DB cannot be written here (" + std::string(sqlite3_errstr(code)) + ")";
    case SQLITE_FULL: return "the disk of KORVANE.DB is full";
    default: break;
  }
  // The connection's message belongs to its latest call, so a caller has to ask for the reason
  // before it runs a ROLLBACK.
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return "KORVANE.DB: " + std::string(message ? message : sqlite3_errstr(code));
}

// Runs one or more statements and stops at the first that fails. `why` is written only on failure,
// and the text from sqlite3_exec is freed unused because ReasonOf asks the connection itself.
bool Exec(sqlite3* db, const char* sql, std::string& why) {
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc == SQLITE_OK) return true;
  why = ReasonOf(rc, db);
  return false;
}

std::string HashOfNames(const std::string& names) { return Xxh3ShortHex(names); }

}  // namespace

std::string NamesHash(const std::vector<std::string>& fileEntries) { return HashOfNames(FileNamesText(fileEntries)); }

std::string NamesHash(const Disk& disk) { return HashOfNames(FileNamesText(disk)); }

std::string NamesHash(const DiskView& disk) { return HashOfNames(FileNamesText(disk)); }

// Returns a store object on every path, never null. When opening fails, db_ stays null and reason_
// says why; the methods that read or write facts test db_ first and answer with nothing or false.
std::unique_ptr<SideStore> SideStore::Open(const std::string& directory, Access access) {
  std::unique_ptr<SideStore> store(new SideStore());
  // An empty directory becomes ".", as the path would otherwise begin with "/" and point at the
  // root.
  std::string path = (directory.empty() ? std::string(".") : directory) + "/" + kSideStoreFile;
  const HostPathKind kind = KindOfHostPath(path);
  const bool exists = kind != HostPathKind::Missing;
  if (!exists && access == Access::Read) {
    store->reason_ = "there is no side store (KORVANE.DB) yet";
    return store;
  }
  if (kind == HostPathKind::Other) {
    store->reason_ = "KORVANE.DB is not a regular file";
    return store;
  }
  // A reader gets no CREATE flag, so looking for facts cannot make a file. NOFOLLOW refuses a path
  // that is a symbolic link. NOMUTEX leaves out the connection's own locking, so one store must
  // not be used by two threads at once.
  int flags = (access == Access::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
              SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and the message is in it, so
    // the reason is taken before the close.
    store->reason_ = ReasonOf(rc, db);
    sqlite3_close(db);
    return store;
  }
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  sqlite3_extended_result_codes(db, 1);
  store->db_ = db;
  store->writable_ = access == Access::Write;
  // Migrate works through db_ and writable_, so both are set before it, and the busy timeout too,
  // since its statements may meet another program's lock. If it refuses the store, db_ goes back
  // to null and the reason it gave remains.
  if (!store->Migrate()) {
    sqlite3_close(store->db_);
    store->db_ = nullptr;
  }
  return store;
}

std::unique_ptr<SideStore> SideStore::OpenBeside(FileSystem& files, const std::string& drivePrefix, Access access) {
  std::optional<std::string> dir = files.HostDirectoryOf(drivePrefix + kSideStoreFile);
  if (!dir) {
    std::unique_ptr<SideStore> store(new SideStore());
    store->reason_ = "the catalogue is not in a host directory";
    return store;
  }
  return Open(*dir, access);
}

// sqlite3_close does nothing for a null pointer, so a store that did not open can be destroyed
// like any other.
SideStore::~SideStore() { sqlite3_close(db_); }

std::string SideStore::UnavailableLine() const { return "facts unavailable: " + reason_; }

void SideStore::Fail(const std::string& why) { reason_ = why; }

// Gives -1 on failure, because 0 is a real answer: the version of a new file.
int SideStore::schemaVersion() {
  Statement s(db_, "PRAGMA user_version");
  if (!s.ok() || s.Step() != SQLITE_ROW) return -1;
  return static_cast<int>(s.Int(0));
}

// Checks the store is ours and of a schema this program knows; opened for
// writing, brings an older one up to date (a new store has version 0).
bool SideStore::Migrate() {
  std::string why;
  // The first read of the file: a damaged or foreign file fails here.
  Statement app(db_, "PRAGMA application_id");
  int rc = app.ok() ? app.Step() : sqlite3_errcode(db_);
  if (rc != SQLITE_ROW) {
    Fail(ReasonOf(rc, db_));
    return false;
  }
  std::int64_t application = app.Int(0);
  int version = schemaVersion();
  if (version < 0) {
    Fail(ReasonOf(sqlite3_errcode(db_), db_));
    return false;
  }
  if (version == 0 && application == 0) {
    // A new file, or a database of someone else's that happens to be here
    // under this name: only an empty one is taken.
    Statement tables(db_, "SELECT count(*) FROM sqlite_master");
    if (!tables.ok() || tables.Step() != SQLITE_ROW) {
      Fail(ReasonOf(sqlite3_errcode(db_), db_));
      return false;
    }
    if (tables.Int(0) != 0) {
      Fail("KORVANE.DB is not a side store of this catalogue (a database of another program)");
      return false;
    }
  } else if (application != kSideStoreApplicationId) {
    Fail("KORVANE.DB is not a side store of this catalogue (a database of another program)");
    return false;
  }
  // A newer schema is refused to readers as well, since its tables may differ from what the
  // statements here expect.
  if (version > kSideStoreSchema) {
    Fail("KORVANE.DB has schema " + std::to_string(version) + " of a newer KORVANE (this one knows " +
         std::to_string(kSideStoreSchema) + ")");
    return false;
  }
  if (version == kSideStoreSchema) {
    // SQLite keeps this setting per connection, not in the file, so it is made at each opening for
    // writing. ON DELETE CASCADE in the file table depends on it.
    if (writable_ && !Exec(db_, "PRAGMA foreign_keys = ON", why)) {
      Fail(why);
      return false;
    }
    return true;
  }
  if (!writable_) {
    Fail(version == 0 ? "there is no side store (KORVANE.DB) yet"
                      : "KORVANE.DB has the older schema " + std::to_string(version) +
                            " (the next add brings it up to date)");
    return false;
  }
  // Each step and its version number in one transaction: a cut leaves the
  // store at one version or the next.
  if (!Exec(db_, "BEGIN IMMEDIATE", why)) {
    Fail(why);
    return false;
  }
  for (int v = version; v < kSideStoreSchema; ++v) {
    std::string step = std::string(kMigrations[v]) + "PRAGMA user_version = " + std::to_string(v + 1) + ";";
    if (v == 0) step += "PRAGMA application_id = " + std::to_string(kSideStoreApplicationId) + ";";
    if (!Exec(db_, step.c_str(), why)) {
      // reason_ only takes the rollback's own message here; Fail must come after it to put the
      // real cause in place.
      Exec(db_, "ROLLBACK", reason_);
      Fail(why);
      return false;
    }
  }
  // Foreign keys are turned on after the COMMIT because the setting has no effect inside a
  // transaction.
  if (!Exec(db_, "COMMIT", why) || !Exec(db_, "PRAGMA foreign_keys = ON", why)) {
    Exec(db_, "ROLLBACK", reason_);
    Fail(why);
    return false;
  }
  return true;
}

// Reads one disk's row, and its files when asked. With a namesHash the row counts only under the
// fingerprint rule; an empty one skips the rule, as AllDiskRows needs. Nothing is returned both
// when no row counts and when reading fails, but only a failure changes reason_.
std::optional<DiskRow> SideStore::ReadRow(int number, bool withFiles, const std::string& namesHash) {
  Statement s(db_,
              "SELECT d.names_hash, d.source_path, d.source_size, d.source_mtime, d.image_size, d.image_crc32, "
              "d.image_md5, d.image_sha1, d.image_xxh3, d.added_at, d.files_total, "
              "(SELECT count(*) FROM pending p WHERE p.number = d.number), "
              "(SELECT p.old_names_hash FROM pending p WHERE p.number = d.number) "
              "FROM disk d WHERE d.number = ?1");
  if (!s.ok()) {
    Fail(ReasonOf(sqlite3_errcode(db_), db_));
    return std::nullopt;
  }
  s.Bind(1, number);
  int rc = s.Step();
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) Fail(ReasonOf(rc, db_));
    return std::nullopt;
  }
  DiskRow f;
  f.number = number;
  // Columns are counted from 0, bound values from 1; the indexes below follow the order of the
  // SELECT list and must change with it.
  f.namesHash = s.Text(0);
  if (!namesHash.empty()) {
    if (f.namesHash != namesHash) return std::nullopt;
    // Facts staged by an update that may not have landed count only when
    // the disk on file shows it did.
    if (s.Int(11) > 0 && s.OptText(12) == std::optional(f.namesHash)) return std::nullopt;
  }
  f.sourcePath = s.OptText(1);
  f.sourceSize = s.OptInt(2);
  f.sourceMtime = s.OptInt(3);
  f.imageSize = s.OptInt(4);
  f.imageCrc32 = s.OptText(5);
  f.imageMd5 = s.OptText(6);
  f.imageSha1 = s.OptText(7);
  f.imageXxh3 = s.OptText(8);
  f.addedAt = s.Int(9);
  f.filesTotal = static_cast<int>(s.Int(10));
  if (!withFiles) return f;
  Statement files(db_,
                  "SELECT seq, path, name, ext, is_dir, size, mtime, attributes, crc32, md5, sha1, record "
                  "FROM file WHERE disk = ?1 ORDER BY seq");
  if (!files.ok()) {
    Fail(ReasonOf(sqlite3_errcode(db_), db_));
    return std::nullopt;
  }
  files.Bind(1, number);
  while ((rc = files.Step()) == SQLITE_ROW) {
    FileRow file;
    file.seq = static_cast<int>(files.Int(0));
    file.path = files.Text(1);
    file.name = files.Text(2);
    file.ext = files.Text(3);
    file.isDir = files.Int(4) != 0;
    file.size = files.OptInt(5);
    file.mtime = files.OptText(6);
    file.attributes = static_cast<int>(files.Int(7));
    file.crc32 = files.OptText(8);
    file.md5 = files.OptText(9);
    file.sha1 = files.OptText(10);
    if (auto r = files.OptInt(11)) file.record = static_cast<int>(*r);
    f.files.push_back(std::move(file));
  }
  // Tells the end of the rows from a failure midway; a partly read file list is thrown away, not
  // returned as complete.
  if (rc != SQLITE_DONE) {
    Fail(ReasonOf(rc, db_));
    return std::nullopt;
  }
  return f;
}

std::optional<DiskRow> SideStore::FactsOf(const Disk& onFile, bool withFiles) {
  if (!db_) return std::nullopt;
  return ReadRow(onFile.number, withFiles, NamesHash(onFile));
}

namespace {

// Returns the lowest number whose facts still count. If disks 4 and 9 hold the value but the names
// of disk 4 have changed on file, the answer is 9. The numbers are collected first, so the query
// is over before onFile and FactsOf do their own reading.
std::optional<int> FirstCounting(sqlite3* db, const char* sql, const std::string& value,
                                 const std::function<std::optional<Disk>(int)>& onFile, SideStore& store) {
  std::vector<int> numbers;
  {
    Statement s(db, sql);
    if (!s.ok()) return std::nullopt;
    s.Bind(1, value);
    while (s.Step() == SQLITE_ROW) numbers.push_back(static_cast<int>(s.Int(0)));
  }
  for (int n : numbers) {
    std::optional<Disk> disk = onFile(n);
    if (disk && store.FactsOf(*disk, false)) return n;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> SideStore::DiskWithImage(const std::string& xxh3,
                                            const std::function<std::optional<Disk>(int)>& onFile) {
  if (!db_ || xxh3.empty()) return std::nullopt;
  return FirstCounting(db_, "SELECT number FROM disk WHERE image_xxh3 = ?1 ORDER BY number", xxh3, onFile, *this);
}

// Finds by path only disks that have no image checksum, such as those from CarryOverSideFile; a
// disk with one is found through DiskWithImage.
std::optional<int> SideStore::DiskWithSource(const std::string& sourcePath,
                                             const std::function<std::optional<Disk>(int)>& onFile) {
  if (!db_) return std::nullopt;
  return FirstCounting(db_, "SELECT number FROM disk WHERE source_path = ?1 AND image_xxh3 IS NULL ORDER BY number",
                       sourcePath, onFile, *this);
}

// Lists the rows as stored, without the fingerprint rule and without their files, so a row here
// may describe a disk that has since changed. Use FactsOf where the facts must hold for the disk
// on file.
std::vector<DiskRow> SideStore::AllDiskRows() {
  std::vector<DiskRow> rows;
  if (!db_) return rows;
  Statement s(db_, "SELECT number FROM disk ORDER BY number");
  if (!s.ok()) return rows;
  std::vector<int> numbers;
  while (s.Step() == SQLITE_ROW) numbers.push_back(static_cast<int>(s.Int(0)));
  for (int n : numbers) {
    if (auto row = ReadRow(n, false, "")) rows.push_back(std::move(*row));
  }
  return rows;
}

bool SideStore::MarkDisksOnFile(const std::vector<Disk>& onFile) {
  std::vector<DiskNames> names;
  names.reserve(onFile.size());
  for (const Disk& disk : onFile) names.push_back({disk.number, NamesHash(disk)});
  return MarkDisksOnFile(names);
}

// Replaces any earlier list. The table and views live in the connection's temp database, so a
// store opened for reading can have them and they vanish when it closes. Being views, they follow
// later changes to the facts.
bool SideStore::MarkDisksOnFile(const std::vector<DiskNames>& onFile) {
  if (!db_) return false;
  std::string why;
  // The fingerprint rule in SQL, as ReadRow applies it.
  if (!Exec(db_,
            "DROP VIEW IF EXISTS temp.current_file; DROP VIEW IF EXISTS temp.current_facts;"
            "DROP TABLE IF EXISTS temp.current_disk;"
            "CREATE TEMP TABLE current_disk (number INTEGER PRIMARY KEY, names_hash TEXT NOT NULL);"
            "CREATE TEMP VIEW current_facts AS SELECT d.* FROM main.disk d "
            "  JOIN temp.current_disk c ON c.number = d.number AND c.names_hash = d.names_hash "
            "  WHERE NOT EXISTS (SELECT 1 FROM main.pending p WHERE p.number = d.number "
            "                    AND p.old_names_hash IS d.names_hash);"
            "CREATE TEMP VIEW current_file AS SELECT f.* FROM main.file f "
            "  JOIN temp.current_facts d ON d.number = f.disk;",
            why)) {
    Fail(why);
    return false;
  }
  return AddDisksOnFile(onFile);
}

// Needs an earlier MarkDisksOnFile on the same store, which creates current_disk. A number given
// again takes the new fingerprint, and one transaction spares a commit for every row.
bool SideStore::AddDisksOnFile(const std::vector<DiskNames>& more) {
  if (!db_) return false;
  if (more.empty()) return true;
  std::string why;
  if (!Exec(db_, "BEGIN", why)) {
    Fail(why);
    return false;
  }
  {
    Statement insert(db_, "INSERT OR REPLACE INTO temp.current_disk (number, names_hash) VALUES (?1, ?2)");
    if (!insert.ok()) {
      Fail(ReasonOf(sqlite3_errcode(db_), db_));
      Exec(db_, "ROLLBACK", why);
      return false;
    }
    for (const DiskNames& disk : more) {
      insert.Bind(1, disk.number);
      insert.Bind(2, disk.namesHash);
      insert.Step();
      insert.Reset();
    }
  }
  if (!Exec(db_, "COMMIT", why)) {
    Fail(why);
    return false;
  }
  return true;
}

// First of the writer's two steps: stores the new facts of all the disks in one transaction, each
// with a pending row holding the names from before the update. Once the update is on file, Confirm
// removes those rows; after a cut, ResolvePending decides.
bool SideStore::Stage(const std::vector<StagedFacts>& disks) {
  if (!db_) return false;
  if (!writable_) {
    Fail("KORVANE.DB was opened for reading");
    return false;
  }
  std::string why;
  if (!Exec(db_, "BEGIN IMMEDIATE", why)) {
    Fail(why);
    return false;
  }
  auto fail = [&](int rc) {
    std::string rollback;
    // Takes the reason before the ROLLBACK, which would replace the connection's message.
    Fail(ReasonOf(rc, db_));
    Exec(db_, "ROLLBACK", rollback);
    return false;
  };
  {
    Statement pending(db_, "INSERT OR REPLACE INTO pending (number, old_names_hash) VALUES (?1, ?2)");
    Statement removeFiles(db_, "DELETE FROM file WHERE disk = ?1");
    Statement disk(db_,
                   "INSERT OR REPLACE INTO disk (number, names_hash, source_path, source_size, source_mtime, "
                   "image_size, image_crc32, image_md5, image_sha1, image_xxh3, added_at, files_total) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    Statement file(db_,
                   "INSERT INTO file (disk, seq, path, name, ext, is_dir, size, mtime, attributes, crc32, md5, "
                   "sha1, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (!pending.ok() || !removeFiles.ok() || !disk.ok() || !file.ok()) return fail(sqlite3_errcode(db_));
    for (const StagedFacts& staged : disks) {
      const DiskRow& f = staged.facts;
      pending.Bind(1, f.number);
      pending.Bind(2, staged.oldNamesHash);
      if (int rc = pending.Step(); rc != SQLITE_DONE) return fail(rc);
      pending.Reset();
      removeFiles.Bind(1, f.number);
      if (int rc = removeFiles.Step(); rc != SQLITE_DONE) return fail(rc);
      removeFiles.Reset();
      disk.Bind(1, f.number);
      disk.Bind(2, f.namesHash);
      disk.Bind(3, f.sourcePath);
      disk.Bind(4, f.sourceSize);
      disk.Bind(5, f.sourceMtime);
      disk.Bind(6, f.imageSize);
      disk.Bind(7, f.imageCrc32);
      disk.Bind(8, f.imageMd5);
      disk.Bind(9, f.imageSha1);
      disk.Bind(10, f.imageXxh3);
      // A time of 0 means not given, and the present time is stored.
      disk.Bind(11, f.addedAt ? f.addedAt : static_cast<std::int64_t>(std::time(nullptr)));
      disk.Bind(12, f.filesTotal);
      if (int rc = disk.Step(); rc != SQLITE_DONE) return fail(rc);
      disk.Reset();
      // The disk row has to be in before its files, as file.disk refers to it and foreign keys are
      // on. The old file rows were deleted above, so the same seq numbers can be used again.
      for (const FileRow& x : f.files) {
        file.Bind(1, f.number);
        file.Bind(2, x.seq);
        file.Bind(3, x.path);
        file.Bind(4, x.name);
        file.Bind(5, x.ext);
        file.Bind(6, x.isDir);
        file.Bind(7, x.size);
        file.Bind(8, x.mtime);
        file.Bind(9, x.attributes);
        file.Bind(10, x.crc32);
        file.Bind(11, x.md5);
        file.Bind(12, x.sha1);
        if (x.record) file.Bind(13, *x.record);
        if (int rc = file.Step(); rc != SQLITE_DONE) return fail(rc);
        file.Reset();
      }
    }
  }
  if (!Exec(db_, "COMMIT", why)) {
    std::string rollback;
    // A COMMIT that fails on a lock leaves the transaction open, and the next BEGIN would then
    // fail; the ROLLBACK ends it.
    Exec(db_, "ROLLBACK", rollback);
    Fail(why);
    return false;
  }
  return true;
}

// Second step, for after the update is on file: without its pending row a disk's facts count by
// fingerprint alone. A number with nothing pending is no error.
bool SideStore::Confirm(const std::vector<int>& numbers) {
  if (!db_) return false;
  std::string why;
  if (!Exec(db_, "BEGIN IMMEDIATE", why)) {
    Fail(why);
    return false;
  }
  {
    Statement clear(db_, "DELETE FROM pending WHERE number = ?1");
    for (int n : numbers) {
      clear.Bind(1, n);
      if (int rc = clear.Step(); rc != SQLITE_DONE) {
        Fail(ReasonOf(rc, db_));
        Exec(db_, "ROLLBACK", why);
        return false;
      }
      clear.Reset();
    }
  }
  if (!Exec(db_, "COMMIT", why)) {
    Fail(why);
    std::string rollback;
    Exec(db_, "ROLLBACK", rollback);
    return false;
  }
  return true;
}

// Settles what an interrupted update left between Stage and Confirm, by looking at each pending
// disk on file. With nothing pending it returns before taking the write lock.
bool SideStore::ResolvePending(const std::function<std::optional<Disk>(int)>& onFile) {
  if (!db_ || !writable_) return false;
  std::vector<std::pair<int, std::optional<std::string>>> rows;
  {
    Statement s(db_, "SELECT number, old_names_hash FROM pending");
    if (!s.ok()) return false;
    while (s.Step() == SQLITE_ROW) rows.emplace_back(static_cast<int>(s.Int(0)), s.OptText(1));
  }
  if (rows.empty()) return true;
  std::string why;
  if (!Exec(db_, "BEGIN IMMEDIATE", why)) {
    Fail(why);
    return false;
  }
  {
    Statement drop(db_, "DELETE FROM disk WHERE number = ?1");
    Statement dropFiles(db_, "DELETE FROM file WHERE disk = ?1");
    Statement names(db_, "SELECT names_hash FROM disk WHERE number = ?1");
    for (const auto& [number, old] : rows) {
      std::optional<std::string> now;
      if (std::optional<Disk> d = onFile(number)) now = NamesHash(*d);
      names.Bind(1, number);
      std::optional<std::string> staged = names.Step() == SQLITE_ROW ? std::optional(names.Text(0)) : std::nullopt;
      names.Reset();
      // With old A and staged B, a disk now showing B is kept and one showing A is dropped. Old A
      // and staged A proves nothing, so it is dropped too, as is a disk no longer on file. Stage
      // has already overwritten the earlier facts, so there are none to go back to.
      bool landed = staged && now == staged && old != staged;
      if (!landed) {
        dropFiles.Bind(1, number);
        dropFiles.Step();
        dropFiles.Reset();
        drop.Bind(1, number);
        drop.Step();
        drop.Reset();
      }
    }
  }
  // The pending rows go in the same transaction as the dropped facts, so after a cut they are
  // still there for the next run. If the DELETE fails, the COMMIT behind it is not run.
  if (!Exec(db_, "DELETE FROM pending; COMMIT", why)) {
    std::string rollback;
    Exec(db_, "ROLLBACK", rollback);
    Fail(why);
    return false;
  }
  return true;
}

// Removes a disk's facts and file rows together or not at all. A number without facts succeeds,
// since a DELETE that finds no rows still ends in SQLITE_DONE.
bool SideStore::Forget(int number) {
  if (!db_ || !writable_) return false;
  std::string why;
  if (!Exec(db_, "BEGIN IMMEDIATE", why)) {
    Fail(why);
    return false;
  }
  Statement files(db_, "DELETE FROM file WHERE disk = ?1");
  Statement disk(db_, "DELETE FROM disk WHERE number = ?1");
  files.Bind(1, number);
  disk.Bind(1, number);
  // Stops at the first step that fails, so the reason read next belongs to that step.
  if (files.Step() != SQLITE_DONE || disk.Step() != SQLITE_DONE || !Exec(db_, "COMMIT", why)) {
    Fail(ReasonOf(sqlite3_errcode(db_), db_));
    std::string rollback;
    Exec(db_, "ROLLBACK", rollback);
    return false;
  }
  return true;
}

}  // namespace korv
