// The questions of `korvane` that the side store answers, on the small shelf
// of side_store_fixture.h, each output written out whole: find by facts,
// dupes --content and --disks, diff; and what each says when the store
// cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"
#include "tests/support/side_store_fixture.h"

namespace korv {
namespace {

using test::kContentB;
using test::kContentP;
using test::kContentR;
using test::kContentX;

// Writes the catalogue and the side store from the same shelf before each test. The shelf is a
// member and can be changed: a test edits shelf.disks, calls WriteSideStore again and runs the
// tool on the result. The elements count from 0, so shelf.disks[2] is disk 3. Each test has a new
// fixture object, so such edits do not reach the next one.
struct CliStoreQuestions : ::testing::Test {
  test::ScratchDirectory dir;
  test::ShelfWithFacts shelf = test::SmallShelfWithFacts();
  void SetUp() override {
    test::WriteCatalogueFiles(dir.path(), shelf.data);
    test::WriteSideStore(dir / "KORVANE.DB", shelf.data, shelf.disks);
  }
  test::ToolRun Run(const std::vector<std::string>& args) { return test::RunKorvane(dir.path(), args); }
};

// With facts alone the search goes over the files in the store, so it also finds GAMES/PAC.EXE,
// which has no record in the catalogue.
TEST_F(CliStoreQuestions, FindByFactsAloneListsFilesInFoldersToo) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The limits show in the dates. --before 1991 ends where that year starts: README of 1990-12-31
  // 23:59:58 is in, AB.COM of March 1991 is out. --date 1992 takes in the first second of the
  // year, the time of README2. The contents of README2 are also on disks 1 and 2, but dated 1990,
  // so the date leaves one of three.
  const Case cases[] = {
      {{"find", "--larger", "1k"},
       "  1  UTILS                      2000  1988-05-01 09:00:00  GAMES/PAC.EXE\n"
       "  2  UTILS COPY                 2000  1988-05-01 09:00:00  GAMES/PAC.EXE\n"
       "  3  BACKUP                     5000  1992-06-30 18:30:00  BIG.DAT\n"},
      {{"find", "--path", "GAM*"},
       "  1  UTILS                      2000  1988-05-01 09:00:00  GAMES/PAC.EXE\n"
       "  2  UTILS COPY                 2000  1988-05-01 09:00:00  GAMES/PAC.EXE\n"},
      {{"find", "--path", "", "--size", "100"},  // "" is the root
       "  1  UTILS                       100  1991-03-04 10:00:00  AB.COM\n"
       "  2  UTILS COPY                  100  1991-03-04 10:00:00  AB.COM\n"
       "  3  BACKUP                      100  1991-03-04 10:00:00  AB.COM\n"
       "  4  SUBSET                      100  1991-03-04 10:00:00  AB.COM  the compiler\n"},
      {{"find", "--before", "1991", "--after", "1990-06"},
       "  1  UTILS                        50  1990-12-31 23:59:58  README\n"
       "  2  UTILS COPY                   50  1990-12-31 23:59:58  README\n"},
      {{"find", "--crc", test::Crc32Like(kContentB)},
       "  3  BACKUP                     5000  1992-06-30 18:30:00  BIG.DAT\n"},
      {{"find", "--md5", test::Md5Like(kContentR), "--date", "1992"},
       "  3  BACKUP                       50  1992-01-01 00:00:00  README2\n"},
  };
  for (const Case& c : cases) {
    test::ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
}

TEST_F(CliStoreQuestions, FactsNarrowTheCatalogueSearch) {
  // The F4 search finds AB.COM on 1, 2, 3, 4 and 6; the date holds on
  // those with facts (6 has none).
  EXPECT_EQ(Run({"find", "--name", "AB", "--date", "1991-03-04"}).out,
            "  1  UTILS                       100  1991-03-04 10:00:00  AB.COM\n"
            "  2  UTILS COPY                  100  1991-03-04 10:00:00  AB.COM\n"
            "  3  BACKUP                      100  1991-03-04 10:00:00  AB.COM\n"
            "  4  SUBSET                      100  1991-03-04 10:00:00  AB.COM  the compiler\n");
  // --larger is strict: the .COM files with facts have exactly 100 bytes and are not larger than
  // 100. The search below shows the same for --smaller, where AB.COM of disk 3 is left out and the
  // files of 50 and 0 bytes stay.
  EXPECT_EQ(Run({"find", "--glob", "*.com", "--larger", "100"}).status, 1);
  // A disk found by its volume: its files meeting the facts.
  EXPECT_EQ(Run({"find", "--volume", "backup", "--smaller", "100"}).out,
            "  3  BACKUP                       50  1992-01-01 00:00:00  README2\n"
            "  3  BACKUP                        0  1992-01-01 00:00:00  EMPTY.TXT\n");
}

TEST_F(CliStoreQuestions, FindByFactsAsCsvAndJson) {
  // The kContent constants are themselves the SHA-1 values in the store, and the CRC32 and MD5 are
  // made from them by the fixture's helpers. The path is empty for a file in the root, and the
  // description is the catalogue's, set on disk 4 alone.
  EXPECT_EQ(Run({"find", "--sha1", kContentX, "--ext", "COM", "--csv"}).out,
            "disk,volume,path,name,extension,size,date,crc32,md5,sha1,description\r\n"
            "1,UTILS,,AB,COM,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) + "," + test::Md5Like(kContentX) +
                "," + kContentX + ",\r\n"
            "2,UTILS COPY,,AB,COM,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) + "," +
                test::Md5Like(kContentX) + "," + kContentX + ",\r\n"
            "3,BACKUP,,AB,COM,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) + "," + test::Md5Like(kContentX) +
                "," + kContentX + ",\r\n"
            "4,SUBSET,,AB,COM,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) + "," + test::Md5Like(kContentX) +
                "," + kContentX + ",the compiler\r\n");
  nlohmann::json found = nlohmann::json::parse(Run({"find", "--sha1", kContentP, "--json"}).out);
  // Stops the test if the count is off, since the lines below read both elements.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["disk"], 1);
  EXPECT_EQ(found[0]["volume"], "UTILS");
  EXPECT_EQ(found[0]["path"], "GAMES");
  EXPECT_EQ(found[0]["name"], "PAC");
  EXPECT_EQ(found[0]["extension"], "EXE");
  EXPECT_EQ(found[0]["size"], 2000);
  EXPECT_EQ(found[0]["date"], "1988-05-01 09:00:00");
  EXPECT_EQ(found[0]["sha1"], kContentP);
  EXPECT_TRUE(found[0]["record"].is_null());  // in a folder: no record
  EXPECT_EQ(found[1]["disk"], 2);
}

TEST_F(CliStoreQuestions, FindRefusesMalformedFacts) {
  // Each value breaks one rule: a SHA-1 that is too short, a CRC32 of nine digits, an MD5 of the
  // right length without hex digits, a size in words, a negative size, month 13, a date in another
  // order and a date with a letter after it. The last one has no criterion at all.
  const std::vector<std::vector<std::string>> bad = {
      {"find", "--sha1", "abc"},          {"find", "--crc", "12345678a"},     {"find", "--md5", std::string(32, 'g')},
      {"find", "--size", "ten"},          {"find", "--larger", "-5"},         {"find", "--date", "1991-13"},
      {"find", "--before", "04.03.1991"}, {"find", "--after", "1991-02-30x"}, {"find"}};
  for (const auto& args : bad) {
    test::ToolRun r = Run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    // The message has to name the command, so the user sees which part of the call was refused.
    EXPECT_NE(r.err.find("korvane: find: "), std::string::npos) << r.err;
  }
}

// Files are grouped by SHA-1, whatever their names: README2 on disk 3 stands with README on 1 and
// 2. The groups go by size, 2000, 100, 50. BIG.DAT is the biggest file of the shelf but is on one
// disk alone, so it does not appear.
TEST_F(CliStoreQuestions, DupesByContentBiggestFirstWithTheirNames) {
  test::ToolRun r = Run({"dupes", "--content"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2000 bytes on 2 disks  sha1 " + kContentP + "\n"
                   "    1  UTILS                 GAMES/PAC.EXE\n"
                   "    2  UTILS COPY            GAMES/PAC.EXE\n"
                   "100 bytes on 4 disks  sha1 " + kContentX + "\n"
                   "    1  UTILS                 AB.COM\n"
                   "    2  UTILS COPY            AB.COM\n"
                   "    3  BACKUP                AB.COM\n"
                   "    4  SUBSET                AB.COM\n"
                   "50 bytes on 3 disks  sha1 " + kContentR + "\n"
                   "    1  UTILS                 README\n"
                   "    2  UTILS COPY            README\n"
                   "    3  BACKUP                README2\n");
  std::string csv = Run({"dupes", "--content", "--csv"}).out;
  // Cuts out the header and the first row: the inner find gives the end of the header, the outer
  // one starts just after it and gives the end of the next line.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
            "size,sha1,disk,volume,path,name,extension\r\n2000," + kContentP + ",1,UTILS,GAMES,PAC,EXE\r\n");
  nlohmann::json json = nlohmann::json::parse(Run({"dupes", "--content", "--json"}).out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[1]["size"], 100);
  // Here "disks" is the number of disks and not a list of them; the disks themselves are in
  // "files".
  EXPECT_EQ(json[1]["disks"], 4);
  EXPECT_EQ(json[2]["files"][2]["name"], "README2");
}

// Disk 4 has one file, AB.COM, which is on disks 1, 2 and 3, so it is inside each of them: 1 of 3
// files is 33%. Disk 3 also has three by this count, since its empty EMPTY.TXT is left out. Disks
// 1 and 3 share contents too, but neither holds the whole of the other and no line is printed for
// them.
TEST_F(CliStoreQuestions, DupesOfDisksSameImageAndInsideOthers) {
  test::ToolRun r = Run({"dupes", "--disks"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "same image:  1 UTILS  2 UTILS COPY\n"
            "inside:     4 SUBSET  in  1 UTILS  (1 of 3 files, 33%)\n"
            "inside:     4 SUBSET  in  2 UTILS COPY  (1 of 3 files, 33%)\n"
            "inside:     4 SUBSET  in  3 BACKUP  (1 of 3 files, 33%)\n");
  nlohmann::json json = nlohmann::json::parse(Run({"dupes", "--disks", "--json"}).out);
  EXPECT_EQ(json["sameImage"], nlohmann::json::parse("[[1,2]]"));
  EXPECT_EQ(json["sameFiles"][2], nlohmann::json::parse(
                                      R"({"disk":4,"other":3,"kind":"inside","common":1,"diskFiles":1,"otherFiles":3})"));
  // Disk 2 as a second dump of 1: the same files, another image.
  shelf.disks[1].imageSha1 = test::Sha1Like("another dump");
  test::WriteSideStore(dir / "KORVANE.DB", shelf.data, shelf.disks);
  EXPECT_EQ(Run({"dupes", "--disks"}).out,
            "same files: 1 UTILS  2 UTILS COPY  (3 files, 100%)\n"
            "inside:     4 SUBSET  in  1 UTILS  (1 of 3 files, 33%)\n"
            "inside:     4 SUBSET  in  2 UTILS COPY  (1 of 3 files, 33%)\n"
            "inside:     4 SUBSET  in  3 BACKUP  (1 of 3 files, 33%)\n");
  // The names' dupes are as they were.
  EXPECT_EQ(Run({"dupes"}).out.substr(0, 22), "AB.COM          5  1 2");
}

TEST_F(CliStoreQuestions, DiffListsEachSideTheChangedAndTheRenamed) {
  // Makes AB.COM of disk 3 differ in contents and size, so that the comparison has an entry for
  // each of its four kinds.
  shelf.disks[2].files[0].sha1 = test::Sha1Like("AB.COM patched");
  shelf.disks[2].files[0].size = 101;
  test::WriteSideStore(dir / "KORVANE.DB", shelf.data, shelf.disks);
  test::ToolRun r = Run({"diff", "1", "3"});
  // Differences give status 1 and equal disks 0, as with the usual diff tools. A file is listed
  // under one heading: README and README2 have the same contents and stand as renamed, not as
  // missing on either side.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "only on 1 UTILS:\n"
            "  GAMES/PAC.EXE  2000\n"
            "only on 3 BACKUP:\n"
            "  BIG.DAT  5000\n"
            "  EMPTY.TXT  0\n"
            "same name, different contents:\n"
            "  AB.COM  100 / 101\n"
            "same contents, other name:\n"
            "  README = README2  50\n");
  // The disks are given the other way round, and the result follows the order of the call: "disk"
  // is now 3, with the size 101, and "other" is 1. The two files on 3 alone are BIG.DAT and
  // EMPTY.TXT.
  nlohmann::json json = nlohmann::json::parse(Run({"diff", "3", "1", "--json"}).out);
  EXPECT_EQ(json["disk"], 3);
  EXPECT_EQ(json["onlyOnDisk"].size(), 2u);
  EXPECT_EQ(json["onlyOnOther"][0]["path"], "GAMES");
  EXPECT_EQ(json["different"][0]["disk"]["size"], 101);
  EXPECT_EQ(json["renamed"][0]["other"]["name"], "README");

  test::ToolRun same = Run({"diff", "1", "2"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // This is status 1 as well, like two disks that differ, so a caller needs the error text to tell
  // them apart. The message says how the facts can be read again.
  test::ToolRun none = Run({"diff", "1", "6"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "korvane: disk 6 has no facts in the side store (added before it, or changed since; korvane "
                      "add --refresh reads them again)\n");
  EXPECT_EQ(Run({"diff", "1", "9"}).err, "korvane: disk 9 is not in the catalogue\n");
  EXPECT_EQ(Run({"diff", "1"}).status, 2);
}

// Puts the store into one state after another and checks that questions about facts end with
// status 3 and one line, while searches that need the catalogue alone go on working.
TEST_F(CliStoreQuestions, AStoreThatCannotBeReadIsOneLineAndTheCatalogueStillWorks) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string line;
  };
  const std::string db = dir / "KORVANE.DB";
  // The functions run in order on the same path: the first removes the store, the next two write
  // it anew. The first number after the disks is the schema; the second one makes the store look
  // like that of another program.
  const Case cases[] = {
      {"missing", [&] { std::filesystem::remove(db); }, "korvane: facts unavailable: there is no side store (KORVANE.DB) yet\n"},
      {"newer", [&] { test::WriteSideStore(db, shelf.data, shelf.disks, 7); },
       "korvane: facts unavailable: KORVANE.DB has schema 7 of a newer KORVANE (this one knows 1)\n"},
      {"foreign", [&] { test::WriteSideStore(db, shelf.data, shelf.disks, 1, 1); },
       "korvane: facts unavailable: KORVANE.DB is not a side store of this catalogue (a database of another program)\n"},
  };
  for (const Case& c : cases) {
    c.make();
    // One call for each way the tool uses the store, so that all of them give the same line.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"find", "--size", "100"}, {"dupes", "--content"}, {"dupes", "--disks"}, {"diff", "1", "2"}}) {
      test::ToolRun r = Run(args);
      EXPECT_EQ(r.status, 3) << c.what << " " << args[0];
      EXPECT_EQ(r.err, c.line) << c.what << " " << args[0];
    }
    EXPECT_EQ(Run({"find", "--name", "AB"}).status, 0) << c.what;
    EXPECT_EQ(Run({"dupes"}).status, 0) << c.what;
  }
  // Damaged: the first page overwritten.
  test::WriteSideStore(db, shelf.data, shelf.disks);
  {
    // Opened for reading and writing, the file keeps its length, and just its first 100 bytes are
    // replaced. The block closes the stream, so the bytes are in the file before the tool starts.
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f << std::string(100, '\x5a');
  }
  test::ToolRun damaged = Run({"dupes", "--content"});
  EXPECT_EQ(damaged.status, 3);
  // rfind from position 0 tests whether the text starts with this; what follows on the line is
  // left open.
  EXPECT_EQ(damaged.err.rfind("korvane: facts unavailable: KORVANE.DB is damaged", 0), 0u) << damaged.err;
}

// Disk 1 has three files by the catalogue and four on the floppy. The folder GAMES has a record of
// its own and counts among the three; PAC.EXE inside it has none and is listed apart. Disk 6 has
// no facts and must look as it would without a store.
TEST_F(CliStoreQuestions, ShowCarriesTheFactsWhereKnown) {
  test::ToolRun r = Run({"show", "1", "6"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Disk 1: UTILS\n"
            "Free bytes: 1000\n"
            "Files: 3\n"
            "Records: 1-6\n"
            "Comment:\n"
            "Source: /shelf/utils.img\n"
            "Image: 1474560 bytes CRC32 " + test::Crc32Like("image U") + " MD5 " + test::Md5Like("image U") +
            " SHA-1 " + test::Sha1Like("image U") + "\n"
            "On the floppy: 4 files\n"
            "\n"
            "  AB.COM                                 100  1991-03-04 10:00:00\n"
            "  README                                  50  1990-12-31 23:59:58\n"
            "  GAMES                                <DIR>  1988-05-01 09:00:00\n"
            "\n"
            "Without a record:\n"
            "  GAMES/PAC.EXE                         2000  1988-05-01 09:00:00\n"
            "\n"
            "Disk 6: NOFACTS\n"
            "Free bytes: 5000\n"
            "Files: 1\n"
            "Records: 28-31\n"
            "Comment:\n"
            "\n"
            "  AB.COM\n");
  nlohmann::json json = nlohmann::json::parse(Run({"show", "4", "5", "--json"}).out);
  EXPECT_EQ(json[0]["facts"]["imageSha1"], test::Sha1Like("image S"));
  EXPECT_EQ(json[0]["files"][0]["description"], "the compiler");
  EXPECT_EQ(json[0]["files"][0]["facts"]["size"], 100);
  EXPECT_EQ(json[0]["files"][0]["facts"]["date"], "1991-03-04 10:00:00");
  // An empty array and not null: the facts of disk 4 are known and it has no further files. For
  // disk 5 the facts themselves are null.
  EXPECT_EQ(json[0]["otherFiles"], nlohmann::json::array());
  EXPECT_TRUE(json[1]["facts"].is_null());  // stale facts are not shown
  EXPECT_TRUE(json[1]["files"][0]["facts"].is_null());
}

TEST_F(CliStoreQuestions, ExportsCarryTheFactsWhereKnown) {
  std::string csv = Run({"export", "--format", "csv"}).out;
  const std::string imageU = test::Crc32Like("image U") + "," + test::Md5Like("image U") + "," + test::Sha1Like("image U");
  // Returns the first row that begins with the given text, without its line end, or an empty
  // string. The search includes the CR LF before the row, so "4," cannot be found in the middle of
  // another one.
  auto row = [&csv](const std::string& start) {
    std::size_t at = csv.find("\r\n" + start);
    return at == std::string::npos ? std::string() : csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
  };
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "disk,volume,free_bytes,comment,name,extension,description,path,size,date,crc32,md5,sha1,image_crc32,"
            "image_md5,image_sha1");
  EXPECT_EQ(row("1,UTILS,1000,,AB,"), "1,UTILS,1000,,AB,COM,,,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) +
                                          "," + test::Md5Like(kContentX) + "," + kContentX + "," + imageU);
  // PAC.EXE gets a row although it has no record; the path column tells that it lies in GAMES.
  EXPECT_EQ(row("1,UTILS,1000,,PAC,"), "1,UTILS,1000,,PAC,EXE,,GAMES,2000,1988-05-01 09:00:00," +
                                           test::Crc32Like(kContentP) + "," + test::Md5Like(kContentP) + "," +
                                           kContentP + "," + imageU);
  // The store knows just the SHA-1 of this image, so the columns for its CRC32 and MD5 stay empty.
  // In the row of disk 5 below, the description and the nine columns of facts are empty, because
  // its facts are stale.
  EXPECT_EQ(row("4,"), "4,SUBSET,3000,,AB,COM,the compiler,,100,1991-03-04 10:00:00," + test::Crc32Like(kContentX) +
                           "," + test::Md5Like(kContentX) + "," + kContentX + ",,," + test::Sha1Like("image S"));
  EXPECT_EQ(row("5,"), "5,STALE,4000,,NEW,TXT,,,,,,,,,,");

  nlohmann::json json = nlohmann::json::parse(Run({"export", "--format", "json"}).out);
  EXPECT_EQ(json["disks"][0]["facts"]["source"], "/shelf/utils.img");
  // The third record of disk 1 is the folder GAMES, and 16 is the directory bit of a FAT entry.
  EXPECT_EQ(json["disks"][0]["files"][2]["facts"]["attributes"], 16);
  EXPECT_EQ(json["disks"][0]["otherFiles"][0]["path"], "GAMES");
  EXPECT_EQ(json["disks"][2]["files"][2]["facts"]["size"], 5000);
  EXPECT_TRUE(json["disks"][4]["facts"].is_null());

  std::string page = Run({"export", "--format", "html"}).out;
  // The size and date are in the row twice, as attributes of the row and as cells. The row of
  // PAC.EXE has the class "o", which marks a file without a record.
  EXPECT_NE(page.find("<tr data-size=\"5000\" data-date=\"1992-06-30 18:30:00\"><td>BIG.DAT<td><td class=\"s\">5000"
                      "<td class=\"d\">1992-06-30 18:30:00\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr class=\"o\" data-size=\"2000\" data-date=\"1988-05-01 09:00:00\"><td>GAMES/PAC.EXE<td>"),
            std::string::npos);
  EXPECT_NE(page.find("<select id=\"sort\">"), std::string::npos);
  // A catalogue without facts: the page as it was.
  std::filesystem::remove(dir / "KORVANE.DB");
  // Without the store the export still works: the sort box is gone and the row of BIG.DAT has
  // neither attributes nor cells for size and date.
  page = Run({"export", "--format", "html"}).out;
  EXPECT_EQ(page.find("<select id=\"sort\">"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>BIG.DAT<td>\n"), std::string::npos);
}

}  // namespace
}  // namespace korv
