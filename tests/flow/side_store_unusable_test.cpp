// KORVANE3 beside a side store it cannot use (damaged, another program's
// database, held by another program's exclusive lock, of a newer schema): a whole session (the review,
// F2 of a floppy, a search that finds the new disk's file, F10) works as it
// does without a store, the three data files come out byte for byte as
// after the same session with no store at all, the store is left as it was,
// and one line at the end says the facts were unavailable.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "catalog/catalogue.h"
#include "platform/host/process.h"
#include "tests/flow/review_fixture.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using review_test::WatchedMachine;
using test::FatFile;
using test::FatFormat;
using test::FatImage;

struct Session {
  int exitCode = -1;
  std::string settings, pointers, records;
  std::string report;
  std::string store;               // KORVANE.DB after the session
  std::vector<std::string> names;  // the files of the directory after it
  bool reviewShown = false;   // the review showed disk 1
  bool searchFound = false;   // the search listed the new disk's file
};

// The session on a catalogue of two disks, drive A on `image`; `beside`
// puts a store (or nothing) next to the data files first and may hold it
// for the session's length.
Session RunSession(const std::string& image, const std::function<void(const std::string& dir)>& beside) {
  WatchedMachine vm;
  vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog");  // the shipped title file
  test::CatalogueData data;
  data.AddDisk({.number = 1, .volume = "TOOLS", .freeBytes = "360000", .files = {{"EDIT", "COM"}}});
  data.AddDisk({.number = 2, .volume = "GAMES", .freeBytes = "123456", .files = {{"PAC", "EXE"}}});
  data.WriteTo(vm);
  beside(vm.dir());
  vm.drives().Set('A', image);
  vm.Type("n");                    // no change of the configuration
  vm.Press(keys::F(3));            // the review: disk 1, no comment mode, the next, back
  vm.Type("1\rN+M");
  vm.Press(keys::F(2));            // F2: the floppy in A as disk 3, its label, no comment
  vm.Type(" \r\r\r");
  vm.Type("m");
  vm.Press(keys::F(4));            // the search by extension
  vm.Press(keys::F(4));
  vm.Type("TXT\r");
  vm.Type("M");
  vm.Press(keys::F(10));           // saved and ended
  Session s;
  {
    Catalogue c(vm);
    try {
      s.exitCode = RunScreens(c, {StartUp});
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the session waits for a key after its script";
    }
  }
  s.settings = vm.ReadFile("FIUSE.DAT");
  s.pointers = vm.ReadFile("DSKPRT.DAT");
  s.records = vm.ReadFile("RFILE.DAT");
  s.report = vm.report();
  if (fs::exists(vm.dir() + "/KORVANE.DB")) s.store = test::ReadHostFile(vm.dir() + "/KORVANE.DB");
  for (const auto& entry : fs::directory_iterator(vm.dir())) s.names.push_back(entry.path().filename().string());
  std::sort(s.names.begin(), s.names.end());
  for (std::size_t k = 0; k < vm.waits.size(); ++k) {
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += vm.RowAt(static_cast<int>(k), row) + "\n";
    s.reviewShown = s.reviewShown || screen.find("TOOLS") != std::string::npos;
    s.searchFound = s.searchFound || screen.find("     3  ONE     .TXT") != std::string::npos;
  }
  return s;
}

std::string Shell(const std::string& db, const std::string& sql) {
  ProcessResult r = RunProcess({"sqlite3", db, sql});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  return r.out;
}

TEST(SideStoreUnusable, Korvane3WorksAsWithoutAStoreAndSaysSoInOneLine) {
  test::ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k360K, std::string("NEWDISK"));
  image.Add({FatFile("ONE.TXT", "1"), FatFile("TWO.COM", "2")});

  // No store at all (F2 makes one).
  const Session plain = RunSession(image.path(), [](const std::string&) {});
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_TRUE(plain.reviewShown);
  ASSERT_TRUE(plain.searchFound);
  EXPECT_EQ(plain.report.find("facts"), std::string::npos) << plain.report;

  sqlite3* holder = nullptr;
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;
    const char* line;
  };
  const Case cases[] = {
      {"damaged", [](const std::string& dir) { test::WriteHostFile(dir + "/KORVANE.DB", std::string(8192, 'x')); },
       "KORVANE3: facts unavailable: KORVANE.DB is damaged (file is not a database)\n"},
      {"newer",
       [](const std::string& dir) {
         Shell(dir + "/KORVANE.DB", "PRAGMA application_id = 1263489622; PRAGMA user_version = 9; CREATE TABLE later (x);");
       },
       "KORVANE3: facts unavailable: KORVANE.DB has schema 9 of a newer KORVANE (this one knows 1)\n"},
      {"another program's database",
       [](const std::string& dir) { Shell(dir + "/KORVANE.DB", "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);"); },
       "KORVANE3: facts unavailable: KORVANE.DB is not a side store of this catalogue (a database of another program)\n"},
      {"locked by another program",
       [&holder](const std::string& dir) {
         // A store as an add made it, then held with an exclusive lock by
         // another connection for the whole session.
         Shell(dir + "/KORVANE.DB", "PRAGMA application_id = 1263489622; PRAGMA user_version = 1; "
                                    "CREATE TABLE disk (number INTEGER PRIMARY KEY, names_hash TEXT NOT NULL);");
         ASSERT_EQ(sqlite3_open((dir + "/KORVANE.DB").c_str(), &holder), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
       },
       "KORVANE3: facts unavailable: KORVANE.DB is locked by another program\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string storeBefore;
    const Session s = RunSession(image.path(), [&](const std::string& d) {
      c.make(d);
      storeBefore = test::ReadHostFile(d + "/KORVANE.DB");
    });
    if (holder) {
      sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
      holder = nullptr;
    }
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_TRUE(s.reviewShown);
    EXPECT_TRUE(s.searchFound);
    EXPECT_EQ(s.settings, plain.settings);
    EXPECT_EQ(s.pointers, plain.pointers);
    EXPECT_EQ(s.records, plain.records);
    EXPECT_EQ(s.report, c.line);
    // The store as it was, and nothing left beside it (no journal).
    EXPECT_EQ(s.store, storeBefore);
    EXPECT_EQ(s.names, plain.names);
  }
}

}  // namespace
}  // namespace korv
