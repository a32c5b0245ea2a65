// The fixture store: the schema of the contract, rows inserted with bound
// values.
#include "tests/support/side_store_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "index/catalogue_snapshot.h"
#include <map>

#include "index/side_store.h"
#include "platform/host/cp437.h"
#include "store/text_rules.h"
#include "tests/support/memory_file_system.h"

namespace korv::test {

namespace {


// Makes catalogues with matching file facts for tests, and writes such facts into a real SQLite
// store. The store class creates the schema, then a second, direct connection fills in the rows
// within one transaction. Name fingerprints come from the catalogue's own bytes, read back through
// an in-memory file system. Checksums are made from seed strings instead of file contents, so two
// files count as equal when their seeds are equal.
void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : "?";
    // The message is copied above because this frees the buffer it lies in.
    sqlite3_free(error);
    throw std::runtime_error("fixture store: " + why);
  }
}

// Empty text becomes NULL, which is how an unknown checksum or date is stored. SQLITE_TRANSIENT
// makes SQLite take its own copy, so callers may pass temporaries that are gone before the
// statement runs.
void BindText(sqlite3_stmt* s, int i, const std::string& text) {
  if (text.empty()) sqlite3_bind_null(s, i);
  else sqlite3_bind_text(s, i, text.c_str(), -1, SQLITE_TRANSIENT);
}

// Only a missing number becomes NULL; a size of 0, as of an empty file, is stored as 0.
void BindNumber(sqlite3_stmt* s, int i, const std::optional<std::int64_t>& n) {
  if (n) sqlite3_bind_int64(s, i, *n);
  else sqlite3_bind_null(s, i);
}

// Repeats 16-digit blocks until there are enough, then cuts: 40 digits take three blocks, 8 take
// one. The values rest on std::hash, which may differ between standard libraries, so tests should
// call these helpers and not write the digits down.
std::string HexOf(const std::string& seed, std::size_t digits) {
  std::string out;
  std::size_t h = std::hash<std::string>{}(seed);
  while (out.size() < digits) {
    char part[17];
    std::snprintf(part, sizeof part, "%016zx", h);
    out += part;
    h = h * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  return out.substr(0, digits);
}

}  // namespace

std::string Sha1Like(const std::string& seed) { return HexOf(seed, 40); }
// The suffix gives the CRC a seed of its own; without it, it would be the first 8 digits of the
// SHA-1 of the same seed.
std::string Crc32Like(const std::string& seed) { return HexOf(seed + "/crc", 8); }
std::string Md5Like(const std::string& seed) { return HexOf(seed + "/md5", 32); }

// Goes through the three files' bytes and the real reader, so fingerprints are computed from what
// a catalogue on disk would give.
CatalogueSnapshot SnapshotOf(const CatalogueData& data) {
  MemoryFileSystem files;
  files["FIUSE.DAT"] = data.SettingsBytes();
  files["DSKPRT.DAT"] = data.PointerBytes();
  files["RFILE.DAT"] = data.RecordFileBytes();
  return ReadCatalogue(files);
}

std::string NamesHashOf(const CatalogueData& data, int number) {
  std::optional<Disk> disk = DiskOf(SnapshotOf(data), number);
  if (!disk) throw std::runtime_error("fixture store: no disk " + std::to_string(number));
  return NamesHash(*disk);
}

void WriteSideStore(const std::string& path, const CatalogueData& data, const std::vector<StoredDisk>& disks,
                    int userVersion, std::int64_t applicationId) {
  // An old store would keep its rows. The store below is opened by directory and picks its own
  // file name, so `path` must end in that name, or the inserts would find no tables.
  std::filesystem::remove(path);
  // The schema made by the store itself, the rows by the schema's columns.
  std::unique_ptr<SideStore> made =
      SideStore::Open(std::filesystem::path(path).parent_path().string(), SideStore::Access::Write);
  if (!made->available()) throw std::runtime_error("fixture store: " + made->reason());
  // Closes the store's connection before the direct one opens the same file.
  made.reset();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("fixture store: cannot open " + path);
  Exec(db, "PRAGMA user_version = " + std::to_string(userVersion) + "; PRAGMA application_id = " +
               std::to_string(applicationId) + ";");
  Exec(db, "BEGIN");
  // The fingerprints of the catalogue's disks, read once.
  std::map<int, std::string> hashes;
  for (const Disk& d : DisksOf(SnapshotOf(data))) hashes[d.number] = NamesHash(d);
  sqlite3_stmt* disk = nullptr;
  sqlite3_stmt* file = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO disk VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &disk, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO file VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &file, nullptr);
  for (const StoredDisk& d : disks) {
    sqlite3_bind_int(disk, 1, d.number);
    // A fingerprint given by the test wins over the computed one. A disk that is not in the
    // catalogue finds an empty entry here and gets NULL.
    BindText(disk, 2, d.namesHash.empty() ? hashes[d.number] : d.namesHash);
    BindText(disk, 3, d.sourcePath);
    BindNumber(disk, 4, d.sourceSize);
    BindNumber(disk, 5, d.sourceMtime);
    BindNumber(disk, 6, d.imageSize);
    BindText(disk, 7, d.imageCrc32);
    BindText(disk, 8, d.imageMd5);
    BindText(disk, 9, d.imageSha1);
    BindText(disk, 10, d.imageXxh3);
    sqlite3_bind_int64(disk, 11, 1700000000);
    sqlite3_bind_int(disk, 12, static_cast<int>(d.files.size()));
    if (sqlite3_step(disk) != SQLITE_DONE) throw std::runtime_error(std::string("fixture store: ") + sqlite3_errmsg(db));
    // A reset keeps the old bindings, so every column has to be bound again for each row, NULLs
    // included.
    sqlite3_reset(disk);
    // `seq` counts all the files, `record` only those with a catalogue record. On disk 1 of the
    // small shelf, AB, README and GAMES get records 1 to 3, and PAC has seq 4 and a NULL record.
    int seq = 0, record = 1;
    for (const StoredFile& f : d.files) {
      sqlite3_bind_int(file, 1, d.number);
      sqlite3_bind_int(file, 2, ++seq);
      sqlite3_bind_text(file, 3, f.path.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(file, 4, f.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(file, 5, f.extension.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(file, 6, f.isDir ? 1 : 0);
      BindNumber(file, 7, f.isDir ? std::nullopt : f.size);
      BindText(file, 8, f.mtime);
      sqlite3_bind_int(file, 9, f.isDir ? 0x10 : 0x20);
      // A file with a SHA-1 gets its missing CRC and MD5 derived from it, so equal contents agree
      // in all three. Without a SHA-1, those not given stay NULL.
      bool known = !f.sha1.empty();
      BindText(file, 10, !f.crc32.empty() ? f.crc32 : known ? Crc32Like(f.sha1) : "");
      BindText(file, 11, !f.md5.empty() ? f.md5 : known ? Md5Like(f.sha1) : "");
      BindText(file, 12, f.sha1);
      BindNumber(file, 13, f.hasRecord ? std::optional<std::int64_t>(record++) : std::nullopt);
      if (sqlite3_step(file) != SQLITE_DONE) throw std::runtime_error(std::string("fixture store: ") + sqlite3_errmsg(db));
      sqlite3_reset(file);
    }
  }
  // Both statements must be finalized before the close, which SQLite refuses while any is left.
  sqlite3_finalize(disk);
  sqlite3_finalize(file);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

std::vector<StoredDisk> FactsOfFullCatalogue(const CatalogueData& data, int filesPerDisk) {
  std::vector<StoredDisk> disks;
  // A fixed start makes the same facts on each run. It must not be zero, from which these shifts
  // never get away.
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (const Disk& disk : DisksOf(SnapshotOf(data))) {
    StoredDisk stored{.number = disk.number, .sourcePath = "/shelf/disk" + std::to_string(disk.number) + ".img"};
    std::string image = "image " + std::to_string(disk.number);
    // Disks 50, 100 and so on take the image of the disk before them in the list, giving pairs of
    // identical images. The empty check guards back().
    if (disk.number % 50 == 0 && !disks.empty()) image = "image " + std::to_string(disks.back().number);
    stored.imageSha1 = Sha1Like(image);
    stored.imageCrc32 = Crc32Like(image);
    stored.imageMd5 = Md5Like(image);
    for (int k = 0; k < filesPerDisk; ++k) {
      std::uint64_t r = next();
      // About a third of the files draw from 2000 shared contents, so duplicates turn up across
      // disks: r = 6003 gives "pool 1". The rest are unique by disk and position.
      std::string content = r % 3 == 0 ? "pool " + std::to_string(r / 3 % 2000)
                                        : "own " + std::to_string(disk.number) + "/" + std::to_string(k);
      // Size and date come from the content's hash, so copies of one content agree in them too.
      std::uint64_t h = std::hash<std::string>{}(content);
      StoredFile f;
      // The first files take the names of the disk's records; those beyond them go into GAMES
      // without a record. With `filesPerDisk` below the record count, the last records get no
      // facts.
      bool record = static_cast<std::size_t>(k) < disk.files.size();
      if (record) {
        f.name = Cp437ToUtf8(Trim(disk.files[static_cast<std::size_t>(k)].name));
        f.extension = Cp437ToUtf8(Trim(disk.files[static_cast<std::size_t>(k)].extension));
      } else {
        f.path = "GAMES";
        f.name = "FILE" + std::to_string(k);
        f.extension = "DAT";
        f.hasRecord = false;
      }
      f.size = static_cast<std::int64_t>(h % 60000) + 1;
      char date[32];
      // Each divisor is the product of the ranges before it (168 = 14 * 12, 4704 = 168 * 28), so
      // the fields vary independently. Days stop at 28 to be valid in any month. h = 200 gives
      // 1986-03-02 00:00:00.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", 1982 + static_cast<int>(h % 14),
                    1 + static_cast<int>(h / 14 % 12), 1 + static_cast<int>(h / 168 % 28), static_cast<int>(h / 4704 % 24),
                    static_cast<int>(h / 112896 % 60), static_cast<int>(h / 6773760 % 30) * 2);
      f.mtime = date;
      f.sha1 = Sha1Like(content);
      stored.files.push_back(std::move(f));
    }
    disks.push_back(std::move(stored));
  }
  return disks;
}

// Six disks, each a different case: an original, its copy, a partial overlap, a subset, outdated
// facts and no facts. Changing a name, size or checksum here can change which case a disk stands
// for.
ShelfWithFacts SmallShelfWithFacts() {
  ShelfWithFacts shelf;
  CatalogueData& data = shelf.data;
  data.AddDisk({1, "UTILS", "1000", "", {{"AB", "COM"}, {"README", ""}, {"GAMES", ""}}});
  data.AddDisk({2, "UTILS COPY", "1000", "", {{"AB", "COM"}, {"README", ""}, {"GAMES", ""}}});
  data.AddDisk({3, "BACKUP", "2000", "", {{"AB", "COM"}, {"README2", ""}, {"BIG", "DAT"}, {"EMPTY", "TXT"}}});
  data.AddDisk({4, "SUBSET", "3000", "", {{"AB", "COM", "the compiler"}}});
  data.AddDisk({5, "STALE", "4000", "", {{"NEW", "TXT"}}});
  data.AddDisk({6, "NOFACTS", "5000", "", {{"AB", "COM"}}});
  const std::vector<StoredFile> utils = {
      {.name = "AB", .extension = "COM", .size = 100, .mtime = "1991-03-04 10:00:00", .sha1 = kContentX},
      {.name = "README", .size = 50, .mtime = "1990-12-31 23:59:58", .sha1 = kContentR},
      {.name = "GAMES", .size = std::nullopt, .mtime = "1988-05-01 09:00:00", .isDir = true},
      {.path = "GAMES", .name = "PAC", .extension = "EXE", .size = 2000, .mtime = "1988-05-01 09:00:00",
       .sha1 = kContentP, .hasRecord = false}};
  StoredDisk one{.number = 1, .sourcePath = "/shelf/utils.img", .imageSha1 = Sha1Like("image U"),
                 .imageCrc32 = Crc32Like("image U"), .imageMd5 = Md5Like("image U"), .files = utils};
  // Copied whole, so disk 2 has the same files and image checksums as disk 1; only number and path
  // differ.
  StoredDisk two = one;
  two.number = 2;
  two.sourcePath = "/shelf/utils copy.img";
  // README2 has the content of README on disk 1 under another name and date, while BIG and EMPTY
  // are on no other disk.
  StoredDisk three{.number = 3, .sourcePath = "/shelf/backup.img", .imageSha1 = Sha1Like("image B"),
                   .files = {{.name = "AB", .extension = "COM", .size = 100, .mtime = "1991-03-04 10:00:00",
                              .sha1 = kContentX},
                             {.name = "README2", .size = 50, .mtime = "1992-01-01 00:00:00", .sha1 = kContentR},
                             {.name = "BIG", .extension = "DAT", .size = 5000, .mtime = "1992-06-30 18:30:00",
                              .sha1 = kContentB},
                             {.name = "EMPTY", .extension = "TXT", .size = 0, .mtime = "1992-01-01 00:00:00",
                              .sha1 = kContentEmpty}}};
  StoredDisk four{.number = 4, .sourcePath = "/shelf/subset.img", .imageSha1 = Sha1Like("image S"),
                  .files = {{.name = "AB", .extension = "COM", .size = 100, .mtime = "1991-03-04 10:00:00",
                             .sha1 = kContentX}}};
  // The fixed fingerprint is stored as it is, and the facts name OLD.TXT where the catalogue has
  // NEW.TXT. The image checksum is that of disks 1 and 2.
  StoredDisk five{.number = 5, .namesHash = "0123456789abcdef", .imageSha1 = Sha1Like("image U"),
                  .files = {{.name = "OLD", .extension = "TXT", .size = 100, .sha1 = kContentX}}};
  // Disk 6 is left out, so it is in the catalogue but has no row in the store.
  shelf.disks = {one, two, three, four, five};
  return shelf;
}

}  // namespace korv::test
