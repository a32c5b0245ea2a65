// The output of `korvane` on a small catalogue made here: CP437 bytes above
// 127, the 176 shading of unwritten descriptions and comments, the 255
// padding of typed comments, a deleted disk, a disk without files and a
// comment holding a quote and a comma. The real binary runs without a
// terminal; its output is compared whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

using test::CatalogueData;
using test::RunKorvane;
using test::ScratchDirectory;

const std::string kShade17(17, '\xB0');
// UTF-8 of the CP437 characters used below.
const std::string kEAcute = "\xC3\xA9", kEGrave = "\xC3\xA8", kUCirc = "\xC3\xBB", kECapAcute = "\xC3\x89";
// Disk 5's comment holds a 255 between its words (the review stores every
// blank of an edited comment so): shown as the plain blank it stands for.
const std::string kTypedBlank = " ";

// Builds the catalogue whose output the tests below hold word for word; a change here changes most
// of them. A disk takes three records and one more for each file: disk 1 has 1-7, disk 2 has 8-13,
// disk 3 has 14-17, disk 4 has 18-20 and disk 5 has 21-24. The values in braces go by position:
// number, volume, free bytes, comment, files.
CatalogueData SmallCatalogue() {
  CatalogueData data;
  // The volume name is 20 characters long and fills its column. The comment holds both a quote and
  // a comma, so the CSV tests need quoting and doubling at once. In the last description the
  // literal is split before "e", which would otherwise be read as a digit of the hex escape.
  data.AddDisk({1, "UTILITIES DISK NUMB1", "123456", "backup \"tools\", and a fine editor",
                {{"AB", "COM"},
                 {"ABC", "EXE", "Letter to Bob"},
                 {"README", ""},
                 {"CAF\x82", "TXT", "Cr\x8Ame br\x96l\x82" "e"}}});
  // Free bytes and comment are empty here, which gives null, "unknown" or a blank column depending
  // on the command. AB.COM is also on disk 1 and is the one name the dupes tests find. "Eats dots"
  // is 9 characters and the 8 of shading fill it up to 17.
  data.AddDisk({2, "GAMES", "", "", {{"ab", "txt"}, {"PACMAN", "COM", "Eats dots" + std::string(8, '\xB0')}, {"AB", "COM"}}});
  data.AddDisk({3, "GONE", "999", "deleted", {{"OLD", "BAK"}}});
  // Deleted before disks 4 and 5 are added, yet its four records are not used again: disk 4 starts
  // at 18. They also stay in the count of 24 records in use, while the disk itself is gone from
  // the lists.
  test::DeleteDisk(data, 3);
  data.AddDisk({4, "EMPTY DISK", "1024", "nothing here", {}});
  // Free bytes of "0" are a known value and must show as 0, unlike the empty field of disk 2.
  data.AddDisk({5, "D\x90MO", "0", "x\xFFy", {{"NOTE", "TXT", "caf\x82 au lait"}}});
  return data;
}

// Gives each test its own directory with the catalogue freshly written, so no test sees what
// another one did. Run starts the tool on that directory and returns its status, output and error
// text.
struct CliGolden : ::testing::Test {
  ScratchDirectory dir;
  void SetUp() override { test::WriteCatalogueFiles(dir.path(), SmallCatalogue()); }
  test::ToolRun Run(const std::vector<std::string>& args) { return RunKorvane(dir.path(), args); }
};

// One suite per command, over the same catalogue.
using ListCommand = CliGolden;
using ShowCommand = CliGolden;
using FindCommand = CliGolden;
using ExportCommand = CliGolden;
using DupesCommand = CliGolden;
using CheckCommand = CliGolden;

// Disk 3 is missing because it was deleted. The row of disk 2 checks two edges: its unknown free
// bytes leave the column blank, and with no comment the line ends right after the file count.
TEST_F(ListCommand, ListShowsEveryDiskInTheIndexOnce) {
  test::ToolRun r = Run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "  1  UTILITIES DISK NUMB1  123456    4  backup \"tools\", and a fine editor\n"
            "  2  GAMES                           3\n"
            "  4  EMPTY DISK              1024    0  nothing here\n"
            "  5  D" + kECapAcute + "MO                       0    1  x" + kTypedBlank + "y\n");
}

// The volume names start with D, E, G and U, which is the exact reverse of the disk numbers, so a
// list left in number order cannot pass.
TEST_F(ListCommand, ListSortsByVolume) {
  test::ToolRun r = Run({"list", "--sort", "volume"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> numbers;
  // Takes the first three characters of each line, the number column. The output has to end in a
  // newline: without one find gives npos, and npos + 1 is 0, the start again.
  for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) numbers.push_back(r.out.substr(at, 3));
  EXPECT_EQ(numbers, (std::vector<std::string>{"  5", "  4", "  2", "  1"}));
}

TEST_F(ListCommand, ListAsCsvAndJson) {
  test::ToolRun csv = Run({"list", "--csv"});
  EXPECT_EQ(csv.out,
            "disk,volume,free_bytes,files,comment\r\n"
            "1,UTILITIES DISK NUMB1,123456,4,\"backup \"\"tools\"\", and a fine editor\"\r\n"
            "2,GAMES,,3,\r\n"
            "4,EMPTY DISK,1024,0,nothing here\r\n"
            "5,D" + kECapAcute + "MO,0,1,x" + kTypedBlank + "y\r\n");
  // The array goes by position in the index, not by disk number: with disk 3 deleted, element 3 is
  // disk 5. An empty free bytes field becomes null, so a reader can tell it from 0.
  nlohmann::json json = nlohmann::json::parse(Run({"list", "--json"}).out);
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[0]["number"], 1);
  EXPECT_EQ(json[0]["fileCount"], 4);
  EXPECT_EQ(json[1]["freeBytes"], nullptr);
  EXPECT_EQ(json[3]["volume"], "D" + kECapAcute + "MO");
  EXPECT_FALSE(json[0].contains("files"));
}

// Two disks are parted by a blank line, and a disk without files ends after its comment. Records
// 1-7 are three for the disk and four for its files; the empty disk 4 has just its three, 18-20.
TEST_F(ShowCommand, ShowPrintsTheWholeDisk) {
  test::ToolRun r = Run({"show", "1", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Disk 1: UTILITIES DISK NUMB1\n"
            "Free bytes: 123456\n"
            "Files: 4\n"
            "Records: 1-7\n"
            "Comment: backup \"tools\", and a fine editor\n"
            "\n"
            "  AB.COM\n"
            "  ABC.EXE       Letter to Bob\n"
            "  README\n"
            "  CAF" + kEAcute + ".TXT      Cr" + kEGrave + "me br" + kUCirc + "l" + kEAcute + "e\n"
            "\n"
            "Disk 4: EMPTY DISK\n"
            "Free bytes: 1024\n"
            "Files: 0\n"
            "Records: 18-20\n"
            "Comment: nothing here\n");
}

// The missing disk comes first on purpose: the tool must go on to disk 2 after the error, and the
// status still has to be 1. The error goes to the error stream, so the output starts directly with
// disk 2.
TEST_F(ShowCommand, ShowOfADiskNotInTheIndexSaysSoAndEndsWithOne) {
  test::ToolRun r = Run({"show", "3", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvane: disk 3 is not in the catalogue\n");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Disk 2: GAMES");
  EXPECT_NE(r.out.find("Free bytes: unknown\n"), std::string::npos);
  EXPECT_NE(r.out.find("  PACMAN.COM    Eats dots\n"), std::string::npos);
}

// Each case gives one criterion. Names, extensions and descriptions match in either case: "ab*"
// also finds ab.txt, "DOTS" finds "Eats dots". A search by --volume alone prints the disk with its
// comment and no files, and "fine" is found in the comment of disk 1, not in its name.
TEST_F(FindCommand, FindPrintsOneLinePerMatchOfEachKind) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--name", "ab*"},
       "  1  UTILITIES DISK NUMB1  AB.COM\n"
       "  1  UTILITIES DISK NUMB1  ABC.EXE       Letter to Bob\n"
       "  2  GAMES                 ab.txt\n"
       "  2  GAMES                 AB.COM\n"},
      {{"--ext", "txt"},
       "  1  UTILITIES DISK NUMB1  CAF" + kEAcute + ".TXT      Cr" + kEGrave + "me br" + kUCirc + "l" + kEAcute +
           "e\n"
           "  5  D" + kECapAcute + "MO                  NOTE.TXT      caf" + kEAcute + " au lait\n"},
      {{"--description", "DOTS"}, "  2  GAMES                 PACMAN.COM    Eats dots\n"},
      // The shell's UTF-8 goes to the catalogue's CP437.
      {{"--description", "caf" + kEAcute}, "  5  D" + kECapAcute + "MO                  NOTE.TXT      caf" + kEAcute + " au lait\n"},
      {{"--volume", "fine"}, "  1  UTILITIES DISK NUMB1  backup \"tools\", and a fine editor\n"},
      {{"--glob", "*.t?t"},
       "  1  UTILITIES DISK NUMB1  CAF" + kEAcute + ".TXT      Cr" + kEGrave + "me br" + kUCirc + "l" + kEAcute +
           "e\n"
           "  2  GAMES                 ab.txt\n"
           "  5  D" + kECapAcute + "MO                  NOTE.TXT      caf" + kEAcute + " au lait\n"},
      {{"--glob", "read*.*"}, "  1  UTILITIES DISK NUMB1  README\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test::ToolRun r = Run(args);
    // Names the failing case in the message, as the checks are shared by the whole table.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(FindCommand, FindWithoutAMatchEndsWithOneAndUsageErrorsWithTwo) {
  // Finding nothing is status 1 with empty output, so a script can tell it from a call that was
  // wrong, which is status 2.
  test::ToolRun none = Run({"find", "--name", "zzz"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(Run({"find"}).status, 2);
  // Several criteria are one search (all must hold): nothing found, not a usage error.
  EXPECT_EQ(Run({"find", "--name", "zzz", "--ext", "b"}).status, 1);
  // Two output forms at once are refused, even though the search itself would be valid.
  EXPECT_EQ(Run({"find", "--name", "a", "--json", "--csv"}).status, 2);
}

TEST_F(FindCommand, FindAsCsvAndJson) {
  // The rows keep the order of the disks and, within a disk, of its files: PACMAN before AB. A
  // search by volume alone has other columns, since its rows are disks and not files.
  EXPECT_EQ(Run({"find", "--ext", "com", "--csv"}).out,
            "disk,volume,name,extension,description\r\n"
            "1,UTILITIES DISK NUMB1,AB,COM,\r\n"
            "2,GAMES,PACMAN,COM,Eats dots\r\n"
            "2,GAMES,AB,COM,\r\n");
  EXPECT_EQ(Run({"find", "--volume", "tools", "--csv"}).out,
            "disk,volume,comment\r\n1,UTILITIES DISK NUMB1,\"backup \"\"tools\"\", and a fine editor\"\r\n");
  // Record 5 follows from the layout: disk 1 takes records 1-3 for itself, AB.COM is 4 and ABC.EXE
  // is 5.
  nlohmann::json json = nlohmann::json::parse(Run({"find", "--description", "bob", "--json"}).out);
  EXPECT_EQ(json, nlohmann::json::parse(R"([{"disk":1,"volume":"UTILITIES DISK NUMB1","record":5,
      "name":"ABC","extension":"EXE","description":"Letter to Bob"}])"));
}

TEST_F(ExportCommand, CsvExportHasARowPerFileAndOneForADiskWithoutFiles) {
  test::ToolRun r = Run({"export", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The four fields of the disk are repeated in front of each of its files, so a row can be read
  // by itself.
  const std::string d1 = "1,UTILITIES DISK NUMB1,123456,\"backup \"\"tools\"\", and a fine editor\",";
  // Nine commas for the nine columns from path to image_sha1. With the seven fields before them a
  // row has the 16 fields of the header. Disk 4 has no file and still gets a row, with name,
  // extension and description empty.
  const std::string noFacts = ",,,,,,,,,";  // the side store's columns, empty without it
  EXPECT_EQ(r.out,
            "disk,volume,free_bytes,comment,name,extension,description,path,size,date,crc32,md5,sha1,"
            "image_crc32,image_md5,image_sha1\r\n" +
            d1 + "AB,COM," + noFacts + "\r\n" +
            d1 + "ABC,EXE,Letter to Bob" + noFacts + "\r\n" +
            d1 + "README,," + noFacts + "\r\n" +
            d1 + "CAF" + kEAcute + ",TXT,Cr" + kEGrave + "me br" + kUCirc + "l" + kEAcute + "e" + noFacts + "\r\n"
            "2,GAMES,,,ab,txt," + noFacts + "\r\n"
            "2,GAMES,,,PACMAN,COM,Eats dots" + noFacts + "\r\n"
            "2,GAMES,,,AB,COM," + noFacts + "\r\n"
            "4,EMPTY DISK,1024,nothing here,,," + noFacts + "\r\n"
            "5,D" + kECapAcute + "MO,0,x" + kTypedBlank + "y,NOTE,TXT,caf" + kEAcute + " au lait" + noFacts + "\r\n");
}

TEST_F(ExportCommand, JsonExportParsesBackToTheCatalogue) {
  test::ToolRun r = Run({"export", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["recordCapacity"], 4000);
  // 7 + 6 + 4 + 3 + 4 = 24: the four records of the deleted disk 3 are in this count, though the
  // disk is not among the four below.
  EXPECT_EQ(json["recordsUsed"], 24);
  EXPECT_EQ(json["lastDiskNumber"], 5);
  EXPECT_EQ(json["lastDateUsed"], "01JAN89");
  struct File {
    std::string name, extension, description;
    bool operator==(const File&) const = default;
  };
  struct Disk {
    int number;
    std::string volume;
    // Held as JSON and not as a number, because disk 2 needs null here.
    nlohmann::json freeBytes;
    std::string comment;
    std::vector<File> files;
  };
  const Disk disks[] = {
      {1, "UTILITIES DISK NUMB1", 123456, "backup \"tools\", and a fine editor",
       {{"AB", "COM", ""}, {"ABC", "EXE", "Letter to Bob"}, {"README", "", ""},
        {"CAF" + kEAcute, "TXT", "Cr" + kEGrave + "me br" + kUCirc + "l" + kEAcute + "e"}}},
      {2, "GAMES", nullptr, "", {{"ab", "txt", ""}, {"PACMAN", "COM", "Eats dots"}, {"AB", "COM", ""}}},
      {4, "EMPTY DISK", 1024, "nothing here", {}},
      {5, "D" + kECapAcute + "MO", 0, "x" + kTypedBlank + "y", {{"NOTE", "TXT", "caf" + kEAcute + " au lait"}}},
  };
  // Has to stop the test on a difference, as the loop below indexes the array by the size of the
  // table.
  ASSERT_EQ(json["disks"].size(), std::size(disks));
  for (std::size_t i = 0; i < std::size(disks); ++i) {
    const nlohmann::json& d = json["disks"][i];
    SCOPED_TRACE(disks[i].number);
    EXPECT_EQ(d["number"], disks[i].number);
    EXPECT_EQ(d["volume"], disks[i].volume);
    EXPECT_EQ(d["freeBytes"], disks[i].freeBytes);
    EXPECT_EQ(d["comment"], disks[i].comment);
    EXPECT_EQ(d["fileCount"], disks[i].files.size());
    std::vector<File> files;
    for (const nlohmann::json& f : d["files"]) files.push_back({f["name"], f["extension"], f["description"]});
    EXPECT_EQ(files, disks[i].files);
  }
  EXPECT_EQ(json["disks"][0]["files"][1]["record"], 5);
  // The export is written out a disk at a time; its text is what the JSON
  // library prints for the whole value (the layout JsonText gives `show`).
  EXPECT_EQ(json.dump(2) + "\n", r.out);
}

// The same with a catalogue without disks: an empty array in its place.
TEST_F(ExportCommand, JsonExportOfNoDisksIsTheLibrarysOwnText) {
  // Uses a second directory, because the one of the fixture already holds the small catalogue.
  ScratchDirectory empty;
  test::WriteCatalogueFiles(empty.path(), CatalogueData{});
  test::ToolRun r = RunKorvane(empty.path(), {"export", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_TRUE(json["disks"].empty());
  EXPECT_EQ(json.dump(2) + "\n", r.out);
}

TEST_F(DupesCommand, DupesListsNamesOnMoreThanOneDisk) {
  test::ToolRun r = Run({"dupes"});
  // A name counts together with its extension. The line gives the name, the number of disks and
  // then their numbers.
  EXPECT_EQ(r.status, 0);
  // AB.COM on 1 and 2; ab.txt and the others once.
  EXPECT_EQ(r.out, "AB.COM          2  1 2\n");
  EXPECT_EQ(nlohmann::json::parse(Run({"dupes", "--json"}).out), nlohmann::json::parse(R"([{"name":"AB.COM","disks":[1,2]}])"));
}

// A selection of disks: the names are looked for among those disks only.
TEST_F(DupesCommand, OnlyLooksAmongTheSelectedDisks) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // With 1,4-5 AB.COM is left on disk 1 alone and is no duplicate, so the status is 1, as for any
  // search without a result. A range that runs backwards is a usage error, and so is --only
  // together with --content.
  const Case cases[] = {
      {{"dupes", "--only", "1-2"}, 0, "AB.COM          2  1 2\n"},
      {{"dupes", "--only", "1,4-5"}, 1, ""},
      {{"dupes", "--only", "2"}, 1, ""},
      {{"dupes", "--only", "9-3"}, 2, ""},
      {{"dupes", "--only", "1", "--content"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    test::ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(CheckCommand, CheckOfASoundCatalogue) {
  test::ToolRun r = Run({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The line counts the four disks in the index but the records of the deleted one too, hence 24.
  EXPECT_EQ(r.out, "sound: 4 disks, 24 of 4000 records in use\n");
  EXPECT_EQ(nlohmann::json::parse(Run({"check", "--json"}).out), nlohmann::json::parse(R"({"sound":true,"problems":[]})"));
}

}  // namespace
}  // namespace korv
