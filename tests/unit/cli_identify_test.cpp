// korvane identify on the small shelf of side_store_fixture.h against DAT
// files written here: matched by the image's SHA-1, MD5 or CRC32 and size,
// a near match by the files, unknown, no facts; a bad DAT file beside a
// good one.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"
#include "tests/support/side_store_fixture.h"

namespace korv {
namespace {

using test::Crc32Like;
using test::Md5Like;
using test::Sha1Like;

// Sets up a catalogue and, beside it, a side store made from the same shelf, as identify takes its
// checksums from the store and not from disk images. Each test then writes its own DAT files with
// Dat and passes their paths to Run.
struct CliIdentify : ::testing::Test {
  test::ScratchDirectory dir;
  test::ShelfWithFacts shelf = test::SmallShelfWithFacts();
  void SetUp() override {
    test::WriteCatalogueFiles(dir.path(), shelf.data);
    test::WriteSideStore(dir / "KORVANE.DB", shelf.data, shelf.disks);
  }
  std::string Dat(const std::string& name, const std::string& games) {
    std::string path = dir / name;
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
                           "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
                           "<datafile><header><name>Test</name></header>\n" + games + "</datafile>\n";
    return path;
  }
  test::ToolRun Run(const std::vector<std::string>& args) { return test::RunKorvane(dir.path(), args); }
};

TEST_F(CliIdentify, MatchedNearMatchUnknownAndNoFacts) {
  // Disks 1 and 2 are the image of "Utilities"; disk 3 holds exactly the
  // files of "Backup" but is another image of it; disk 4 is in no set.
  std::string dat = Dat("sets.dat",
                        "<game name=\"Utilities (1988)\"><rom name=\"utils.img\" size=\"1474560\" crc=\"" +
                            Crc32Like("image U") + "\" sha1=\"" + Sha1Like("image U") + "\"/></game>\n"
                            "<game name=\"Backup (1992)\"><rom name=\"backup.img\" size=\"1474560\" sha1=\"" +
                            Sha1Like("the good dump") + "\"/></game>\n"
                            "<game name=\"Backup (1992) [files]\">"
                            "<rom name=\"AB.COM\" size=\"100\" sha1=\"" + test::kContentX + "\"/>"
                            "<rom name=\"README2\" size=\"50\" md5=\"" + Md5Like(test::kContentR) + "\"/>"
                            "<rom name=\"BIG.DAT\" size=\"5000\" crc=\"" + Crc32Like(test::kContentB) + "\"/>"
                            "<rom name=\"EMPTY.TXT\" size=\"0\" crc=\"00000000\"/></game>\n");
  test::ToolRun r = Run({"identify", dat});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "  1  UTILS                 matched     Utilities (1988) [utils.img]\n"
            "  2  UTILS COPY            matched     Utilities (1988) [utils.img]\n"
            "  3  BACKUP                near match  Backup (1992) [files] (the same files, another image: a "
            "different dump)\n"
            "  4  SUBSET                unknown\n"
            "  5  STALE                 no facts\n"
            "  6  NOFACTS               no facts\n");
  nlohmann::json json = nlohmann::json::parse(Run({"identify", "--json", dat}).out);
  // The path of the DAT file is part of the result, so with several files it is clear which one
  // named the disk.
  EXPECT_EQ(json[0], nlohmann::json({{"disk", 1}, {"volume", "UTILS"}, {"result", "matched"},
                                     {"set", "Utilities (1988)"}, {"rom", "utils.img"}, {"dat", dat}}));
  EXPECT_EQ(json[2]["result"], "near match");
  EXPECT_EQ(json[2]["set"], "Backup (1992) [files]");
  // A near match comes from the files and not from one image, so there is no rom to name; an
  // unknown disk has no set either.
  EXPECT_FALSE(json[2].contains("rom"));
  EXPECT_EQ(json[3], nlohmann::json({{"disk", 4}, {"volume", "SUBSET"}, {"result", "unknown"}}));
}

// SHA-1 decides before MD5 and MD5 before CRC32. A CRC32 counts together with the size: the right
// one with 737280 instead of 1474560 bytes is no match. If the SHA-1 differs, a right CRC32 does
// not help.
TEST_F(CliIdentify, TheStrongestChecksumBothHaveDecides) {
  struct Case {
    const char* what;
    std::string rom;
    bool matched;
  };
  const Case cases[] = {
      {"md5 only", "md5=\"" + Md5Like("image U") + "\"", true},
      {"crc and size", "size=\"1474560\" crc=\"" + Crc32Like("image U") + "\"", true},
      {"crc, another size", "size=\"737280\" crc=\"" + Crc32Like("image U") + "\"", false},
      {"crc right, sha1 wrong", "crc=\"" + Crc32Like("image U") + "\" sha1=\"" + Sha1Like("other") + "\"", false},
      {"upper-case hex", "sha1=\"" + [] { std::string s = Sha1Like("image U"); for (char& c : s) c = static_cast<char>(std::toupper(c)); return s; }() + "\"", true},
  };
  for (const Case& c : cases) {
    std::string dat = Dat("one.dat", "<game name=\"U\"><rom name=\"u.img\" " + c.rom + "/></game>\n");
    std::string out = Run({"identify", dat}).out;
    // Compares the first line alone, which is disk 1, the disk whose image the cases describe.
    EXPECT_EQ(out.substr(0, out.find('\n')),
              c.matched ? "  1  UTILS                 matched     U [u.img]" : "  1  UTILS                 unknown")
        << c.what;
  }
}

// Trouble is kept as small as it can be: an unreadable file is skipped whole, a set with a bad
// checksum is dropped and the rest of its file is used. Disk 4 is therefore matched from good.dat,
// but the status is 1.
TEST_F(CliIdentify, ABadDatFileIsOneLineAndTheGoodOnesAreStillUsed) {
  std::string good = Dat("good.dat", "<game name=\"S\"><rom name=\"s.img\" sha1=\"" + Sha1Like("image S") + "\"/></game>\n"
                                     "<game name=\"Bad\"><rom name=\"b\" crc=\"xyz\"/></game>\n");
  // Starts like a ZIP archive, which is a likely thing to pass by mistake.
  std::string bad = dir / "bad.dat";
  std::ofstream(bad) << "PK\x03\x04 not a DAT";
  test::ToolRun r = Run({"identify", bad, good, dir / "gone.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvane: identify: " + bad + ": is not well-formed XML (line 1: Document is empty)\n"
                   "korvane: identify: " + good + ": line 5: rom \"b\": crc \"xyz\" is not 8 hex digits (set \"Bad\" left out)\n"
                   "korvane: identify: " + dir / "gone.dat" + ": cannot be read: no such file\n");
  EXPECT_NE(r.out.find("  4  SUBSET                matched     S [s.img]\n"), std::string::npos) << r.out;
  EXPECT_EQ(Run({"identify"}).status, 2);
  // Without the store the status is 3 and its line is the sole message: the bad set in good.dat is
  // not reported this time.
  std::filesystem::remove(dir / "KORVANE.DB");
  test::ToolRun none = Run({"identify", good});
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.err, "korvane: facts unavailable: there is no side store (KORVANE.DB) yet\n");
}

}  // namespace
}  // namespace korv
