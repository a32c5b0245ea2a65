// The DAT reader on files made here: a good one read whole, and each kind
// of bad one (not XML, not a DAT, entities, an outside entity, huge values,
// checksums of the wrong length, missing fields, a file of 100 MB) with its
// one clear line and nothing else kept of what is faulty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/dat_file.h"
#include "tests/support/fat_images.h"

namespace korv::cli {
namespace {

// Each test writes a small file to a scratch directory, reads it with ReadDatFile and compares the
// sets kept and the problem lines, word for word where it can. Two kinds of failure are told
// apart: a file that cannot be used at all is marked unreadable, with no sets and one line, while
// a faulty set costs only itself and its own line. The shared checksums have the right lengths,
// 40, 32 and 8 hex digits, so a case fails only for the fault it was built with.
const std::string kSha1(40, 'a'), kMd5(32, 'b'), kCrc = "0123abcd";

struct DatFileOnDisk : ::testing::Test {
  test::ScratchDirectory dir;
  // There is one path for all calls and the file is cut to nothing first, so each call replaces
  // the file before it. The stream is a temporary and closes at the end of its statement, so the
  // bytes are written out before the path is returned.
  std::string Write(const std::string& bytes) {
    std::string path = dir / "set.dat";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  // The two lines put before the body make its first line number 3, which the line numbers
  // expected below rely on.
  DatFile Read(const std::string& body) {
    return ReadDatFile(Write("<?xml version=\"1.0\"?>\n<datafile>\n" + body + "</datafile>\n"));
  }
};

TEST_F(DatFileOnDisk, ReadsSetsAndRomsOfGamesAndMachines) {
  DatFile dat = ReadDatFile(Write(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
      "<datafile>\n<header><name>Floppies &amp; more</name><version>1</version></header>\n"
      "<game name=\"Tool (1988)\"><description>Tool</description>"
      "<rom name=\"tool.img\" size=\"737280\" crc=\"0123ABCD\" md5=\"" + kMd5 + "\" sha1=\"" + kSha1 + "\"/></game>\n"
      "<machine name=\"Files\"><rom name=\"A.COM\" size=\"10\" crc=\"" + kCrc + "\"/><rom name=\"B\" sha1=\"" + kSha1 +
      "\"/></machine>\n</datafile>\n"));
  EXPECT_FALSE(dat.unreadable);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(dat.problems.empty()) << dat.problems.front();
  EXPECT_EQ(dat.name, "Floppies & more");
  ASSERT_EQ(dat.games.size(), 2u);
  EXPECT_EQ(dat.games[0].name, "Tool (1988)");
  ASSERT_EQ(dat.games[0].roms.size(), 1u);
  EXPECT_EQ(dat.games[0].roms[0].name, "tool.img");
  EXPECT_EQ(dat.games[0].roms[0].size, 737280);
  EXPECT_EQ(dat.games[0].roms[0].crc32, "0123abcd");  // lower-cased
  EXPECT_EQ(dat.games[0].roms[0].md5, kMd5);
  EXPECT_EQ(dat.games[1].roms.size(), 2u);
  // This rom gives no size and only a sha1, which is enough for it to be kept.
  EXPECT_FALSE(dat.games[1].roms[1].size);
  EXPECT_EQ(dat.games[1].roms[1].sha1, kSha1);
}

TEST_F(DatFileOnDisk, AFileThatCannotBeReadIsOneLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string line;  // the start of the one line
  };
  const std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n"
      "<datafile><game name=\"&d;\"><rom name=\"&d;\" crc=\"" + kCrc + "\"/></game></datafile>\n";
  const Case cases[] = {
      {"not XML", "this is not XML at all\n", "is not well-formed XML (line 1: "},
      {"empty", "", "is not well-formed XML"},
      {"cut short", "<?xml version=\"1.0\"?>\n<datafile><game name=\"x\">", "is not well-formed XML (line 2: "},
      {"another document", "<?xml version=\"1.0\"?>\n<html><body/></html>\n",
       "is not a DAT file of the Logiqx form (its root is <html>, not <datafile>)"},
      {"entities", laughs, "uses XML entities (not accepted in a DAT file): line 3: "},
      {"entities declared, not used",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY a \"aaaa\">]>\n<datafile/>\n",
       "declares XML entities (not accepted in a DAT file)"},
      {"an outside entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
       "<datafile><game name=\"&x;\"><rom name=\"a\" crc=\"" + kCrc + "\"/></game></datafile>\n",
       "uses XML entities (not accepted in a DAT file): line 3: "},
      {"an undeclared entity", "<?xml version=\"1.0\"?>\n<datafile><game name=\"&x;\"/></datafile>\n",
       "uses XML entities (not accepted in a DAT file): line 2: "},
  };
  for (const Case& c : cases) {
    DatFile dat = ReadDatFile(Write(c.bytes));
    EXPECT_TRUE(dat.unreadable) << c.what;
    EXPECT_TRUE(dat.games.empty()) << c.what;
    // This is an ASSERT because the next check reads problems[0], which must exist.
    ASSERT_EQ(dat.problems.size(), 1u) << c.what;
    EXPECT_EQ(dat.problems[0].substr(0, c.line.size()), c.line) << c.what << ": " << dat.problems[0];
  }
  // A missing file and a directory given as the path are reported as problems too, not thrown.
  EXPECT_EQ(ReadDatFile(dir / "none.dat").problems, std::vector<std::string>{"cannot be read: no such file"});
  EXPECT_EQ(ReadDatFile(dir.path()).problems, std::vector<std::string>{"is not a regular file"});
}

TEST_F(DatFileOnDisk, AFileOf100MegabytesIsRefusedUnread) {
  std::string path = Write("<datafile>");
  // 100 * 1024 * 1024 is 104857600, the number of bytes the refusal must show.
  std::filesystem::resize_file(path, 100 * 1024 * 1024);  // sparse: nothing written
  DatFile dat = ReadDatFile(path);
  EXPECT_TRUE(dat.unreadable);
  EXPECT_EQ(dat.problems, std::vector<std::string>{"is larger than 64 MB (104857600 bytes): not read"});
}

TEST_F(DatFileOnDisk, AFaultySetIsLeftOutWithItsLineAndTheOthersKept) {
  struct Case {
    const char* what;
    std::string set;
    std::string line;
  };
  // One set on exactly one line, so that it moves the line count by one each time it is used.
  const std::string good = "<game name=\"Good\"><rom name=\"g\" crc=\"" + kCrc + "\"/></game>\n";
  // The message names the set where it has a usable name; without a name, or with one too long, it
  // says only "set left out". The set without roms is the one case whose message has no line
  // number.
  const Case cases[] = {
      {"a crc too short", "<game name=\"S\"><rom name=\"a\" crc=\"123\"/></game>\n",
       "line 5: rom \"a\": crc \"123\" is not 8 hex digits (set \"S\" left out)"},
      {"an md5 too long", "<game name=\"S\"><rom name=\"a\" md5=\"" + kMd5 + "0\"/></game>\n",
       "line 5: rom \"a\": md5 \"" + kMd5 + "0\" is not 32 hex digits (set \"S\" left out)"},
      {"a sha1 not hex", "<game name=\"S\"><rom name=\"a\" sha1=\"" + std::string(40, 'z') + "\"/></game>\n",
       "line 5: rom \"a\": sha1 \"" + std::string(40, 'z') + "\" is not 40 hex digits (set \"S\" left out)"},
      {"a size not a number", "<game name=\"S\"><rom name=\"a\" size=\"-1\" crc=\"" + kCrc + "\"/></game>\n",
       "line 5: rom \"a\": size \"-1\" is not a number of bytes (set \"S\" left out)"},
      {"a rom without a name", "<game name=\"S\"><rom crc=\"" + kCrc + "\"/></game>\n",
       "line 5: a rom without a name (set \"S\" left out)"},
      {"a rom without a checksum", "<game name=\"S\"><rom name=\"a\" size=\"4\"/></game>\n",
       "line 5: rom \"a\" has no crc, md5 or sha1 (set \"S\" left out)"},
      {"a set without a name", "<game><rom name=\"a\" crc=\"" + kCrc + "\"/></game>\n",
       "line 5: a set without a name (set left out)"},
      {"a set without roms", "<game name=\"S\"></game>\n", "set \"S\" has no rom (left out)"},
      {"a huge attribute", "<game name=\"" + std::string(100000, 'n') + "\"><rom name=\"a\" crc=\"" + kCrc + "\"/></game>\n",
       "line 5: a set's name longer than 4096 characters (set left out)"},
  };
  for (const Case& c : cases) {
    DatFile dat = Read(good + good + c.set + good);
    EXPECT_FALSE(dat.unreadable) << c.what;
    // The three good sets have the same name and all stay, so a repeated name is neither merged
    // nor a problem.
    EXPECT_EQ(dat.games.size(), 3u) << c.what;
    EXPECT_EQ(dat.problems, std::vector<std::string>{c.line}) << c.what;
  }
  // Many faulty sets: the first twenty told, the rest counted.
  std::string many;
  // Thirty faulty sets give twenty lines of their own and one that counts the other 30 - 20 = 10,
  // so 21 in all.
  for (int i = 0; i < 30; ++i) many += "<game name=\"S\"><rom name=\"a\" crc=\"1\"/></game>\n";
  DatFile dat = Read(many);
  ASSERT_EQ(dat.problems.size(), 21u);
  EXPECT_EQ(dat.problems.back(), "and 10 more problems");
}

}  // namespace
}  // namespace korv::cli
