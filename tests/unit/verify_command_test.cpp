// korvane verify: the stored checksums of each disk's image (made here from
// the images' bytes, as the add stores them) against its source read again:
// unchanged, then one image changed, one moved away, one deleted, one
// replaced by a folder, a gzipped one compared by its sector image; a disk
// read from a drive and one without facts are told, not counted; a folder
// added as a disk compared by its files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/host/checksums.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"
#include "tests/support/side_store_fixture.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::FatFile;
using test::FatImage;

// The steps build on each other: the catalogue and its side store are written once, and each later
// run sees the sources as the steps before left them. A step moved or added earlier changes what
// the later runs are expected to report.
TEST(VerifyCommand, UnchangedChangedMissingAndUnreadableSources) {
  test::ScratchDirectory scratch;
  const std::string dir = scratch / "catalogue";
  fs::create_directory(dir);
  test::CatalogueData data;
  std::vector<test::StoredDisk> stored;
  std::vector<std::string> sources;
  for (int i = 1; i <= 5; ++i) {
    // Each image holds a text naming its own number, so no two of them share a checksum and a
    // mix-up of disks would show.
    FatImage image(scratch / ("disk" + std::to_string(i) + ".img"), test::FatFormat::k720K);
    image.Add({FatFile("README.TXT", "disk " + std::to_string(i))});
    std::string source = image.path();
    std::string bytes = test::ReadHostFile(source);
    // Only the source path moves to the gzip file; bytes still holds the plain image, so the
    // checksums stored for disk 5 are those of the unpacked sectors. Hashing the .gz file itself
    // would report it as changed.
    if (i == 5) {  // the same floppy gzipped: its sector image is what counts
      source = scratch / "disk5.img.gz";
      test::WriteHostFile(source, test::MakeArchive(test::ArchiveKind::kGzip, {{"data", bytes}}));
    }
    data.AddDisk({i, "DISK" + std::to_string(i), "", "", {{"README", "TXT"}}});
    Checksums sums = ChecksumsOfBytes(bytes, true);
    // Disk 4 is stored with an empty XXH3, and the first run still expects it to be unchanged.
    stored.push_back({.number = i, .sourcePath = source, .imageSha1 = sums.sha1, .imageCrc32 = sums.crc32,
                      .imageMd5 = sums.md5, .imageXxh3 = i == 4 ? "" : sums.xxh3});  // 4: SHA-1 alone
    sources.push_back(source);
  }
  data.AddDisk({6, "FROM A DRIVE", "", "", {{"README", "TXT"}}});
  // An image checksum with no source path gives "no source". Disk 7 gets no entry in stored at
  // all, which gives "no facts".
  stored.push_back({.number = 6, .imageSha1 = test::Sha1Like("a floppy in drive A")});
  data.AddDisk({7, "NO FACTS", "", "", {{"README", "TXT"}}});
  test::WriteCatalogueFiles(dir, data);
  test::WriteSideStore(dir + "/KORVANE.DB", data, stored);

  test::ToolRun first = test::RunKorvane(dir, {"verify"});
  // Disks 6 and 7 cannot be compared, yet the status stays 0.
  EXPECT_EQ(first.status, 0) << first.err;
  // The name takes 22 columns and the state 12 where a path follows; "no source" and "no facts"
  // end their lines without padding.
  EXPECT_EQ(first.out, "  1  DISK1                 unchanged   " + sources[0] + "\n"
                       "  2  DISK2                 unchanged   " + sources[1] + "\n"
                       "  3  DISK3                 unchanged   " + sources[2] + "\n"
                       "  4  DISK4                 unchanged   " + sources[3] + "\n"
                       "  5  DISK5                 unchanged   " + sources[4] + "\n"
                       "  6  FROM A DRIVE          no source\n"
                       "  7  NO FACTS              no facts\n");

  // The image is made anew at the same path with another text, while the side store keeps the
  // checksums of the first one.
  FatImage changed(sources[0], test::FatFormat::k720K);
  changed.Add({FatFile("README.TXT", "disk 1, another dump")});
  // The moved image stays within the scratch directory, and disk 2 is still expected to be
  // missing: only the stored path counts.
  fs::rename(sources[1], scratch / "moved.img");
  fs::remove(sources[2]);
  // The file has to go first, since a folder cannot be created under a name that a file still
  // holds.
  fs::remove(sources[3]);
  fs::create_directory(sources[3]);
  test::ToolRun after = test::RunKorvane(dir, {"verify", "--json"});
  EXPECT_EQ(after.status, 1) << after.err;
  nlohmann::json json = nlohmann::json::parse(after.out);
  // The rows are indexed by position below, disk 1 at 0 up to disk 7 at 6, so a wrong count ends
  // the test here.
  ASSERT_EQ(json.size(), 7u);
  EXPECT_EQ(json[0]["state"], "changed");
  // A search held to position 0 tests the beginning alone; the new digest that follows is left
  // open.
  EXPECT_EQ(json[0]["why"].get<std::string>().rfind("image SHA-1 now ", 0), 0u) << json[0];
  EXPECT_EQ(json[1]["state"], "missing");
  EXPECT_EQ(json[1]["source"], sources[1]);
  EXPECT_EQ(json[2]["state"], "missing");
  EXPECT_EQ(json[3]["state"], "unreadable");
  EXPECT_EQ(json[3]["why"], "a folder now, not an image");
  EXPECT_EQ(json[4]["state"], "unchanged");
  EXPECT_TRUE(json[5]["source"].is_null());

  // Naming a disk narrows the status as well as the output: 0 here, although disks 1 to 4 still
  // fail.
  test::ToolRun one = test::RunKorvane(dir, {"verify", "5"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, "  5  DISK5                 unchanged   " + sources[4] + "\n");
  test::ToolRun gone = test::RunKorvane(dir, {"verify", "9"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "korvane: disk 9 is not in the catalogue\n");
  // Without the side store the status is 3, distinct from the 1 of a failed comparison or an
  // unknown disk.
  fs::remove(dir + "/KORVANE.DB");
  EXPECT_EQ(test::RunKorvane(dir, {"verify"}).status, 3);
}

// A folder added as a disk (korvane add stores its files' checksums): its
// files read again and compared, by folder, name, size and SHA-1.
TEST(VerifyCommand, AFolderAddedAsADiskIsComparedByItsFiles) {
  // One change made between the add and the verify, with the state, reason and exit status
  // expected after it.
  struct Case {
    const char* what;
    std::function<void(const std::string& folder, const std::string& scratch)> change;
    const char* state;
    std::string why;
    int status;
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&, const std::string&) {}, "unchanged", "", 0},
      {"touched, same bytes",
       [](const std::string& f, const std::string&) {
         // Only the time moves, by a day; the bytes stay, so the folder must still count as
         // unchanged.
         fs::last_write_time(f + "/README.TXT", fs::last_write_time(f + "/README.TXT") + std::chrono::hours(24));
       },
       "unchanged", "", 0},
      {"a file changed", [](const std::string& f, const std::string&) { test::WriteHostFile(f + "/README.TXT", "new"); },
       "changed", "README.TXT changed", 1},
      {"a file in a subfolder changed, one added, one removed",
       [](const std::string& f, const std::string&) {
         // The expected reason lists the changed file, then the new one, then the one gone, which
         // is not alphabetical order; a file in a subfolder is named by its path from the added
         // folder.
         test::WriteHostFile(f + "/SRC/MAIN.C", "int main(void);");
         test::WriteHostFile(f + "/NEW.TXT", "n");
         fs::remove(f + "/GAME.EXE");
       },
       "changed", "SRC/MAIN.C changed; NEW.TXT is new; GAME.EXE is gone", 1},
      {"moved", [](const std::string& f, const std::string& s) { fs::rename(f, s + "/elsewhere"); }, "missing", "", 1},
      {"deleted", [](const std::string& f, const std::string&) { fs::remove_all(f); }, "missing", "", 1},
      {"a file now", [](const std::string& f, const std::string&) {
         // The whole folder is removed first, as a file cannot be written under a folder's name.
         fs::remove_all(f);
         test::WriteHostFile(f, "x");
       },
       "unreadable", "a file now, not the folder it was added from", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scratch directory for each case keeps one case's damage from reaching the next.
    test::ScratchDirectory scratch;
    const std::string dir = scratch / "catalogue";
    fs::create_directory(dir);
    // The catalogue starts empty, so the folder added below is its only disk and the JSON has
    // exactly one row.
    test::WriteCatalogueFiles(dir, test::CatalogueData());
    const std::string folder = scratch / "floppy";
    fs::create_directories(folder + "/SRC");
    test::WriteHostFile(folder + "/README.TXT", "read me");
    test::WriteHostFile(folder + "/GAME.EXE", std::string(3000, 'g'));
    test::WriteHostFile(folder + "/SRC/MAIN.C", "int main;");
    // Here the checksums come from a real add, not from a store written by the test, so both
    // commands must agree on how files are named and hashed.
    test::ToolRun add = test::RunKorvane(dir, {"add", folder});
    ASSERT_EQ(add.status, 0) << add.out << add.err;
    c.change(folder, scratch.path());
    test::ToolRun run = test::RunKorvane(dir, {"verify", "--json"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    nlohmann::json json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["state"], c.state) << json[0];
    // A row without a reason reads as an empty string here, which is what the unchanged and
    // missing cases expect.
    EXPECT_EQ(json[0].value("why", ""), c.why) << json[0];
    // The source stays the path given to the add, even after the folder was moved or deleted.
    EXPECT_EQ(json[0]["source"], folder);
  }
}

}  // namespace
}  // namespace korv
