// The side store's questions on the small shelf of side_store_fixture.h,
// each answer written out; the fingerprint rule; stores that cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "index/side_store_queries.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/side_store_fixture.h"

namespace korv {
namespace {

using test::kContentB;
using test::kContentP;
using test::kContentR;
using test::kContentX;

using test::SnapshotOf;

// Asks the side store questions and compares the answers, order included, with lists written out
// by hand. Open writes shelf.data and shelf.disks to KORVANE.DB in the scratch directory and opens
// it beside a snapshot of the same catalogue data, so what counts is decided by comparing the two.
// GoogleTest builds the fixture anew for each test, so no store carries over from one test to the
// next. Tests that open the store a second time, with a changed catalogue or through OpenAsAsked,
// need Open to have run first, since it writes the file. The last test does without the fixture
// and puts unusable files under the same name.
struct SideStoreQueriesOnAShelf : ::testing::Test {
  test::ScratchDirectory dir;
  test::ShelfWithFacts shelf = test::SmallShelfWithFacts();
  // Built from shelf in a member initializer, so it has to stay declared after shelf: members are
  // initialized in the order of declaration.
  CatalogueSnapshot catalogue = SnapshotOf(shelf.data);
  SideStoreQueries Open() {
    test::WriteSideStore(dir / "KORVANE.DB", shelf.data, shelf.disks);
    return SideStoreQueries::Open(catalogue, dir.path());
  }
};

// Turns each file into "disk:full name", as in "1:GAMES/PAC.EXE", and keeps the order of the
// input, so comparing two lists checks the order of the answer as well.
std::vector<std::string> Names(const std::vector<FileFacts>& files) {
  std::vector<std::string> names;
  for (const FileFacts& f : files) names.push_back(std::to_string(f.disk) + ":" + f.FullName());
  return names;
}

TEST_F(SideStoreQueriesOnAShelf, FactsCountOnlyWhileTheNamesAreTheSame) {
  SideStoreQueries store = Open();
  // Stops the test here if the store did not open, because the lines below dereference answers,
  // which an unavailable store could not give.
  ASSERT_TRUE(store.available()) << store.unavailableReason();
  EXPECT_EQ(store.CurrentDisks(), (std::set<int>{1, 2, 3, 4}));  // 5 was stored for other names, 6 never
  EXPECT_FALSE(store.FactsOfDisk(5));
  EXPECT_TRUE(store.FilesOf(5).empty());
  EXPECT_EQ(store.FactsOfDisk(1)->sourcePath, "/shelf/utils.img");
  EXPECT_EQ(Names(store.FilesOf(1)),
            (std::vector<std::string>{"1:AB.COM", "1:README", "1:GAMES", "1:GAMES/PAC.EXE"}));
  std::vector<int> listed;
  store.ForEachFile([&listed](const FileFacts& f) { listed.push_back(f.disk); });
  // Thirteen files: four each on disks 1 to 3, one on disk 4, and none from disk 5. The folder
  // GAMES is visited as an entry of its own.
  EXPECT_EQ(listed, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}));

  // The same disk added again under another file: facts gone, not wrong.
  test::CatalogueData changed = shelf.data;
  // Only the catalogue copy changes. The store file still has the facts of the old disk 4, whose
  // names no longer match the single OTHER.COM now under that number.
  test::DeleteDisk(changed, 4);
  changed.AddDisk({4, "SUBSET", "", "", {{"OTHER", "COM"}}});
  SideStoreQueries again = SideStoreQueries::Open(SnapshotOf(changed), dir.path());
  EXPECT_EQ(again.CurrentDisks(), (std::set<int>{1, 2, 3}));
}

TEST_F(SideStoreQueriesOnAShelf, RecordsGetTheFactsOfTheirFilesInBlockOrder) {
  SideStoreQueries store = Open();
  std::vector<FileFacts> files = store.FilesOf(1);
  std::optional<Disk> disk = DiskOf(catalogue, 1);
  // Gives one pointer per record of the disk, null where nothing is known. Disk 1 has four stored
  // files but three records, since GAMES/PAC.EXE lies inside a folder and has no record of its
  // own. The result is pointers, so files is kept alive for as long as they are read.
  std::vector<const FileFacts*> facts = FactsOfRecords(*disk, files);
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0]->sha1, kContentX);
  EXPECT_EQ(facts[1]->name, "README");
  EXPECT_TRUE(facts[2]->isDir);
  // A disk without facts: nothing known of any record.
  std::vector<const FileFacts*> none = FactsOfRecords(*DiskOf(catalogue, 6), store.FilesOf(6));
  // Disk 6 has one record, so the answer is one null pointer and not an empty list.
  EXPECT_EQ(none, (std::vector<const FileFacts*>{nullptr}));
}

TEST_F(SideStoreQueriesOnAShelf, FindsFilesByEachFactAndByAllAtOnce) {
  SideStoreQueries store = Open();
  struct Case {
    const char* what;
    FileCriteria criteria;
    std::vector<std::string> found;
  };
  // Criteria left out do not restrict, and those given must all hold. The size bounds are strict:
  // AB.COM has 100 bytes and appears under neither "larger" 100 nor "smaller" 100. A date may be a
  // year, a month or a day. In "all at once" the content alone would also find README on disks 1
  // and 2, but these are of 1990, so only README2 is left. Designated initializers must follow the
  // order in which FileCriteria declares its fields.
  const std::vector<Case> cases = {
      {"size", {.size = 100}, {"1:AB.COM", "2:AB.COM", "3:AB.COM", "4:AB.COM"}},
      {"larger", {.larger = 100}, {"1:GAMES/PAC.EXE", "2:GAMES/PAC.EXE", "3:BIG.DAT"}},
      {"smaller", {.smaller = 100}, {"1:README", "2:README", "3:README2", "3:EMPTY.TXT"}},
      {"larger and smaller", {.larger = 60, .smaller = 3000}, {"1:AB.COM", "1:GAMES/PAC.EXE", "2:AB.COM",
                                                               "2:GAMES/PAC.EXE", "3:AB.COM", "4:AB.COM"}},
      {"a day", {.date = "1988-05-01"}, {"1:GAMES/PAC.EXE", "2:GAMES/PAC.EXE"}},  // folders are not files
      {"a month", {.date = "1992-06"}, {"3:BIG.DAT"}},
      {"a year", {.date = "1990"}, {"1:README", "2:README"}},
      {"before", {.before = "1991"}, {"1:README", "1:GAMES/PAC.EXE", "2:README", "2:GAMES/PAC.EXE"}},
      {"after a day", {.after = "1992-01-01"}, {"3:BIG.DAT"}},
      {"sha1", {.sha1 = kContentP}, {"1:GAMES/PAC.EXE", "2:GAMES/PAC.EXE"}},
      {"crc", {.crc32 = test::Crc32Like(kContentB)}, {"3:BIG.DAT"}},
      {"md5", {.md5 = test::Md5Like(kContentR)}, {"1:README", "2:README", "3:README2"}},
      {"all at once", {.smaller = 200, .after = "1991", .sha1 = kContentR}, {"3:README2"}},
      {"none", {.size = 12345}, {}},
      {"a quote is a value, not SQL", {.sha1 = "' OR 1=1 --"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(store.FindFiles(c.criteria)), c.found) << c.what;
}

TEST_F(SideStoreQueriesOnAShelf, SameContentBiggestFirstWithoutEmptyFilesOrStaleDisks) {
  SideStoreQueries store = Open();
  std::vector<ContentGroup> groups = store.SameContent();
  // The checks below index three groups, so a wrong count has to end the test. BIG.DAT has content
  // no other file shares and forms no group; EMPTY.TXT is left out for being empty.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].sha1, kContentP);
  EXPECT_EQ(groups[0].size, 2000);
  EXPECT_EQ(Names(groups[0].files), (std::vector<std::string>{"1:GAMES/PAC.EXE", "2:GAMES/PAC.EXE"}));
  EXPECT_EQ(groups[1].sha1, kContentX);
  EXPECT_EQ(Names(groups[1].files), (std::vector<std::string>{"1:AB.COM", "2:AB.COM", "3:AB.COM", "4:AB.COM"}));
  // Counts disks, not names: AB.COM is once on each of the disks 1 to 4.
  EXPECT_EQ(groups[1].Disks(), 4);
  EXPECT_EQ(groups[2].sha1, kContentR);
  // Content alone makes the group, so README and README2 belong together although their names
  // differ.
  EXPECT_EQ(Names(groups[2].files), (std::vector<std::string>{"1:README", "2:README", "3:README2"}));
}

TEST_F(SideStoreQueriesOnAShelf, SameImagesAndDisksInsideOthers) {
  SideStoreQueries store = Open();
  EXPECT_EQ(store.SameImage(), (std::vector<std::vector<int>>{{1, 2}}));  // 5's stale facts say so too: ignored
  std::vector<std::string> overlaps;
  // Written as "smaller<larger common/largerCount", with "=" where both hold the same contents.
  // Disk 4 holds one content and disk 1 holds three, one of them shared, which gives "4<1 1/3".
  // Disk 3 also counts three, because EMPTY.TXT does not count as a content.
  for (const DiskOverlap& o : store.Overlaps()) {
    overlaps.push_back(std::to_string(o.smaller) + (o.Identical() ? "=" : "<") + std::to_string(o.larger) + " " +
                       std::to_string(o.common) + "/" + std::to_string(o.largerCount));
  }
  // 1 and 2 are the same image, so not listed again; 3 shares two of its
  // three contents with 1 but neither holds the other.
  EXPECT_EQ(overlaps, (std::vector<std::string>{"4<1 1/3", "4<2 1/3", "4<3 1/3"}));
}

// Opened with each disk's fingerprint taken as a question comes to it, every
// question gives the answer of the store opened for every disk at once, as
// the first question asked (nothing taken before it) and after the others.
TEST_F(SideStoreQueriesOnAShelf, FingerprintsTakenAsAskedGiveTheSameAnswers) {
  SideStoreQueries all = Open();
  // Puts number, sequence, name, content and record into the text, so two answers are equal only
  // if they agree in these fields and in order.
  auto text = [](const std::vector<FileFacts>& files) {
    std::string out;
    for (const FileFacts& f : files) {
      out += std::to_string(f.disk) + ":" + std::to_string(f.seq) + ":" + f.FullName() + ":" + f.sha1 + ":" +
             std::to_string(f.record) + " ";
    }
    return out;
  };
  using Question = std::function<std::string(const SideStoreQueries&)>;
  // Questions 0, 6 and 7 are checked by index further down, so a question inserted before them
  // shifts those checks. The order also decides what asked has already been through when each
  // question reaches it.
  std::vector<std::pair<std::string, Question>> questions = {
      {"sha1 on four current disks and a stale one",
       [&](auto& q) { return text(q.FindFiles({.sha1 = kContentX})); }},
      {"size", [&](auto& q) { return text(q.FindFiles({.size = 100})); }},
      {"a year", [&](auto& q) { return text(q.FindFiles({.date = "1990"})); }},
      {"nothing", [&](auto& q) { return text(q.FindFiles({.size = 12345})); }},
      {"the stale disk's files", [&](auto& q) { return text(q.FilesOf(5)); }},
      {"a disk's files", [&](auto& q) { return text(q.FilesOf(3)); }},
      {"the files of a record", [&](auto& q) { return text(q.FilesOfRecord(1, 2)); }},
      {"the files of the stale disk's record", [&](auto& q) { return text(q.FilesOfRecord(5, 1)); }},
      {"facts of a disk", [&](auto& q) { return q.FactsOfDisk(2) ? q.FactsOfDisk(2)->sourcePath : "none"; }},
      {"facts of the stale disk", [&](auto& q) { return q.FactsOfDisk(5) ? q.FactsOfDisk(5)->sourcePath : "none"; }},
      {"facts of disks", [&](auto& q) {
         std::string out;
         for (const DiskFacts& d : q.FactsOfDisks()) out += std::to_string(d.number) + " ";
         return out;
       }},
      {"which disks", [&](auto& q) {
         std::string out;
         for (int n : q.CurrentDisks()) out += std::to_string(n) + " ";
         // Asks about numbers outside the current disks too, such as 0, 5 and 7, so a wrong yes
         // would show as well as a missing one.
         for (int n = 0; n <= 7; ++n) out += q.HasFacts(n) ? "y" : "n";
         return out;
       }},
      {"every file", [&](auto& q) {
         std::vector<FileFacts> files;
         q.ForEachFile([&files](const FileFacts& f) { files.push_back(f); });
         return text(files);
       }},
      {"same content", [&](auto& q) {
         std::string out;
         for (const ContentGroup& g : q.SameContent()) out += g.sha1 + "=" + text(g.files);
         return out;
       }},
      {"same image and overlaps", [&](auto& q) {
         std::string out;
         for (const auto& group : q.SameImage())
           for (int n : group) out += std::to_string(n) + " ";
         for (const DiskOverlap& o : q.Overlaps())
           out += std::to_string(o.smaller) + "<" + std::to_string(o.larger) + " ";
         return out;
       }},
  };
  // Disk 5's stale file of the same content is not among them.
  EXPECT_EQ(questions[0].second(all), "1:1:AB.COM:" + kContentX + ":1 2:1:AB.COM:" + kContentX + ":1 3:1:AB.COM:" +
                                          kContentX + ":1 4:1:AB.COM:" + kContentX + ":1 ");
  // The answers written out here anchor the loop below, which compares two stores with each other
  // and would also pass if both were wrong in the same way.
  EXPECT_EQ(questions[6].second(all), "1:2:README:" + kContentR + ":2 ");
  EXPECT_EQ(questions[7].second(all), "");
  SideStoreQueries asked = SideStoreQueries::OpenAsAsked(catalogue, dir.path());
  ASSERT_TRUE(asked.available()) << asked.unavailableReason();
  for (const auto& [what, question] : questions) {
    // A new store for each question, so no earlier question can have taken a fingerprint for it,
    // while asked goes through the whole list.
    SideStoreQueries first = SideStoreQueries::OpenAsAsked(catalogue, dir.path());
    EXPECT_EQ(question(first), question(all)) << what << ", asked first";
    EXPECT_EQ(question(asked), question(all)) << what << ", asked after the others";
  }
}

TEST(SideStoreQueriesUnavailable, EachReasonInOneLine) {
  test::ScratchDirectory dir;
  test::ShelfWithFacts shelf = test::SmallShelfWithFacts();
  CatalogueSnapshot catalogue = SnapshotOf(shelf.data);
  const std::string path = dir / "KORVANE.DB";
  SideStoreQueries none = SideStoreQueries::Open(catalogue, dir.path());
  EXPECT_TRUE(none.missing());
  EXPECT_EQ(none.unavailableReason(), "there is no side store (KORVANE.DB) yet");

  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the store is opened. They do not begin with the header of an SQLite database.
  std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
  SideStoreQueries junk = SideStoreQueries::Open(catalogue, dir.path());
  EXPECT_FALSE(junk.missing());
  EXPECT_FALSE(junk.available());
  // rfind with position 0 tests for a prefix, which leaves the rest of the reason open.
  EXPECT_EQ(junk.unavailableReason().rfind("KORVANE.DB is damaged", 0), 0u) << junk.unavailableReason();
  EXPECT_TRUE(junk.CurrentDisks().empty());
  // An unavailable store answers questions with empty results; a caller has to ask available() to
  // tell this from finding nothing.
  EXPECT_TRUE(junk.FindFiles({.size = 100}).empty());

  test::WriteSideStore(path, shelf.data, shelf.disks, 2);
  EXPECT_EQ(SideStoreQueries::Open(catalogue, dir.path()).unavailableReason(),
            "KORVANE.DB has schema 2 of a newer KORVANE (this one knows 1)");
  // The schema number is the known one here, so the application id 42 alone makes the store
  // foreign.
  test::WriteSideStore(path, shelf.data, shelf.disks, 1, 42);
  EXPECT_EQ(SideStoreQueries::Open(catalogue, dir.path()).unavailableReason(),
            "KORVANE.DB is not a side store of this catalogue (a database of another program)");
}

}  // namespace
}  // namespace korv
