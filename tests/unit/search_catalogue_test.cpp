// The search over a catalogue read whole: the matches in the order the
// search screen shows them, under the same scan rules.
#include "index/search_rules.h"

#include <gtest/gtest.h>

#include "index/catalogue_snapshot.h"
#include "tests/support/catalogue_fixture.h"

namespace korv {
namespace {

using test::CatalogueData;

// The tests run on the three parts set here. Settings are taken at the call, so a test that
// changes them does so on the data beforehand.
CatalogueSnapshot SnapshotOf(const CatalogueData& data) {
  CatalogueSnapshot c;
  c.settings = data.settings;
  c.pointers = data.pointers;
  c.recordFile = data.RecordFileBytes();
  return c;
}

// "disk:record" of every match.
std::vector<std::string> Found(const CatalogueSnapshot& c, SearchKind kind, const char* entry) {
  std::vector<std::string> out;
  // Matches keep the order the search returned them in, so comparing the lists checks the order
  // too.
  for (const SearchMatch& m : SearchCatalogue(c, kind, PrepareSearchText(kind, entry)))
    out.push_back(std::to_string(m.disk) + ":" + std::to_string(m.recordNumber));
  return out;
}

// Record numbers follow the order of adding: a header and two comment records, then the files. A
// file added to disk 5 would shift every number expected for disk 2.
CatalogueData Shelf() {
  CatalogueData data;
  data.settings.recordCapacity = 400;
  // Stored out of number order: the scan goes by disk number.
  data.AddDisk({.number = 5, .volume = "LATER", .comment = "More games",
                .files = {{"PACMAN", "EXE", "arcade classic   "}, {"PAC", "DOC"}}});           // 1..5
  // The files take records 9, 10 and 11, with the blank name at 10.
  data.AddDisk({.number = 2, .volume = "GAMES", .files = {{"PACMAN", "EXE"}, {"", ""}, {"PACK", "EXE"}}});  // 6..11
  return data;
}

TEST(SearchCatalogue, MatchesComeInDiskNumberOrderWithTheScanRules) {
  CatalogueSnapshot c = SnapshotOf(Shelf());
  // Disk 2's scan ends at its blank-named record: PACK is never reached.
  EXPECT_EQ(Found(c, SearchKind::FileName, "pac*"), (std::vector<std::string>{"2:9", "5:4", "5:5"}));
  // Without "*" the entry is padded to eight characters and must equal the whole name, so PAC at
  // 5:5 drops out.
  EXPECT_EQ(Found(c, SearchKind::FileName, "pacman"), (std::vector<std::string>{"2:9", "5:4"}));
  EXPECT_EQ(Found(c, SearchKind::Extension, "doc"), (std::vector<std::string>{"5:5"}));
  EXPECT_EQ(Found(c, SearchKind::DescriptionKeyword, "CLASS"), (std::vector<std::string>{"5:4"}));
  // A disk match carries its header's record number. Disk 2 matches on its volume name, disk 5 on
  // its comment.
  EXPECT_EQ(Found(c, SearchKind::VolumeComment, "games"), (std::vector<std::string>{"2:6", "5:1"}));
}

TEST(SearchCatalogue, F1GivesTheHeaderAndTheComment) {
  std::vector<SearchMatch> m =
      SearchCatalogue(SnapshotOf(Shelf()), SearchKind::VolumeComment, PrepareSearchText(SearchKind::VolumeComment, "more"));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].record.substr(0, 8), "  5LATER");
  EXPECT_EQ(m[0].comment.substr(0, 10), "More games");
  // Both 32-character comment records come joined, blanks included.
  EXPECT_EQ(m[0].comment.size(), 64u);
}

TEST(SearchCatalogue, ABlockLongerThanABufferIsScannedAsFarAsABufferHolds) {
  CatalogueData data;
  data.settings.recordCapacity = 400;
  test::DiskSpec big{.number = 1, .volume = "BIG"};
  // File i lands in record 4 + i, so the block runs to record 133, well within the capacity of
  // 400.
  for (int i = 0; i < 130; ++i) big.files.push_back({"F" + std::to_string(i), "TXT"});
  data.AddDisk(big);
  CatalogueSnapshot c = SnapshotOf(data);
  // Records 4..120 hold files F0..F116.
  EXPECT_EQ(Found(c, SearchKind::FileName, "F116"), (std::vector<std::string>{"1:120"}));
  EXPECT_TRUE(Found(c, SearchKind::FileName, "F117").empty());
}

TEST(SearchCatalogue, DisksAboveLastDiskNumberAreNotScanned) {
  CatalogueData data = Shelf();
  // Disk 5 keeps its records, yet its PACMAN at 5:4 is no longer found.
  data.settings.lastDiskNumber = 4;
  EXPECT_EQ(Found(SnapshotOf(data), SearchKind::FileName, "pacman"), (std::vector<std::string>{"2:9"}));
}

}  // namespace
}  // namespace korv
