// `korvane find` with several criteria at once (all must hold, each by its
// own rule) and the readers' --disks selection.
#include <gtest/gtest.h>

#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

using test::ScratchDirectory;

// Writes a catalogue of three disks for both tests: 1, 2 and 5, so numbers 3 and 4 are free and a
// range can run over a gap. The word "system" stands in a comment and in no volume name, and
// "games" matches two volumes; the cases below rely on both.
void WriteShelf(const std::string& dir) {
  test::CatalogueData data;
  data.AddDisk({.number = 1, .volume = "DOS TOOLS", .comment = "system",
                .files = {{"FORMAT", "COM"}, {"FDISK", "EXE"}, {"README", "TXT", "about format"}}});
  data.AddDisk({.number = 2, .volume = "GAMES", .comment = "arcade games",
                .files = {{"FROGGER", "COM"}, {"FORMULA", "EXE", "racing game"}}});
  data.AddDisk({.number = 5, .volume = "MORE GAMES", .files = {{"FALCON", "COM"}}});
  test::WriteCatalogueFiles(dir, data);
}

TEST(CliFindCriteria, AllMustHold) {
  ScratchDirectory dir;
  WriteShelf(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;  // the files found, in order
  };
  // The fourth case finds FDISK.EXE through disk 1's comment "system", so --volume looks at the
  // comment as well as the volume name. The last finds nothing although each half matches
  // something: README.TXT is on disk 1, the games are on 2 and 5.
  const Case cases[] = {
      {{"--name", "F*", "--ext", "COM"}, {"FORMAT.COM", "FROGGER.COM", "FALCON.COM"}},
      {{"--name", "F*", "--ext", "COM", "--volume", "games"}, {"FROGGER.COM", "FALCON.COM"}},
      {{"--glob", "F*", "--description", "game"}, {"FORMULA.EXE"}},
      {{"--ext", "EXE", "--volume", "system"}, {"FDISK.EXE"}},
      {{"--ext", "TXT", "--volume", "games"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test::ToolRun run = test::RunKorvane(dir.path(), args);
    EXPECT_EQ(run.status, c.names.empty() ? 1 : 0) << run.err;
    // Each search starts where the last name was found, so names in another order fail. The line
    // count below then rules out extra matches.
    std::size_t at = 0;
    for (const std::string& name : c.names) {
      at = run.out.find(name, at);
      EXPECT_NE(at, std::string::npos) << name << " in\n" << run.out;
    }
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), static_cast<long>(c.names.size())) << run.out;
  }
}

TEST(CliFindCriteria, TheReadersTakeADiskSelection) {
  ScratchDirectory dir;
  WriteShelf(dir.path());
  // A range may cover numbers without a disk: of 2-9 just 2 and 5 exist, hence two lines.
  test::ToolRun run = test::RunKorvane(dir.path(), {"list", "--disks", "2-9"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
  run = test::RunKorvane(dir.path(), {"show", "--disks", "1,5"});
  EXPECT_NE(run.out.find("Disk 1:"), std::string::npos);
  EXPECT_NE(run.out.find("Disk 5:"), std::string::npos);
  EXPECT_EQ(run.out.find("Disk 2:"), std::string::npos);
  run = test::RunKorvane(dir.path(), {"export", "--format", "csv", "--disks", "5"});
  EXPECT_NE(run.out.find("FALCON"), std::string::npos);
  EXPECT_EQ(run.out.find("FROGGER"), std::string::npos);
  // A range from 0 is a usage error, and the message must hold a sample selection.
  run = test::RunKorvane(dir.path(), {"list", "--disks", "0-3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("3-9,12"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korv
