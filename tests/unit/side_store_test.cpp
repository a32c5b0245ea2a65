// The side store KORVANE.DB: its schema as the sqlite3 shell reads it, the
// fingerprint rule, the writers' two steps and a cut between them, and the
// stores that cannot be used (missing, damaged, foreign, newer, locked).
#include "index/side_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/host/process.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::ScratchDirectory;
using test::WriteHostFile;

// Takes SideStore through its life on real files: made by a writer, filled by Stage and Confirm,
// read back by FactsOf, and refused when the file cannot be used. DiskWithNames makes the
// catalogue's side of a disk and RowFor the stored side, tied together by NamesHash, so a test
// makes facts stale by asking with a disk of other names. Results are checked through the class
// and also through the sqlite3 shell, a separate process that sees only what was committed. Locks
// are made with a second SQLite connection, which must let go before the shell or another writer
// can use the store.
Disk DiskWithNames(int number, const std::vector<std::pair<std::string, std::string>>& names) {
  Disk disk;
  disk.number = number;
  for (const auto& [name, ext] : names) {
    DiskFileEntry e;
    e.name = name;
    e.extension = ext;
    e.description = std::string(17, ' ');
    disk.files.push_back(e);
  }
  return disk;
}

// Builds facts that match this disk, as the hash is taken from its own names. Most other values
// are fixed; those of a file follow from its place, so they can be told apart: the second file
// gets seq 2, size 200 and record 2.
DiskRow RowFor(const Disk& disk, const std::string& source) {
  DiskRow f;
  f.number = disk.number;
  f.namesHash = NamesHash(disk);
  f.sourcePath = source;
  f.sourceSize = 1474560;
  f.imageSize = 1474560;
  f.imageCrc32 = "0badf00d";
  f.addedAt = 1000;
  f.filesTotal = static_cast<int>(disk.files.size());
  int seq = 0;
  for (const DiskFileEntry& e : disk.files) {
    FileRow file;
    // Raised before it is used, so sequence and record numbers start at 1 and the first file has
    // size 100, not 0.
    file.seq = ++seq;
    file.name = e.name;
    file.ext = e.extension;
    file.size = 100 * seq;
    file.mtime = "1987-03-17 12:00:00";
    file.attributes = 0x20;
    file.crc32 = "00000001";
    file.record = seq;
    f.files.push_back(file);
  }
  return f;
}

// The sqlite3 shell's answer to `sql` on the store in `dir`.
std::string Shell(const std::string& dir, const std::string& sql) {
  // Needs the sqlite3 program on the machine. The shell makes a database that does not exist yet,
  // which the case of another program's store relies on.
  ProcessResult r = RunProcess({"sqlite3", dir + "/KORVANE.DB", sql});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(SideStore, AMissingStoreIsUnavailableForReadingAndMadeForWriting) {
  ScratchDirectory dir;
  // The reader comes first: a writer would make the file, and then there would be no missing store
  // to see. That the writer still has to make it shows that reading leaves nothing usable behind.
  auto reader = SideStore::Open(dir.path(), SideStore::Access::Read);
  EXPECT_FALSE(reader->available());
  EXPECT_EQ(reader->UnavailableLine(), "facts unavailable: there is no side store (KORVANE.DB) yet");
  auto writer = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_TRUE(writer->available()) << writer->reason();
  EXPECT_EQ(writer->schemaVersion(), 1);
  EXPECT_EQ(Shell(dir.path(), "PRAGMA user_version;"), "1");
  EXPECT_EQ(Shell(dir.path(), "PRAGMA application_id;"), std::to_string(kSideStoreApplicationId));
  // The inner query sorts the names before group_concat joins them, so the answer does not hang on
  // the order in which the tables were made.
  EXPECT_EQ(Shell(dir.path(), "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                              "WHERE type = 'table' ORDER BY name);"),
            "disk file pending");
}

// The schema is an interface the sqlite3 shell reads (docs/side-store.md):
// its tables and columns, in order, as the shell sees them.
TEST(SideStore, TheSchemaIsTheDocumentedOne) {
  ScratchDirectory dir;
  ASSERT_TRUE(SideStore::Open(dir.path(), SideStore::Access::Write)->available());
  auto columns = [&](const std::string& table) {
    return Shell(dir.path(), "SELECT group_concat(name, ' ') FROM pragma_table_info('" + table + "');");
  };
  EXPECT_EQ(columns("disk"), "number names_hash source_path source_size source_mtime image_size image_crc32 "
                             "image_md5 image_sha1 image_xxh3 added_at files_total");
  EXPECT_EQ(columns("file"), "disk seq path name ext is_dir size mtime attributes crc32 md5 sha1 record");
  EXPECT_EQ(columns("pending"), "number old_names_hash");
  // Indexes that SQLite makes by itself for keys and unique columns have no SQL text, so this
  // condition leaves just the ones the schema names.
  EXPECT_EQ(Shell(dir.path(), "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = "
                              "'index' AND sql IS NOT NULL ORDER BY name);"),
            "disk_sha1 disk_xxh3 file_crc32 file_md5 file_sha1 file_size");
}

// The step from no schema to this one is one transaction: a store that
// cannot be written (held by another program, a read-only file) stays as it
// was, unavailable with its reason, and is made whole by the next writer
// that can write it.
TEST(SideStore, AMigrationThatCannotBeWrittenLeavesTheStoreAsItWas) {
  {
    ScratchDirectory dir;
    // SQLite takes a file of zero bytes as an empty database, so opening it for writing has to
    // make the schema, and a size still at 0 afterwards proves that nothing was written.
    WriteHostFile(dir / "KORVANE.DB", "");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "KORVANE.DB").c_str(), &other), SQLITE_OK);
    // An exclusive transaction takes the lock at once, without having to write anything itself.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
    EXPECT_FALSE(store->available());
    EXPECT_EQ(store->reason(), "KORVANE.DB is locked by another program");
    // Closes the refused store before the lock goes, so it has no later chance to write and the
    // size checked below is what the refusal left.
    store.reset();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(std::filesystem::file_size(dir / "KORVANE.DB"), 0u);
    auto again = SideStore::Open(dir.path(), SideStore::Access::Write);
    ASSERT_TRUE(again->available()) << again->reason();
    EXPECT_EQ(again->schemaVersion(), kSideStoreSchema);
  }
  ScratchDirectory dir;
  WriteHostFile(dir / "KORVANE.DB", "");
  std::filesystem::permissions(dir / "KORVANE.DB", std::filesystem::perms::owner_read);
  // Permission bits do not hold back a user such as root. The file would then be writable and the
  // refusal below could not happen, so the test is skipped from here on.
  if (access((dir / "KORVANE.DB").c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who writes any file";
  auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
  EXPECT_FALSE(store->available());
  EXPECT_EQ(store->reason().rfind("KORVANE.DB cannot be written here", 0), 0u) << store->reason();
  store.reset();
  EXPECT_EQ(std::filesystem::file_size(dir / "KORVANE.DB"), 0u);
  // Only the permission changes between the two attempts, so the success that follows shows that
  // the refused one left nothing in the way.
  std::filesystem::permissions(dir / "KORVANE.DB", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto again = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_TRUE(again->available()) << again->reason();
  EXPECT_EQ(again->schemaVersion(), kSideStoreSchema);
}

TEST(SideStore, FactsCountWhileTheDiskOnFileHoldsTheSameNames) {
  ScratchDirectory dir;
  // Names and extensions are padded with blanks to 8 and 3 characters, and they come back from the
  // store with the padding.
  Disk disk = DiskWithNames(6, {{"GAME    ", "EXE"}, {"README  ", "TXT"}});
  {
    auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
    // The path has both kinds of quotes and a piece of SQL in it. It has to come back letter for
    // letter, with the table still there. The nullopt says that no disk was on file under this
    // number before.
    ASSERT_TRUE(store->Stage({{RowFor(disk, "/shelf/a'b\"; DROP TABLE disk; --.img"), std::nullopt}}));
    ASSERT_TRUE(store->Confirm({6}));
  }
  // The writer went out of scope with the block above, so these facts come from the file and not
  // from anything the writer still held.
  auto store = SideStore::Open(dir.path(), SideStore::Access::Read);
  ASSERT_TRUE(store->available()) << store->reason();
  std::optional<DiskRow> facts = store->FactsOf(disk);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->sourcePath, "/shelf/a'b\"; DROP TABLE disk; --.img");
  ASSERT_EQ(facts->files.size(), 2u);
  EXPECT_EQ(facts->files[1].name, "README  ");
  EXPECT_EQ(facts->files[1].size, 200);
  EXPECT_EQ(facts->files[1].record, 2);

  // Descriptions changed: still the same disk.
  Disk described = disk;
  // Only the description differs, and it is not part of what NamesHash compares.
  described.files[0].description = "A GAME           ";
  EXPECT_TRUE(store->FactsOf(described));
  // Another floppy under the number, a file deleted, another number: stale.
  EXPECT_FALSE(store->FactsOf(DiskWithNames(6, {{"GAME    ", "EXE"}})));
  EXPECT_FALSE(store->FactsOf(DiskWithNames(6, {{"OTHER   ", "EXE"}, {"README  ", "TXT"}})));
  Disk seven = disk;
  // The names are the same but nothing was stored under 7, so equal names alone do not lend one
  // disk the facts of another.
  seven.number = 7;
  EXPECT_FALSE(store->FactsOf(seven));
  // The shell sees what was written, the path as given.
  EXPECT_EQ(Shell(dir.path(), "SELECT count(*) FROM file WHERE disk = 6;"), "2");
}

TEST(SideStore, TheViewsForQueriesApplyTheFingerprintRule) {
  ScratchDirectory dir;
  Disk one = DiskWithNames(1, {{"A       ", "COM"}});
  Disk two = DiskWithNames(2, {{"B       ", "COM"}});
  auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_TRUE(store->Stage({{RowFor(one, "/a"), std::nullopt}, {RowFor(two, "/b"), std::nullopt}}));
  ASSERT_TRUE(store->Confirm({1, 2}));
  // Disk 2 now holds another floppy.
  ASSERT_TRUE(store->MarkDisksOnFile({one, DiskWithNames(2, {{"C       ", "COM"}})}));
  sqlite3_stmt* s = nullptr;
  // Asks through the store's own connection and not through the shell, after MarkDisksOnFile has
  // told that connection what the catalogue holds now. Both disks have a confirmed file, but the
  // names of disk 2 have changed from B.COM to C.COM, so "1" is the whole answer.
  ASSERT_EQ(sqlite3_prepare_v2(store->database(), "SELECT group_concat(disk) FROM current_file", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "1");
  // The statement has to be finalized before the store closes, since SQLite does not fully close a
  // connection that still has statements open.
  sqlite3_finalize(s);
}

// A cut between Stage and Confirm: the data files may hold the new disk
// (the update landed) or the old one (it did not).
TEST(SideStore, StagedFactsCountOnlyWhereTheUpdateShowsItLanded) {
  // One row per situation after the cut; counts is the expected answer, both before and after the
  // next writer has settled it.
  struct Case {
    const char* what;
    bool oldDisk;          // a disk was on file under the number before
    bool oldSameNames;     // ... with the names of the new one
    bool landed;           // the data files hold the new disk after the cut
    bool counts;
  };
  // Staged facts count if the disk on file has the new names and these differ from the old ones.
  // With OLD.EXE before and NEW.EXE on file, the update must have landed. With the same names
  // before and after, the disk on file looks alike either way, so the facts do not count even
  // where it did land.
  const Case cases[] = {
      {"a new number, landed", false, false, true, true},
      {"a new number, not landed", false, false, false, false},
      {"another floppy again, landed", true, false, true, true},
      {"another floppy again, not landed", true, false, false, false},
      {"the same names again, landed", true, true, true, false},
      {"the same names again, not landed", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    Disk newDisk = DiskWithNames(3, {{"NEW     ", "EXE"}});
    Disk oldDisk = c.oldSameNames ? newDisk : DiskWithNames(3, {{"OLD     ", "EXE"}});
    auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
    std::optional<std::string> oldHash;
    // Stays empty for a number that was free. Otherwise this is the hash Stage is given to tell
    // the old disk from the new one.
    if (c.oldDisk) oldHash = NamesHash(oldDisk);
    ASSERT_TRUE(store->Stage({{RowFor(newDisk, "/new"), oldHash}}));
    // no Confirm: the cut
    std::vector<Disk> onFile;
    // With neither a landed update nor an old disk, the list stays empty: the number is free, and
    // the resolver below answers nullopt.
    if (c.landed) onFile.push_back(newDisk);
    else if (c.oldDisk) onFile.push_back(oldDisk);
    // Asked while the entry is still pending, so FactsOf has to judge by itself, before any writer
    // has tidied up.
    bool counts = !onFile.empty() && store->FactsOf(onFile[0]).has_value();
    EXPECT_EQ(counts, c.counts);
    // The next writer resolves them the same way, and they stay so.
    ASSERT_TRUE(store->ResolvePending([&](int) { return onFile.empty() ? std::nullopt : std::optional(onFile[0]); }));
    EXPECT_EQ(Shell(dir.path(), "SELECT count(*) FROM pending;"), "0");
    bool after = !onFile.empty() && store->FactsOf(onFile[0]).has_value();
    // Settling must not change the answer: facts that counted stay, and those that did not are not
    // brought to life.
    EXPECT_EQ(after, c.counts);
  }
}

TEST(SideStore, AStoreThatCannotBeUsedIsUnavailableInOneLine) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;
    const char* reason;
  };
  // Each make puts one unusable thing under the store's name, and the reason must match in full.
  const Case cases[] = {
      {"damaged", [](const std::string& d) { WriteHostFile(d + "/KORVANE.DB", std::string(4096, 'x')); },
       "KORVANE.DB is damaged (file is not a database)"},
      {"another program's",
       [](const std::string& d) { Shell(d, "CREATE TABLE t (x); INSERT INTO t VALUES (1);"); },
       "KORVANE.DB is not a side store of this catalogue (a database of another program)"},
      {"newer",
       [](const std::string& d) {
         // The application id is the right one, so it is the schema number 7 that turns the store
         // away.
         Shell(d, "PRAGMA application_id = " + std::to_string(kSideStoreApplicationId) + "; PRAGMA user_version = 7;");
       },
       "KORVANE.DB has schema 7 of a newer KORVANE (this one knows 1)"},
      {"a folder", [](const std::string& d) { std::filesystem::create_directory(d + "/KORVANE.DB"); },
       "KORVANE.DB is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    c.make(dir.path());
    // A folder cannot be dumped, so the text stays empty and the comparison at the end is left out
    // for it.
    std::string before = std::filesystem::is_regular_file(dir / "KORVANE.DB") ? Shell(dir.path(), ".dump") : "";
    for (auto access : {SideStore::Access::Read, SideStore::Access::Write}) {
      auto store = SideStore::Open(dir.path(), access);
      EXPECT_FALSE(store->available());
      EXPECT_EQ(store->UnavailableLine(), std::string("facts unavailable: ") + c.reason);
      // Even with nothing to store, Stage reports failure, so its result cannot hide that the
      // store is unavailable.
      EXPECT_FALSE(store->Stage({}));
      EXPECT_FALSE(store->FactsOf(DiskWithNames(1, {})));
    }
    // Opened for writing, it was not changed.
    if (!before.empty()) { EXPECT_EQ(Shell(dir.path(), ".dump"), before); }
  }
}

TEST(SideStore, AStoreLockedByAnotherProgramRefusesTheWriteAndChangesNothing) {
  ScratchDirectory dir;
  Disk disk = DiskWithNames(4, {{"A       ", "COM"}});
  { ASSERT_TRUE(SideStore::Open(dir.path(), SideStore::Access::Write)->available()); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "KORVANE.DB").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
  // Two courses are accepted: the lock may already be noticed on opening, or only when Stage wants
  // to write. In both, reason() has to name the lock afterwards, so a failed Stage sets it too.
  if (store->available()) {
    EXPECT_FALSE(store->Stage({{RowFor(disk, "/a"), std::nullopt}}));
  }
  EXPECT_EQ(store->reason(), "KORVANE.DB is locked by another program");
  auto reader = SideStore::Open(dir.path(), SideStore::Access::Read);
  EXPECT_FALSE(reader->available());
  EXPECT_EQ(reader->UnavailableLine(), "facts unavailable: KORVANE.DB is locked by another program");
  // The lock has to go before the shell is asked, since the shell would be kept out by it as well.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Shell(dir.path(), "SELECT count(*) FROM disk;"), "0");
}

TEST(SideStore, AnEmptyDatabaseFileIsMadeAStoreAndAStoreOpenedAgainStaysAsItWas) {
  ScratchDirectory dir;
  WriteHostFile(dir / "KORVANE.DB", "");
  Disk disk = DiskWithNames(9, {{"A       ", "COM"}});
  {
    auto store = SideStore::Open(dir.path(), SideStore::Access::Write);
    ASSERT_TRUE(store->available()) << store->reason();
    ASSERT_TRUE(store->Stage({{RowFor(disk, "/a"), std::nullopt}}));
    ASSERT_TRUE(store->Confirm({9}));
  }
  // Taken after the first writer has closed, so the comparison covers what the second opening does
  // to a finished store.
  std::string schema = Shell(dir.path(), ".schema");
  auto again = SideStore::Open(dir.path(), SideStore::Access::Write);
  ASSERT_TRUE(again->available());
  EXPECT_EQ(Shell(dir.path(), ".schema"), schema);
  // An equal schema alone would not show that the rows are still there; the confirmed facts have
  // to survive the second opening too.
  EXPECT_TRUE(again->FactsOf(disk));
}

}  // namespace
}  // namespace korv
