// korvane add --refresh: facts that went stale, a source whose contents
// changed under the same names, a source that now holds other files, one
// that is gone, facts carried over from the old side file, nothing to do;
// the three data files compared byte for byte before and after, and the
// store as the sqlite3 shell reads it compared with what a fresh add of the
// same sources stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "index/catalogue_lock.h"
#include "index/catalogue_snapshot.h"
#include "index/side_file_carry_over.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/process.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ReadHostFile;
using test::RunKorvane;
using test::ScratchDirectory;
using test::WriteHostFile;

std::string Shell(const std::string& dir, const std::string& sql) {
  ProcessResult r = RunProcess({"sqlite3", dir + "/KORVANE.DB", sql});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  return r.out;
}

// Everything a disk's facts say, as the shell reads them, but the times
// (when they were stored, the source file's time).
std::string FactsOf(const std::string& dir, int disk) {
  const std::string n = std::to_string(disk);
  return Shell(dir, "SELECT number, names_hash, source_path, source_size, image_size, image_crc32, image_md5, "
                    "image_sha1, image_xxh3, files_total FROM disk WHERE number = " + n + ";"
                    "SELECT seq, path, name, ext, is_dir, size, mtime, attributes, crc32, md5, sha1, record "
                    "FROM file WHERE disk = " + n + " ORDER BY seq;");
}

std::string DataFiles(const std::string& dir) {
  return ReadHostFile(dir + "/FIUSE.DAT") + "|" + ReadHostFile(dir + "/DSKPRT.DAT") + "|" +
         ReadHostFile(dir + "/RFILE.DAT");
}

std::string FreshCatalogue(const ScratchDirectory& scratch, const std::string& name) {
  std::string dir = scratch / name;
  fs::create_directory(dir);
  test::WriteCatalogueFiles(dir, test::CatalogueData());
  return dir;
}

// Disk 1 from an image holding A.TXT and B.TXT, disk 2 from a folder.
struct Shelf {
  explicit Shelf(const std::string& name) : dir(FreshCatalogue(scratch, name)) {
    MakeImage({FatFile("A.TXT", "alpha"), FatFile("B.TXT", "beta")});
    fs::create_directory(folder);
    WriteHostFile(folder + "/C.TXT", "gamma");
    test::ToolRun run = RunKorvane(dir, {"add", image, folder});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  }
  void MakeImage(const std::vector<FatFile>& files) {
    fs::remove(image);
    FatImage(image, FatFormat::k720K, "ONE").Add(files);
  }
  // What a fresh add of the sources as they are now stores for disk `n`.
  std::string FreshFacts(int n) {
    ScratchDirectory other;
    std::string fresh = FreshCatalogue(other, "fresh");
    EXPECT_EQ(RunKorvane(fresh, {"add", "--first", std::to_string(n), n == 1 ? image : folder}).status, 0);
    return FactsOf(fresh, n);
  }
  ScratchDirectory scratch;
  std::string dir;
  std::string image = scratch / "one.img";
  std::string folder = scratch / "folder";
};

TEST(AddRefresh, ReadsAgainWhatNoLongerMatchesAndNeverWritesTheDataFiles) {
  enum Expect { Before, Fresh };
  struct Case {
    const char* what;
    std::function<void(Shelf&)> change;
    std::vector<std::string> args;  // after add --refresh
    int status;
    std::vector<std::string> lines;  // each in the output ({image} for the image's path)
    Expect disk1, disk2;
  };
  auto stale = [](Shelf& s) { Shell(s.dir, "UPDATE disk SET names_hash = '0123456789abcdef' WHERE number = 1;"); };
  auto newContents = [](Shelf& s) { s.MakeImage({FatFile("A.TXT", "ALPHA, rewritten"), FatFile("B.TXT", "beta")}); };
  const Case cases[] = {
      {"facts stale by the fingerprint", stale, {}, 0,
       {"disk 1: facts read again from {image}\n", "read the facts of 1 disk again, 0 not\n"}, Fresh, Before},
      {"stale, a dry run", stale, {"--dry-run"}, 0, {"disk 1: would read its facts again from {image}\n"}, Before,
       Before},
      {"nothing changed", [](Shelf&) {}, {}, 0, {"nothing to read again: the facts of every disk match it\n"}, Before,
       Before},
      {"contents changed under the same names: the fingerprint still holds", newContents, {}, 0,
       {"nothing to read again: the facts of every disk match it\n"}, Before, Before},
      {"contents changed under the same names, the disk named", newContents, {"1"}, 0,
       {"disk 1: facts read again from {image}\n"}, Fresh, Before},
      {"the source holds other files", [](Shelf& s) { s.MakeImage({FatFile("OTHER.TXT", "x")}); }, {"1-2"}, 1,
       {"disk 1: not read again: its source now holds other files; korvane add --replace --first 1 {image} "
        "catalogues what it holds now\n",
        "read the facts of 1 disk again, 1 not\n"},
       Before, Fresh},
      {"the source is missing", [](Shelf& s) { fs::remove(s.image); }, {"--all"}, 1,
       {"disk 1: not read again: its source is missing (no longer at {image})\n"}, Before, Fresh},
      {"a folder's file changed", [](Shelf& s) { WriteHostFile(s.folder + "/C.TXT", "GAMMA!"); }, {"2"}, 0,
       {"disk 2: facts read again from "}, Before, Fresh},
      {"a disk named that is not on file", [](Shelf&) {}, {"7"}, 1, {"disk 7 is not in the catalogue\n"}, Before,
       Before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shelf shelf("cat");
    const std::string data = DataFiles(shelf.dir);
    c.change(shelf);
    const std::string changed1 = FactsOf(shelf.dir, 1), changed2 = FactsOf(shelf.dir, 2);
    const std::string storeBytes = ReadHostFile(shelf.dir + "/KORVANE.DB");
    std::vector<std::string> argv = {"add", "--refresh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    test::ToolRun run = RunKorvane(shelf.dir, argv);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (std::string line : c.lines) {
      if (auto at = line.find("{image}"); at != std::string::npos) line.replace(at, 7, shelf.image);
      EXPECT_NE(run.out.find(line), std::string::npos) << "wanted: " << line << "got: " << run.out << run.err;
    }
    EXPECT_EQ(DataFiles(shelf.dir), data);
    EXPECT_EQ(FactsOf(shelf.dir, 1), c.disk1 == Fresh ? shelf.FreshFacts(1) : changed1);
    EXPECT_EQ(FactsOf(shelf.dir, 2), c.disk2 == Fresh ? shelf.FreshFacts(2) : changed2);
    // A run that read nothing again left the store's file as it was.
    if (c.disk1 == Before && c.disk2 == Before) { EXPECT_EQ(ReadHostFile(shelf.dir + "/KORVANE.DB"), storeBytes); }
    // Facts read again count: the check has no note of them.
    if (c.disk1 == Fresh) { EXPECT_EQ(RunKorvane(shelf.dir, {"check"}).out.find("disk 1: note"), std::string::npos); }
  }
}

TEST(AddRefresh, FactsCarriedOverFromTheOldSideFileAreReadWhole) {
  Shelf shelf("cat");
  const std::string fresh = FactsOf(shelf.dir, 1);
  // As an older korvane left it: no store, the side file's line of disk 1.
  DriveMap map;
  map.SetCurrentDirectory(shelf.dir);
  HostFileSystem host(map);
  std::optional<Disk> disk = DiskOf(ReadCatalogue(host), 1);
  ASSERT_TRUE(disk);
  fs::remove(shelf.dir + "/KORVANE.DB");
  WriteHostFile(shelf.dir + "/KORVANE.SRC", "1\tabc\t" + SideFileNamesHash(*disk) + "\t" + shelf.image + "\n");
  const std::string data = DataFiles(shelf.dir);
  // Carried over by the first writer that opens the store (here a refresh
  // of a disk not on file, which reads nothing): a path, nothing read.
  ASSERT_EQ(RunKorvane(shelf.dir, {"add", "--refresh", "7"}).status, 1);
  ASSERT_FALSE(fs::exists(shelf.dir + "/KORVANE.SRC"));
  test::ToolRun before = RunKorvane(shelf.dir, {"verify", "1"});
  EXPECT_EQ(before.status, 0) << before.out << before.err;
  EXPECT_NE(before.out.find("not read"), std::string::npos) << before.out;
  test::ToolRun run = RunKorvane(shelf.dir, {"add", "--refresh"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("disk 1: facts read again from " + shelf.image + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(FactsOf(shelf.dir, 1), fresh);
  EXPECT_EQ(DataFiles(shelf.dir), data);
  test::ToolRun after = RunKorvane(shelf.dir, {"verify", "1"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  EXPECT_NE(after.out.find("unchanged"), std::string::npos) << after.out;
}

TEST(AddRefresh, TheCommandLineTheLockAndAMissingStore) {
  Shelf shelf("cat");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"add", "--refresh", "--replace"}, 2, "--replace excludes --refresh"},
      {{"add", "--all"}, 2, "--all requires --refresh"},
      {{"add"}, 2, "add needs a source"},
      {{"add", "--refresh", "x1"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    test::ToolRun run = RunKorvane(shelf.dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // JSON: what was read again and what not, and why.
  fs::remove(shelf.image);
  test::ToolRun json = RunKorvane(shelf.dir, {"add", "--refresh", "--all", "--json"});
  EXPECT_EQ(json.status, 1);
  nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["refreshed"].size(), 1u);
  EXPECT_EQ(report["refreshed"][0]["number"], 2);
  EXPECT_EQ(report["skipped"][0]["number"], 1);
  EXPECT_EQ(report["skipped"][0]["reason"], "its source is missing (no longer at " + shelf.image + ")");
  // Another program holds the catalogue: status 4, nothing read.
  {
    DriveMap map;
    map.SetCurrentDirectory(shelf.dir);
    HostFileSystem host(map);
    std::unique_ptr<HeldLock> held = LockCatalogue(host);
    test::ToolRun run = RunKorvane(shelf.dir, {"add", "--refresh", "--all"});
    EXPECT_EQ(run.status, 4) << run.out << run.err;
  }
  // A catalogue never given facts: no store is made.
  ScratchDirectory other;
  std::string bare = FreshCatalogue(other, "bare");
  test::ToolRun run = RunKorvane(bare, {"add", "--refresh"});
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("facts unavailable: there is no side store (KORVANE.DB) yet"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(bare + "/KORVANE.DB"));
}

}  // namespace
}  // namespace korv
