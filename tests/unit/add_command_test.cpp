// korvane add: the records it stores equal byte for byte those F2 stores
// from the raw image, for every image format; numbering, --first,
// --replace, --new, --dry-run, skipped sources and the exit statuses;
// descriptions from the floppy; and a power cut after any write of a run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "catalog/add_disk.h"
#include "cli/add_command.h"
#include "index/catalogue_lock.h"
#include "index/catalogue_snapshot.h"
#include "index/disk_facts.h"
#include "index/integrity_check.h"
#include "index/open_catalogue.h"
#include "index/side_store.h"
#include "platform/host/checksums.h"
#include "platform/host/process.h"
#include "platform/drives/drive_map.h"
#include "platform/host/dos_error.h"
#include "platform/host/file_system_wrapper.h"
#include "platform/host/process.h"
#include "platform/drives/host_file_system.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::ArchivalFormat;
using test::ArchiveKind;
using test::CatalogueFixture;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::FatTime;
using test::ReadHostFile;
using test::RunKorvane;
using test::ScratchDirectory;

struct DataFiles {
  std::string settingsAfterDate, pointers, records;
  bool operator==(const DataFiles&) const = default;
};

// The settings without line 1, the date of the day the program ran.
std::string AfterFirstLine(const std::string& settings) { return settings.substr(settings.find('\n') + 1); }

DataFiles Read(const std::string& dir) {
  return {AfterFirstLine(ReadHostFile(dir + "/FIUSE.DAT")), ReadHostFile(dir + "/DSKPRT.DAT"),
          ReadHostFile(dir + "/RFILE.DAT")};
}

// F2 once with drive A on `image`: Enter for the number, `volume` typed
// (empty: Enter), Enter for the comment.
DataFiles AddWithF2(const std::string& image, const std::string& volume) {
  CatalogueFixture f;
  f.vm.drives().Set('A', image);
  f.vm.Type(" \r" + volume + "\r\r");
  f.vm.Press(keys::kEsc);
  f.RunFrom({AddDiskDialogue});
  return {AfterFirstLine(f.File("FIUSE.DAT")), f.File("DSKPRT.DAT"), f.File("RFILE.DAT")};
}

// A fresh catalogue directory as the fixture's F2 run starts from.
std::string FreshCatalogue(const ScratchDirectory& scratch, const std::string& name) {
  std::string dir = scratch / name;
  fs::create_directory(dir);
  test::WriteCatalogueFiles(dir, test::CatalogueData());
  return dir;
}

// The image SHA-1 of disk `n`'s facts in the catalogue in `dir` as they
// count now ("" when none count, or the disk is not on file).
std::string FactsImage(const std::string& dir, int n) {
  DriveMap map;
  map.SetCurrentDirectory(dir);
  HostFileSystem host(map);
  std::optional<Disk> disk = DiskOf(ReadCatalogue(host), n);
  auto store = SideStore::Open(dir, SideStore::Access::Read);
  if (!disk || !store->available()) return "";
  std::optional<DiskRow> facts = store->FactsOf(*disk);
  return facts && facts->imageSha1 ? *facts->imageSha1 : "";
}

std::string Sha1Of(const std::string& path) { return ChecksumsOfBytes(ReadHostFile(path)).sha1; }

std::vector<std::pair<std::string, std::string>> EveryFormatOf(const std::string& raw, const ScratchDirectory& s,
                                                               const std::string& stem) {
  std::vector<std::pair<std::string, std::string>> out = {{"raw", raw}};
  test::MakeArchivalImage(raw, ArchivalFormat::kImageDisk, s / (stem + ".imd"));
  test::MakeArchivalImage(raw, ArchivalFormat::kTeleDisk, s / (stem + ".td0"));
  test::MakeArchivalImage(raw, ArchivalFormat::kCopyQM, s / (stem + ".cqm"));
  out.insert(out.end(), {{"ImageDisk", s / (stem + ".imd")}, {"TeleDisk", s / (stem + ".td0")},
                         {"CopyQM", s / (stem + ".cqm")}});
  std::string bytes = ReadHostFile(raw);
  test::WriteHostFile(s / (stem + ".zip"), MakeArchive(ArchiveKind::kZip, {{"DISK.IMG", bytes}}));
  test::WriteHostFile(s / (stem + ".img.gz"), MakeArchive(ArchiveKind::kGzip, {{"data", bytes}}));
  out.insert(out.end(), {{"zip", s / (stem + ".zip")}, {"gzip", s / (stem + ".img.gz")}});
  return out;
}

TEST(AddCommand, RecordsEqualThoseF2StoresFromTheRawImageForEveryFormat) {
  ScratchDirectory scratch;
  FatImage labelled(scratch / "labelled.img", FatFormat::k1440K, "COLLECTION");
  labelled.Add({FatFile("COMMAND.COM", std::string(25307, 'c'), FatTime{1987, 3, 17, 12, 0}),
                FatFile("readme.txt", "lower case"), FatFile("IO.SYS", "h").Hidden().System()});
  labelled.MakeDirectory("UTILS");
  labelled.AddNumbered(30, "PROG", "EXE");
  FatImage unlabelled(scratch / "GAMES1.img", FatFormat::k720K);
  unlabelled.AddNumbered(3, "GAME", "COM");
  FatImage crowded(scratch / "crowded.img", FatFormat::k1440K, "CROWDED");
  crowded.AddNumbered(125);  // more than a block holds: the first 117 are kept
  // A label with a dot, which mtools keeps as a long name over its label
  // bytes "NU 4~5".
  FatImage dotted(scratch / "dotted.img", FatFormat::k720K);
  dotted.SetLabel("NU 4.5").Add(FatFile("NU.EXE", "n"));

  struct Case {
    const FatImage* image;
    // F2 offers the label; without one add takes the source's file name,
    // which is typed into F2 here.
    bool unlabelled;
  } cases[] = {{&labelled, false}, {&unlabelled, true}, {&crowded, false}, {&dotted, false}};
  for (const Case& c : cases) {
    DataFiles f2 = AddWithF2(c.image->path(), "");
    std::string stem = fs::path(c.image->path()).stem().string();
    for (const auto& [format, path] : EveryFormatOf(c.image->path(), scratch, stem)) {
      SCOPED_TRACE(stem + " as " + format);
      if (c.unlabelled) f2 = AddWithF2(c.image->path(), fs::path(path).filename().string());
      std::string dir = FreshCatalogue(scratch, "cat-" + stem + "-" + format);
      test::ToolRun run = RunKorvane(dir, {"add", "--quiet", path});
      ASSERT_EQ(run.status, 0) << run.err << run.out;
      EXPECT_EQ(Read(dir).records, f2.records);
      EXPECT_TRUE(Read(dir) == f2);
    }
  }
  // Both store the label bytes, nothing of mtools' note on them.
  EXPECT_EQ(AddWithF2(dotted.path(), "").records.substr(3, 20), "NU 4~5              ");
}

// A record file up to its last record that is not blank, for messages that
// show what differs.
std::string UsedRecords(const std::string& records) {
  return records.substr(0, records.find_last_not_of(' ') + 1);
}

// F2 once with drive A on `image`: Enter for the number, `volume` and
// `comment` typed (empty: Enter).
DataFiles AddWithF2(const std::string& image, const std::string& volume, const std::string& comment) {
  CatalogueFixture f;
  f.vm.drives().Set('A', image);
  f.vm.Type(" \r" + volume + "\r" + comment + "\r");
  f.vm.Press(keys::kEsc);
  f.RunFrom({AddDiskDialogue});
  return {AfterFirstLine(f.File("FIUSE.DAT")), f.File("DSKPRT.DAT"), f.File("RFILE.DAT")};
}

// F2 and the tool store one rule (index/listing_parse, index/store_disk):
// for a floppy of every kind the data files after `korvane add` equal those
// after F2 byte for byte. An unlabelled floppy gets its file name from the
// tool, which is typed into F2 as its volume name; a comment given to the
// tool is typed into F2.
TEST(AddCommand, StoresWhatF2StoresForFloppiesOfEveryKind) {
  struct Case {
    const char* name;  // also the image's file name
    FatFormat format;
    std::optional<std::string> label;
    std::function<void(FatImage&)> fill;
    std::string comment;
  };
  auto none = [](FatImage&) {};
  const std::string longComment(80, 'c');
  const Case cases[] = {
      {"files", FatFormat::k720K, "WORK",
       [](FatImage& i) {
         i.Add({FatFile("COMMAND.COM", std::string(2530, 'c')), FatFile("AUTOEXEC.BAT", "echo")});
       },
       ""},
      // The fault once seen: a labelled empty formatted floppy whose only
      // file is hidden (F2 stores its label and its 729088 free bytes).
      {"hidden", FatFormat::k720K, "EMPTY", [](FatImage& i) { i.Add(FatFile("IO.SYS", "h").Hidden().System()); },
       ""},
      {"blank", FatFormat::k720K, "BLANK", none, ""},
      {"hidden-nolabel", FatFormat::k720K, std::nullopt,
       [](FatImage& i) { i.Add(FatFile("MSDOS.SYS", "h").Hidden()); }, ""},
      {"blank-nolabel", FatFormat::k360K, std::nullopt, none, ""},
      {"nolabel", FatFormat::k360K, std::nullopt, [](FatImage& i) { i.AddNumbered(3, "GAME", "COM"); }, ""},
      {"blanks", FatFormat::k720K, "MY  DISK 2", [](FatImage& i) { i.Add(FatFile("A.TXT", "a")); }, ""},
      {"longnames", FatFormat::k1440K, "LONG",
       [](FatImage& i) {
         i.Add({FatFile("A long name.txt", "l"), FatFile("readme.txt", "lower"), FatFile("Mixed.Doc", "m")});
       },
       ""},
      {"subdirectory", FatFormat::k720K, "TREE", [](FatImage& i) { i.MakeDirectory("UTILS"); }, ""},
      // Seven digits of free bytes: the last six are stored.
      {"big", FatFormat::k1440K, "BIG", [](FatImage& i) { i.Add(FatFile("ONE.TXT", "1")); }, ""},
      {"full", FatFormat::k360K, "FULL", [](FatImage& i) { i.Fill(); }, ""},
      {"crowded", FatFormat::k1440K, "CROWDED", [](FatImage& i) { i.AddNumbered(125); }, ""},
      {"comment", FatFormat::k720K, "NOTED", [](FatImage& i) { i.Add(FatFile("B.TXT", "b")); },
       "Games of 1987, copy 2"},
      {"longcomment", FatFormat::k720K, "NOTED", [](FatImage& i) { i.Add(FatFile("B.TXT", "b")); }, longComment},
      {"hidden-comment", FatFormat::k720K, "EMPTY", [](FatImage& i) { i.Add(FatFile("IO.SYS", "h").Hidden()); },
       "nothing visible"},
  };
  ScratchDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = scratch / (std::string(c.name) + ".img");
    FatImage floppy(image, c.format, c.label);
    c.fill(floppy);
    const std::string typedVolume = c.label ? "" : fs::path(image).filename().string();
    DataFiles f2 = AddWithF2(image, typedVolume, c.comment);
    std::string dir = FreshCatalogue(scratch, std::string("cat-") + c.name);
    std::vector<std::string> args = {"add", "--quiet"};
    if (!c.comment.empty()) args.insert(args.end(), {"--comment", c.comment});
    args.push_back(image);
    test::ToolRun run = RunKorvane(dir, args);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    DataFiles added = Read(dir);
    EXPECT_EQ(UsedRecords(added.records), UsedRecords(f2.records));
    EXPECT_TRUE(added.records == f2.records);
    EXPECT_EQ(added.pointers, f2.pointers);
    EXPECT_EQ(added.settingsAfterDate, f2.settingsAfterDate);
  }
}

// A comment longer than the field holds is stored as F2 stores it (the first
// 64 characters, as the table above checks), with a line saying so.
TEST(AddCommand, ACommentLongerThanTheFieldIsSaidToBeCut) {
  ScratchDirectory scratch;
  FatImage image(scratch / "one.img", FatFormat::k360K, "ONE");
  image.Add(FatFile("A.TXT", "a"));
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--quiet", "--comment", std::string(70, 'c'), image.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "korvane: add: the comment is 70 characters long; the first 64 are stored\n");
  test::ToolRun exact = RunKorvane(FreshCatalogue(scratch, "cat2"), {"add", "--quiet", "--comment", std::string(64, 'c'), image.path()});
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.err, "");
}

// A host name need not be UTF-8: the reports that carry an image's path as
// JSON print its other bytes as U+FFFD and are whole, where one such path
// made every JSON report of the catalogue fail.
TEST(AddCommand, AnImageNamedInBytesThatAreNotUtf8IsInEveryJsonReport) {
  ScratchDirectory scratch;
  FatImage image(scratch / "old\xfe.img", FatFormat::k360K, "ODD");
  image.Add(FatFile("A.TXT", "a"));
  std::string dir = FreshCatalogue(scratch, "cat");
  const std::string shown = scratch / "old\xef\xbf\xbd.img";

  test::ToolRun added = RunKorvane(dir, {"add", "--json", image.path()});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find(shown), std::string::npos) << added.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "1", "--json"}, {"export", "--format", "json"}}) {
    test::ToolRun r = RunKorvane(dir, args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << args[0];
    EXPECT_NE(r.out.find(shown), std::string::npos) << args[0] << ": " << r.out;
  }
}

TEST(AddCommand, NumbersReplaceNewAndSkippedSources) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  FatImage two(scratch / "two.img", FatFormat::k360K, "TWO");
  two.Add(FatFile("B.TXT", "b"));
  test::WriteHostFile(scratch / "broken.img", "This is not a floppy.\r\n");
  std::string dir = FreshCatalogue(scratch, "cat");

  test::ToolRun run = RunKorvane(dir, {"add", one.path(), scratch / "broken.img", two.path(), scratch / "gone.img"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("added 2 disks as 1-2, skipped 2"), std::string::npos) << run.out;
  // The line says what is wrong with the file, not which drive read it.
  EXPECT_NE(run.out.find("skipped " + scratch / "broken.img" + ": not a DOS floppy image: "), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("drive A:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("skipped " + scratch / "gone.img"), std::string::npos) << run.out;

  // A number on file is refused without --replace; with it the disk is
  // added again.
  run = RunKorvane(dir, {"add", "--first", "2", two.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("disk 2 is on file"), std::string::npos) << run.out;
  run = RunKorvane(dir, {"add", "--first", "2", "--replace", "--comment", "again", two.path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  run = RunKorvane(dir, {"add", "--first", "7", one.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("as 7"), std::string::npos) << run.out;

  // --new: the same bytes under another name are catalogued already (and
  // with nothing left to do the run succeeds); a dry run stores nothing.
  fs::copy_file(one.path(), scratch / "copy-of-one.img");
  std::string before = ReadHostFile(dir + "/RFILE.DAT");
  run = RunKorvane(dir, {"add", "--new", "--dry-run", scratch / "copy-of-one.img", two.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("catalogued before as disk 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("catalogued before as disk 2"), std::string::npos) << run.out;
  EXPECT_EQ(ReadHostFile(dir + "/RFILE.DAT"), before);

  test::ToolRun list = RunKorvane(dir, {"list"});
  EXPECT_NE(list.out.find("again"), std::string::npos) << list.out;
  test::ToolRun check = RunKorvane(dir, {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

// --new knows a disk by the raw image it holds, whatever it is packed in:
// a raw image catalogued is known again as .gz or .IMD, and an ImageDisk
// image catalogued is known again as the raw image.
TEST(AddCommand, NewKnowsAnImageRepackedByItsRawImage) {
  ScratchDirectory scratch;
  FatImage first(scratch / "first.img", FatFormat::k720K, "FIRST");
  first.Add(FatFile("A.TXT", "a"));
  FatImage second(scratch / "second.img", FatFormat::k720K, "SECOND");
  second.Add(FatFile("B.TXT", "b"));
  test::WriteHostFile(scratch / "first.img.gz", MakeArchive(ArchiveKind::kGzip, {{"data", ReadHostFile(first.path())}}));
  test::MakeArchivalImage(first.path(), ArchivalFormat::kImageDisk, scratch / "first.imd");
  test::MakeArchivalImage(second.path(), ArchivalFormat::kImageDisk, scratch / "second.imd");
  std::string dir = FreshCatalogue(scratch, "cat");
  ASSERT_EQ(RunKorvane(dir, {"add", "--quiet", first.path(), scratch / "second.imd"}).status, 0);
  test::ToolRun run = RunKorvane(dir, {"add", "--new", scratch / "first.img.gz", scratch / "first.imd", second.path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("skipped " + scratch / "first.img.gz" + ": catalogued before as disk 1"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("skipped " + scratch / "first.imd" + ": catalogued before as disk 1"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("skipped " + second.path() + ": catalogued before as disk 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("added 0 disks, skipped 3"), std::string::npos) << run.out;
}

// Files past the 117 a block holds are left out, and the run says so, in
// its summary and in its JSON, as F2 says so on its screen.
TEST(AddCommand, TheFilesLeftOutOfAFullBlockAreSaid) {
  ScratchDirectory scratch;
  FatImage crowded(scratch / "crowded.img", FatFormat::k1440K, "CROWDED");
  crowded.AddNumbered(125);
  FatImage small(scratch / "small.img", FatFormat::k360K, "SMALL");
  small.Add(FatFile("A.TXT", "a"));
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--dry-run", small.path(), crowded.path()});
  EXPECT_NE(run.out.find("would add 2 disks as 1-2, skipped 0; only the first 117 files of a disk are catalogued: "
                         "8 files left out (disk 2)\n"),
            std::string::npos)
      << run.out;
  run = RunKorvane(dir, {"add", "--json", small.path(), crowded.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["added"][0]["filesLeftOut"], 0);
  EXPECT_EQ(report["added"][1]["files"], 117);
  EXPECT_EQ(report["added"][1]["filesLeftOut"], 8);
}

// A walk goes in natural order, and says what it passes over: a folder of
// loose files (which, named alone, is one disk) is not an image.
TEST(AddCommand, AWalkIsInNaturalOrderAndSaysWhatItPassesOver) {
  ScratchDirectory scratch;
  fs::create_directories(scratch / "shelf/notes");
  fs::create_directories(scratch / "shelf/empty");
  for (const char* name : {"DISK10", "DISK2", "DISK1", "disk011"}) {
    FatImage image(scratch / ("shelf/" + std::string(name) + ".img"), FatFormat::k360K, name);
    image.Add(FatFile("A.TXT", "a"));
  }
  test::WriteHostFile(scratch / "shelf/notes/README.TXT", "loose");
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "-r", "--json", scratch / "shelf"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  std::vector<std::string> volumes;
  for (const auto& disk : report["added"]) volumes.push_back(disk["volume"]);
  EXPECT_EQ(volumes, (std::vector<std::string>{"DISK1", "DISK2", "DISK10", "DISK011"}));
  ASSERT_EQ(report["skipped"].size(), 1u) << run.out;
  EXPECT_EQ(report["skipped"][0]["source"], scratch / "shelf/notes");
  EXPECT_EQ(report["skipped"][0]["problem"], false);
  EXPECT_NE(report["skipped"][0]["reason"].get<std::string>().find("a folder of files, not of images"),
            std::string::npos);
  // Named alone, the folder is a disk.
  EXPECT_EQ(RunKorvane(dir, {"add", "--quiet", scratch / "shelf/notes"}).status, 0);
}

// A damaged source says what is wrong with the file, each kind its own words.
TEST(AddCommand, ADamagedImageSaysWhatIsWrongWithTheFile) {
  ScratchDirectory scratch;
  FatImage good(scratch / "good.img", FatFormat::k720K, "GOOD");
  good.Add(FatFile("A.TXT", "a"));
  std::string bytes = ReadHostFile(good.path());
  test::WriteHostFile(scratch / "zeros.img", std::string(737280, '\0'));
  test::WriteHostFile(scratch / "cut.img", bytes.substr(0, 1000));
  test::WriteHostFile(scratch / "bad.imd", std::string("IMD 1.18: garbage\r\n\x1a") + std::string(8, '\xFF'));
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {scratch / "zeros.img", "not a DOS floppy image: it holds no FAT file system"},
      {scratch / "cut.img", "the image is cut short or damaged"},
      {scratch / "bad.imd", "damaged ImageDisk image: no floppy format can be made out in it"},
  };
  std::string dir = FreshCatalogue(scratch, "cat");
  for (const Case& c : cases) {
    test::ToolRun run = RunKorvane(dir, {"add", c.path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("skipped " + c.path + ": "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("drive A:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("No such file or directory"), std::string::npos) << run.out;
  }
}

// A directory without the data files: how to make a catalogue there.
TEST(AddCommand, ADirectoryWithoutACatalogueSaysHowToMakeOne) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  fs::create_directory(scratch / "nothing");
  test::ToolRun run = RunKorvane(scratch / "nothing", {"add", one.path()});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("there is no catalogue in"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("`korvane init`, or with FIXDPREP"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(scratch / "nothing"));
}

TEST(AddCommand, ADryRunCountsTheFilesOfEachDisk) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  FatImage two(scratch / "two.img", FatFormat::k360K, "TWO");
  two.Add(FatFile("B.TXT", "b"));
  two.Add(FatFile("C.TXT", "c"));
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--dry-run", one.path(), two.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("disk 1: ONE (1 file) from " + one.path() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("disk 2: TWO (2 files) from " + two.path() + "\n"), std::string::npos) << run.out;
}

// The record file filling up stops the run with a line saying how many
// were added and how many are left; what was added stays whole.
TEST(AddCommand, AFullRecordFileStopsTheRunWithAClearLine) {
  ScratchDirectory scratch;
  std::vector<std::string> paths;
  for (int i = 1; i <= 3; ++i) {
    FatImage image(scratch / ("d" + std::to_string(i) + ".img"), FatFormat::k360K, "D" + std::to_string(i));
    image.AddNumbered(4);
    paths.push_back(image.path());
  }
  std::string dir = scratch / "cat";
  fs::create_directory(dir);
  test::CatalogueData data;
  data.settings.recordCapacity = 125;  // the reserve of 115 records left after two disks of 7, not three
  test::WriteCatalogueFiles(dir, data);
  std::vector<std::string> args = {"add"};
  args.insert(args.end(), paths.begin(), paths.end());
  test::ToolRun run = RunKorvane(dir, args);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("stopped: the record file is full; 2 added, 1 left"), std::string::npos) << run.out;
  EXPECT_EQ(RunKorvane(dir, {"check"}).status, 0);
  EXPECT_EQ(ReadHostFile(dir + "/RFILE.DAT").size(), 125u * 32);
}

TEST(AddCommand, ACatalogueInUseIsRefusedWithStatusFour) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  std::string dir = FreshCatalogue(scratch, "cat");
  std::string before = ReadHostFile(dir + "/RFILE.DAT");
  DriveMap map;
  map.SetCurrentDirectory(dir);
  HostFileSystem files(map);
  std::unique_ptr<HeldLock> lock = LockCatalogue(files);
  test::ToolRun run = RunKorvane(dir, {"add", one.path()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_EQ(ReadHostFile(dir + "/RFILE.DAT"), before);
  lock.reset();
  EXPECT_EQ(RunKorvane(dir, {"add", one.path()}).status, 0);
}

TEST(AddCommand, DescriptionsFromDescriptIonAndFileIdDiz) {
  ScratchDirectory scratch;
  FatImage image(scratch / "described.img", FatFormat::k720K, "DESCRIBED");
  std::string zip = MakeArchive(ArchiveKind::kZip, {{"FILE_ID.DIZ", "\r\n  Space game v1.2  \r\nSecond line\r\n"},
                                                    {"SPACE.EXE", "MZ"}});
  image.Add({FatFile("README.TXT", "r"), FatFile("GAME.EXE", "g"), FatFile("SPACE.ZIP", zip),
             FatFile("LONGER.DOC", "l"),
             FatFile("DESCRIPT.ION", "readme.txt Read this first\r\n\"GAME.EXE\" The game itself, a long text\r\n"
                                     "longer.doc \x04" "only a 4DOS part\r\n")});
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--descriptions", image.path()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string records = ReadHostFile(dir + "/RFILE.DAT");
  auto descriptionOf = [&](const std::string& nameExt) {
    auto at = records.find(nameExt);
    return at == std::string::npos ? std::string("(none)") : records.substr(at + 12, 17);
  };
  EXPECT_EQ(descriptionOf("README  .TXT"), "Read this first  ");
  EXPECT_EQ(descriptionOf("GAME    .EXE"), "The game itself, ");
  EXPECT_EQ(descriptionOf("SPACE   .ZIP"), "Space game v1.2  ");
  EXPECT_EQ(descriptionOf("LONGER  .DOC"), std::string(17, '\xB0'));
}

TEST(CliAdd, CommentFromFileIdDizAndVolumeFromTheName) {
  ScratchDirectory scratch;
  std::string first = MakeArchive(ArchiveKind::kZip, {{"README.TXT", "no diz here"}});
  std::string withDiz = MakeArchive(ArchiveKind::kZip, {{"file_id.diz", "\r\n  Star Trader 2.0 by someone  \r\nmore\r\n"}});
  FatImage image(scratch / "GAMES-2.IMG", FatFormat::k720K, "LABEL");
  image.Add({FatFile("A.ZIP", first), FatFile("TRADER.ZIP", withDiz), FatFile("PLAY.EXE", "p")});
  FatImage plain(scratch / "plain.disk.img", FatFormat::k360K, "");
  plain.Add({FatFile("X.TXT", "x")});
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--comment-from-diz", "--volume-from", "name", image.path(), plain.path()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string records = ReadHostFile(dir + "/RFILE.DAT");
  // Disk 1: the header, then the comment as F2 stores a typed one.
  EXPECT_EQ(records.substr(0, 23), "  1GAMES-2             ");
  std::string comment = std::string("Star Trader 2.0 by someone") + std::string(38, '\xFF');
  EXPECT_EQ(records.substr(32, 64), comment);
  // Disk 2: no FILE_ID.DIZ, the comment not written; the name's last extension only goes.
  const std::size_t second = records.find("  2plain.disk");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(records.substr(second + 32, 64), std::string(64, '\xB0'));
  EXPECT_EQ(RunKorvane(dir, {"add", "--comment-from-diz", "--comment", "x", image.path()}).status, 2);
}

// A FileSteps of the host file system (through the fault injector) with a
// fixed date.
class StepsOn : public FileSteps {
 public:
  explicit StepsOn(FileSystem& files) : files_(files) {}
  FileSystem& Files() override { return files_; }
  void RunStep(const std::function<void()>& step) override { step(); }
  std::string DateText() override { return "25DEC26"; }

 private:
  FileSystem& files_;
};

int DisksOnFile(const std::string& dir) {
  DriveMap map;
  map.SetCurrentDirectory(dir);
  HostFileSystem files(map);
  // Opening carries out an update cut short, as the next program would.
  StepsOn steps(files);
  CatalogueFiles catalogue(steps);
  CatalogueOpening opening;
  OpenCatalogue(catalogue, opening);
  catalogue.CloseRecordFile();
  CatalogueSnapshot snapshot = ReadCatalogue(files);
  EXPECT_TRUE(CheckCatalogue(snapshot).empty());
  return static_cast<int>(DisksOf(snapshot).size());
}

// The run cut after each of its writes, in each state the disk may be left
// in: every disk is there wholly or not at all (the group of the batch is
// one update), the catalogue checks sound, and --new then adds exactly the
// disks that are missing.
// The add of `options` into the catalogue in `dir` on the power-cut file
// system, cut after write `cutAfter` into crash state `state`: the number
// of crash states that cut leaves, and the count of writes when asked.
int AddWithPowerCut(const cli::AddOptions& options, const std::string& dir, long cutAfter, int state, long* writes) {
  DriveMap map;
  map.SetCurrentDirectory(dir);
  HostFileSystem host(map);
  FaultInjectingFileSystem faulty(host);
  faulty.CutAfter(cutAfter);
  faulty.LoseUnflushed(state);
  StepsOn steps(faulty);
  try {
    cli::AddDisks(options, steps);
  } catch (const PowerCut&) {
  }
  if (writes) *writes = faulty.writes();
  return faulty.crashStates();
}

TEST(AddCommand, APowerCutAfterAnyWriteLosesAtMostTheGroupAndNewFinishesTheJob) {
  ScratchDirectory scratch;
  std::vector<std::string> sources;
  for (int i = 1; i <= 3; ++i) {
    FatImage image(scratch / ("disk" + std::to_string(i) + ".img"), FatFormat::k360K, "DISK" + std::to_string(i));
    image.AddNumbered(i * 2);
    sources.push_back(image.path());
  }
  cli::AddOptions options;
  options.sources = sources;
  options.quiet = true;

  auto runOn = [&](const std::string& dir, long cutAfter, int state, long* writes) {
    return AddWithPowerCut(options, dir, cutAfter, state, writes);
  };
  long writes = 0;
  runOn(FreshCatalogue(scratch, "count"), 0, 0, &writes);
  ASSERT_GT(writes, 3);
  for (long n = 1; n <= writes; ++n) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE("cut after write " + std::to_string(n) + ", state " + std::to_string(state));
      std::string dir = FreshCatalogue(scratch, "cut-" + std::to_string(n) + "-" + std::to_string(state));
      states = std::min(runOn(dir, n, state, nullptr), 8);
      int disks = DisksOnFile(dir);
      EXPECT_TRUE(disks == 0 || disks == 3) << disks << " disks";
      // The facts that count are the disks' own.
      for (int k = 1; k <= 3; ++k) {
        std::string facts = FactsImage(dir, k);
        EXPECT_TRUE(facts.empty() || facts == Sha1Of(sources[k - 1])) << k;
        if (disks == 0) { EXPECT_EQ(facts, ""); }
      }
      test::ToolRun again = RunKorvane(dir, {"add", "--new", "--quiet", sources[0], sources[1], sources[2]});
      EXPECT_EQ(DisksOnFile(dir), 3) << again.out << again.err;
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(FactsImage(dir, k), Sha1Of(sources[k - 1])) << k;
      fs::remove_all(dir);
    }
  }
}

// --replace of disks on file cut short by a power cut after any write: each
// disk holds the old floppy's names or the new one's, and its facts that
// count are of that floppy or none, never the other's; also once the next
// writer has settled what the cut left pending.
TEST(AddCommand, APowerCutInAReplaceLeavesEachDiskWithItsOwnFactsOrNone) {
  ScratchDirectory scratch;
  std::vector<std::string> old, fresh;
  for (int i = 1; i <= 2; ++i) {
    FatImage o(scratch / ("old" + std::to_string(i) + ".img"), FatFormat::k360K, "OLD" + std::to_string(i));
    o.AddNumbered(i + 1, "OLD");
    old.push_back(o.path());
    // Disk 1 gets other names; disk 2 the same names on another floppy
    // (another label), which only the pending rule tells apart.
    FatImage n(scratch / ("new" + std::to_string(i) + ".img"), FatFormat::k360K, "NEW" + std::to_string(i));
    if (i == 1) n.AddNumbered(i + 2, "NEW");
    else n.AddNumbered(i + 1, "OLD");
    fresh.push_back(n.path());
  }
  const std::string prepared = FreshCatalogue(scratch, "prepared");
  ASSERT_EQ(RunKorvane(prepared, {"add", "--quiet", old[0], old[1]}).status, 0);
  cli::AddOptions options;
  options.sources = fresh;
  options.replace = true;
  options.first = 1;
  options.quiet = true;

  auto copy = [&](const std::string& name) {
    std::string dir = scratch / name;
    fs::copy(prepared, dir, fs::copy_options::recursive);
    return dir;
  };
  auto runOn = [&](const std::string& dir, long cutAfter, int state, long* writes) {
    return AddWithPowerCut(options, dir, cutAfter, state, writes);
  };
  // The image disk `k` on file now was read from (its volume, the label).
  auto imageOnFile = [&](const std::string& dir, int k) {
    DriveMap map;
    map.SetCurrentDirectory(dir);
    HostFileSystem host(map);
    std::optional<Disk> disk = DiskOf(ReadCatalogue(host), k);
    EXPECT_TRUE(disk);
    if (!disk) return std::string();
    return disk->volume.rfind("NEW", 0) == 0 ? fresh[k - 1] : old[k - 1];
  };
  long writes = 0;
  {
    std::string dir = copy("count");
    runOn(dir, 0, 0, &writes);
    ASSERT_GT(writes, 3);
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(FactsImage(dir, k), Sha1Of(fresh[k - 1]));
  }
  for (long n = 1; n <= writes; ++n) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE("cut after write " + std::to_string(n) + ", state " + std::to_string(state));
      std::string dir = copy("cut-" + std::to_string(n) + "-" + std::to_string(state));
      states = std::min(runOn(dir, n, state, nullptr), 8);
      EXPECT_EQ(DisksOnFile(dir), 2);  // the next program's opening finishes or drops the update
      for (int settled = 0; settled < 2; ++settled) {
        for (int k = 1; k <= 2; ++k) {
          std::string facts = FactsImage(dir, k);
          EXPECT_TRUE(facts.empty() || facts == Sha1Of(imageOnFile(dir, k))) << "disk " << k << ", settled " << settled;
        }
        if (settled == 0) {
          DriveMap map;
          map.SetCurrentDirectory(dir);
          HostFileSystem host(map);
          CatalogueSnapshot snapshot = ReadCatalogue(host);
          OpenStoreForWriting(host, "", [&](int k) { return DiskOf(snapshot, k); });
        }
      }
      fs::remove_all(dir);
    }
  }
}

TEST(CliAdd, TheStoreHoldsEveryFileAndOneImageChecksumForEveryFormat) {
  ScratchDirectory scratch;
  FatImage raw(scratch / "disk.img", FatFormat::k720K, "SHELF");
  raw.Add(FatFile("README.TXT", "read me\r\n")).MakeDirectory("SRC").Add(FatFile("SRC/MAIN.C", "int main;\n"));
  raw.Add(FatFile("HIDDEN.BIN", "h").Hidden());
  std::string dir = FreshCatalogue(scratch, "cat");
  std::vector<std::string> paths;
  for (const auto& [format, path] : EveryFormatOf(raw.path(), scratch, "disk")) paths.push_back(path);
  std::vector<std::string> argv = {"add"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  test::ToolRun run = RunKorvane(dir, argv);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // One image checksum for all the formats, and every file of the floppy,
  // as the sqlite3 shell reads the store.
  auto shell = [&](const std::string& sql) {
    ProcessResult r = RunProcess({"sqlite3", dir + "/KORVANE.DB", sql});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
  };
  EXPECT_EQ(shell("SELECT count(DISTINCT image_sha1), count(*), min(image_sha1) FROM disk;"),
            "1|" + std::to_string(paths.size()) + "|" + Sha1Of(raw.path()) + "\n");
  EXPECT_EQ(shell("SELECT path, name, ext, is_dir, size, attributes & 2, record, sha1 FROM file WHERE disk = 1 ORDER BY seq;"),
            "|README|TXT|0|9|0|1|" + ChecksumsOfBytes("read me\r\n").sha1 +
                "\n|SRC||1||0|2|\n|HIDDEN|BIN|0|1|2||" + ChecksumsOfBytes("h").sha1 + "\nSRC|MAIN|C|0|10|0||" +
                ChecksumsOfBytes("int main;\n").sha1 + "\n");
  EXPECT_EQ(shell("SELECT files_total, source_path = '" + paths[0] + "', image_size FROM disk WHERE number = 1;"),
            "3|1|737280\n");
  // --new knows the floppy in any format.
  test::ToolRun again = RunKorvane(dir, {"add", "--new", scratch / "disk.img.gz"});
  EXPECT_NE(again.out.find("catalogued before as disk 1"), std::string::npos) << again.out;
}

TEST(CliAdd, AStoreThatCannotBeUsedChangesNoByteOfTheDataFiles) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  std::string plain = FreshCatalogue(scratch, "plain");
  ASSERT_EQ(RunKorvane(plain, {"add", one.path()}).status, 0);
  struct Case {
    const char* what;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"damaged", std::string(8192, 'x'), "facts unavailable: KORVANE.DB is damaged (file is not a database)"},
      {"newer", "", "facts unavailable: KORVANE.DB has schema 9 of a newer KORVANE (this one knows 1)"},
      {"foreign", "", "facts unavailable: KORVANE.DB is not a side store of this catalogue (a database of another program)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = FreshCatalogue(scratch, c.what);
    if (!c.bytes.empty()) test::WriteHostFile(dir + "/KORVANE.DB", c.bytes);
    if (std::string(c.what) == "newer")
      RunProcess({"sqlite3", dir + "/KORVANE.DB", "PRAGMA application_id = 1263489622; PRAGMA user_version = 9;"});
    if (std::string(c.what) == "foreign") RunProcess({"sqlite3", dir + "/KORVANE.DB", "CREATE TABLE t (x);"});
    std::string store = ReadHostFile(dir + "/KORVANE.DB");
    test::ToolRun run = RunKorvane(dir, {"add", one.path()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string(c.line) + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(Read(dir), Read(plain));
    EXPECT_EQ(ReadHostFile(dir + "/KORVANE.DB"), store);
    // Every reader still reads the catalogue.
    test::ToolRun list = RunKorvane(dir, {"show", "1"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("A.TXT"), std::string::npos) << list.out;
  }
}

// A folder added as a disk: its files in the store under the 8.3 names
// its listing gives them (a lower-case name upper-cased, a long one its
// ~1 alias), each tied to its record; the host's dot files are not on it.
TEST(CliAdd, AFolderIsStoredUnderTheNamesItsListingGives) {
  ScratchDirectory scratch;
  const std::string folder = scratch / "floppy";
  fs::create_directories(folder + "/sub dir");
  test::WriteHostFile(folder + "/readme.txt", "r");
  test::WriteHostFile(folder + "/Long File Name.doc", "l");
  test::WriteHostFile(folder + "/.hidden", "h");
  test::WriteHostFile(folder + "/sub dir/inner.c", "i");
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", folder});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ProcessResult rows = RunProcess(
      {"sqlite3", dir + "/KORVANE.DB", "SELECT path, name, ext, record FROM file WHERE disk = 1 ORDER BY seq;"});
  EXPECT_EQ(rows.out, "|LONGFI~1|DOC|1\n|README|TXT|2\n|SUBDIR~1||3\nSUBDIR~1|INNER|C|\n");
  test::ToolRun show = RunKorvane(dir, {"show", "1", "--json"});
  nlohmann::json json = nlohmann::json::parse(show.out);
  EXPECT_EQ(json[0]["files"][1]["facts"]["sha1"], ChecksumsOfBytes("r").sha1) << show.out;
  EXPECT_TRUE(json[0]["otherFiles"].size() == 1u) << show.out;
}

// Another program on the store while an add runs: a plain reader inside a
// read transaction (the sqlite3 shell after BEGIN; SELECT ...), a writer
// holding it exclusively. The store keeps SQLite's rollback journal, in
// which a reader's open transaction holds off a writer's commit: the add
// waits a moment, stores the disks' records all the same, and says in one
// line that their facts were not stored; nothing of the store changes.
TEST(CliAdd, AStoreHeldByAnotherProgramLeavesTheRecordsStored) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  std::string plain = FreshCatalogue(scratch, "plain");
  ASSERT_EQ(RunKorvane(plain, {"add", one.path()}).status, 0);
  struct Case {
    const char* what;
    const char* begin;
    const char* line;
  } cases[] = {
      {"a reader's read transaction", "BEGIN; SELECT count(*) FROM disk;",
       "facts not stored: KORVANE.DB is locked by another program"},
      {"an exclusive lock", "BEGIN EXCLUSIVE;", "facts unavailable: KORVANE.DB is locked by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = FreshCatalogue(scratch, std::string("held-") + (c.begin[6] == 'E' ? "x" : "r"));
    // The store as an earlier run made it.
    ASSERT_TRUE(SideStore::Open(dir, SideStore::Access::Write)->available());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/KORVANE.DB").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.begin, [](void*, int, char**, char**) { return 0; }, nullptr, nullptr), SQLITE_OK);
    test::ToolRun run = RunKorvane(dir, {"add", one.path()});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("added 1 disk as 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string(c.line) + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(Read(dir), Read(plain));
    EXPECT_EQ(RunProcess({"sqlite3", dir + "/KORVANE.DB", "SELECT count(*) FROM disk; SELECT count(*) FROM pending;"}).out,
              "0\n0\n");
    EXPECT_FALSE(fs::exists(dir + "/KORVANE.DB-journal"));
  }
}

// An image whose FAT was made to hurt (two files on the same clusters, a
// folder that holds itself): the disk is added with its records, each
// oddity is one line, and the store holds every file (the cross-linked one
// with the bytes its chain reaches).
TEST(CliAdd, AHostileImageIsAddedWithALineForEachOddity) {
  ScratchDirectory scratch;
  FatImage hostile(scratch / "hostile.img", FatFormat::k1440K, "HOSTILE");
  hostile.Add(FatFile("ONE.BIN", std::string(1500, '1'))).Add(FatFile("TWO.BIN", std::string(600, '2')));
  hostile.MakeDirectory("SUB");
  std::string bytes = ReadHostFile(hostile.path());
  const std::size_t root = 19 * 512, data = 33 * 512;  // mformat's 1.44M layout
  const std::size_t one = bytes.find("ONE     BIN", root), two = bytes.find("TWO     BIN", root),
                    sub = bytes.find("SUB        ", root);
  ASSERT_TRUE(one != std::string::npos && two != std::string::npos && sub != std::string::npos);
  bytes.replace(two + 26, 2, bytes.substr(one + 26, 2));
  // SUB's third entry (after . and ..) is a folder at SUB's own cluster.
  const unsigned cluster = static_cast<unsigned char>(bytes[sub + 26]) | static_cast<unsigned char>(bytes[sub + 27]) << 8;
  std::string loop = bytes.substr(sub, 32);
  loop.replace(0, 11, "LOOP       ");
  bytes.replace(data + (cluster - 2) * 512 + 64, 32, loop);
  test::WriteHostFile(hostile.path(), bytes);
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", hostile.path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("disk 1: TWO.BIN: it shares clusters with another file (cross-linked)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("disk 1: SUB/LOOP: it holds itself or one of its parents\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("added 1 disk as 1"), std::string::npos) << run.out;
  ProcessResult rows = RunProcess({"sqlite3", dir + "/KORVANE.DB",
                                   "SELECT path, name, ext, sha1 IS NOT NULL FROM file WHERE disk = 1 ORDER BY seq;"});
  EXPECT_EQ(rows.out, "|ONE|BIN|1\n|TWO|BIN|1\n|SUB||0\nSUB|LOOP||0\n");
  test::ToolRun json = RunKorvane(dir, {"add", "--json", "--replace", "--first", "1", hostile.path()});
  EXPECT_EQ(nlohmann::json::parse(json.out)["added"][0]["problems"].size(), 2u) << json.out;
}

TEST(CliAdd, TheOldSideFileIsCarriedOverOnceAndThenGone) {
  ScratchDirectory scratch;
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  FatImage two(scratch / "two.img", FatFormat::k360K, "TWO");
  two.Add(FatFile("B.TXT", "b"));
  std::string dir = FreshCatalogue(scratch, "cat");
  ASSERT_EQ(RunKorvane(dir, {"add", one.path(), two.path()}).status, 0);
  // As an older korvane left it: no store, a side file whose line for disk
  // 1 still fits its names (6416faed2f53774c: the fingerprint of one file
  // A.TXT, as the older korvane wrote it), one for disk 2 that does not,
  // and one for a disk not on file.
  fs::remove(dir + "/KORVANE.DB");
  test::WriteHostFile(dir + "/KORVANE.SRC", "1\tabc\t6416faed2f53774c\t" + one.path() + "\n"
                                           "2\tdef\t0123456789abcdef\t/old/two.img\n"
                                           "5\tghi\t0123456789abcdef\t/old/five.img\n");
  // A reader leaves it alone.
  EXPECT_EQ(RunKorvane(dir, {"show", "1"}).out.find("Source:"), std::string::npos);
  ASSERT_TRUE(fs::exists(dir + "/KORVANE.SRC"));
  // The next writer carries it over and removes it.
  FatImage three(scratch / "three.img", FatFormat::k360K, "THREE");
  three.Add(FatFile("C.TXT", "c"));
  test::ToolRun run = RunKorvane(dir, {"add", three.path()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(fs::exists(dir + "/KORVANE.SRC"));
  EXPECT_NE(RunKorvane(dir, {"show", "1"}).out.find("Source: " + one.path() + "\n"), std::string::npos);
  EXPECT_EQ(RunKorvane(dir, {"show", "2"}).out.find("Source:"), std::string::npos);
  ProcessResult rows = RunProcess({"sqlite3", dir + "/KORVANE.DB", "SELECT number, source_path FROM disk ORDER BY number;"});
  EXPECT_EQ(rows.out, "1|" + one.path() + "\n3|" + three.path() + "\n");
  // The check names facts that no longer describe their disk, as a note.
  ASSERT_EQ(RunKorvane(dir, {"add", "--first", "3", "--replace", one.path()}).status, 0);
  ProcessResult stale = RunProcess({"sqlite3", dir + "/KORVANE.DB", "UPDATE disk SET names_hash = 'x' WHERE number = 3;"});
  test::ToolRun check = RunKorvane(dir, {"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("disk 3: note: its facts in KORVANE.DB are of other files"), std::string::npos) << check.out;
  // --new knows a carried-over source by its path.
  test::ToolRun again = RunKorvane(dir, {"add", "--new", one.path()});
  EXPECT_NE(again.out.find("catalogued before as disk 1"), std::string::npos) << again.out;
}

// ---- hostile sources: link loops, a name given twice, FIFOs, huge raw
// images, names with control characters, leftovers of killed runs ----

TEST(AddSources, ALinkLoopIsWalkedOnceAndTheSameImageAddedOnce) {
  ScratchDirectory scratch;
  const std::string shelf = scratch / "shelf";
  fs::create_directories(shelf + "/sub");
  FatImage one(shelf + "/one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  fs::create_directory_symlink(".", shelf + "/self");
  fs::create_directory_symlink("..", shelf + "/sub/up");
  fs::create_directory_symlink(shelf, shelf + "/sub/back");
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--recursive", "--quiet", shelf});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("added 1 disk as 1, skipped 0"), std::string::npos) << run.out;

  // The same image named twice (also through a link) in one run: once.
  fs::create_symlink(one.path(), scratch / "link.img");
  std::string again = FreshCatalogue(scratch, "again");
  run = RunKorvane(again, {"add", "--new", "--quiet", one.path(), one.path(), scratch / "link.img"});
  EXPECT_NE(run.out.find("added 1 disk as 1, skipped 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("skipped " + one.path() + ": the same image as " + one.path() + ", added once"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(DisksOnFile(again), 1);
}

// A FIFO among the sources is refused at once, never opened (it would wait
// for a writer for ever); the run goes on and leaves no journal or lock.
TEST(AddSources, AFifoIsRefusedAtOnceAndNothingIsLeftBehind) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkfifo((scratch / "pipe.img").c_str(), 0600), 0);
  FatImage one(scratch / "one.img", FatFormat::k360K, "ONE");
  one.Add(FatFile("A.TXT", "a"));
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--quiet", scratch / "pipe.img", one.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("skipped " + scratch / "pipe.img" + ": a FIFO, not an image file"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("added 1 disk as 1"), std::string::npos) << run.out;
  for (const char* left : {"KORVANE.JNL", "KORVANE.LCK"}) EXPECT_FALSE(fs::exists(dir + "/" + left)) << left;
}

// A 20 GB sparse file with a boot sector is no floppy: refused naming its
// size, without being read or hashed whole.
TEST(AddSources, ARawImageLargerThanAnyFloppyIsRefusedNamingItsSize) {
  ScratchDirectory scratch;
  const std::string big = scratch / "big.img";
  {
    std::string boot(512, '\0');
    boot[0] = '\xEB', boot[1] = '\x3C', boot[2] = '\x90', boot[510] = '\x55', boot[511] = '\xAA';
    test::WriteHostFile(big, boot);
  }
  fs::resize_file(big, 20ull << 30);
  std::string dir = FreshCatalogue(scratch, "cat");
  const auto start = std::chrono::steady_clock::now();
  test::ToolRun run = RunKorvane(dir, {"add", "--quiet", big});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("a raw image of 21474836480 bytes, larger than any floppy format"), std::string::npos)
      << run.out;
  EXPECT_LT(seconds, 3.0) << "the image was read";
  EXPECT_EQ(DisksOnFile(dir), 0);
}

// Host names reach the terminal with their control characters made visible:
// an image named with ESC and BEL sets no title through the report or show.
TEST(AddSources, ControlCharactersInHostNamesAreShownVisibly) {
  ScratchDirectory scratch;
  const std::string evil = scratch / "evil\x1b]0;owned\x07\x1b[2J.img";
  {
    FatImage image(scratch / "plain.img", FatFormat::k360K, "EVIL");
    image.Add(FatFile("A.TXT", "a"));
  }
  fs::rename(scratch / "plain.img", evil);  // mtools itself takes no such name
  test::WriteHostFile(scratch / "bad\x1b[31m.img", "not a floppy");
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--quiet", evil, scratch / "bad\x1b[31m.img"});
  test::ToolRun show = RunKorvane(dir, {"show", "1"});
  test::ToolRun dry = RunKorvane(dir, {"add", "--dry-run", "--first", "5", evil});
  for (const std::string& text : {run.out, run.err, show.out, dry.out}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  }
  EXPECT_NE(show.out.find("Source: " + scratch / "evil\xE2\x86\x90]0;owned\xE2\x80\xA2\xE2\x86\x90[2J.img"),
            std::string::npos)
      << show.out;
  EXPECT_NE(run.out.find("bad\xE2\x86\x90[31m.img"), std::string::npos) << run.out;
}

// Private directories of runs killed outright (kill -9 runs no handler) go
// at the next start; those of live processes and of other names stay.
TEST(AddSources, PrivateDirectoriesOfDeadRunsAreRemovedAtTheNextStart) {
  ScratchDirectory scratch;
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string parent = scratch.path();
  const std::string gone = parent + "/korv-" + std::to_string(dead) + "-aBc123";
  const std::string live = parent + "/korv-" + std::to_string(getppid()) + "-xYz789";
  const std::string other = parent + "/korv-vm-abcdef";
  for (const std::string& d : {gone, live, other}) {
    fs::create_directory(d);
    test::WriteHostFile(d + "/view.img", std::string(4096, 'x'));
  }
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", parent.c_str(), 1);
  std::string dir = FreshCatalogue(scratch, "cat");
  test::ToolRun run = RunKorvane(dir, {"add", "--quiet", "--dry-run", scratch / "none.img"});
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_FALSE(fs::exists(gone)) << run.out << run.err;
  EXPECT_TRUE(fs::exists(live + "/view.img"));
  EXPECT_TRUE(fs::exists(other + "/view.img"));
}

// Ctrl-C and SIGTERM end every wait of add, a floppy reading that never
// ends (an mdir that hangs) too: the run stops at once, says so, and
// leaves neither journal nor lock behind.
TEST(CliAddSources, SigtermAndCtrlCEndAReadingThatNeverEnds) {
  for (const char* signal : {"TERM", "INT"}) {
    SCOPED_TRACE(signal);
    ScratchDirectory scratch;
    fs::create_directory(scratch / "bin");
    test::WriteHostFile(scratch / "bin/mdir", "#!/bin/sh\nsleep 120\n");
    fs::permissions(scratch / "bin/mdir", fs::perms::owner_all);
    test::WriteHostFile(scratch / "disk.img", std::string(368640, '\0'));
    std::string dir = FreshCatalogue(scratch, "cat");
    // The tool in the background, the signal once its reading has begun.
    const std::string script = "PATH='" + scratch / "bin" + "':$PATH '" + KORV_BIN_DIR + "/korvane' -C '" + dir +
                               "' add --quiet '" + scratch / "disk.img" + "' > '" + scratch / "out" +
                               "' 2>&1 & pid=$!; n=0; until pgrep -f '^/bin/sh " + scratch / "bin/mdir" +
                               "' >/dev/null || [ $n -ge 100 ]; do sleep 0.1; n=$((n+1)); done; kill -" + signal +
                               " $pid; wait $pid; echo status=$?";
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = RunProcess({"sh", "-c", script}, {}, {}, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = ReadHostFile(scratch / "out");
    EXPECT_NE(r.out.find("status=1"), std::string::npos) << r.out << out;
    EXPECT_NE(out.find("stopped: interrupted"), std::string::npos) << out;
    EXPECT_LT(seconds, 20) << "the reading was waited for";
    for (const char* left : {"KORVANE.JNL", "KORVANE.LCK"}) EXPECT_FALSE(fs::exists(dir + "/" + left)) << left;
  }
}

// The disk filling up while add stores a group: said as a full disk, with
// what was stored (nothing of the group), status 1; the catalogue is as it
// was before the group.
TEST(AddCommandDiskFull, SaysTheDiskIsFullAndKeepsWhatWasStored) {
  class FullDisk : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    void ReplaceWhole(const std::string& name, std::string_view bytes) override {
      Full(name);
      target().ReplaceWhole(name, bytes);
    }
    void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override {
      Full(name);
      target().OverwriteInPlace(name, bytes, flush);
    }
    void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override {
      Full(name);
      target().OverwriteKeepingLength(name, bytes, flush);
    }

   private:
    static void Full(const std::string& name) {
      if (name != "KORVANE.LCK") throw DosError(kDiskFull, name + " (No space left on device)");
    }
  };
  ScratchDirectory scratch;
  std::vector<std::string> sources;
  for (int i = 1; i <= 2; ++i) {
    FatImage image(scratch / ("d" + std::to_string(i) + ".img"), FatFormat::k360K, "D" + std::to_string(i));
    image.AddNumbered(2);
    sources.push_back(image.path());
  }
  std::string dir = FreshCatalogue(scratch, "cat");
  const std::string before = ReadHostFile(dir + "/RFILE.DAT");
  cli::AddOptions options;
  options.sources = sources;
  options.quiet = true;
  DriveMap map;
  map.SetCurrentDirectory(dir);
  HostFileSystem host(map);
  FullDisk full(host);
  StepsOn steps(full);
  cli::Outcome outcome = cli::AddDisks(options, steps);
  EXPECT_NE(outcome.stopped.find("the disk is full"), std::string::npos) << outcome.stopped;
  EXPECT_NE(outcome.stopped.find("not stored"), std::string::npos) << outcome.stopped;
  EXPECT_TRUE(outcome.added.empty());
  EXPECT_NE(outcome.hint.find("make room"), std::string::npos) << outcome.hint;
  EXPECT_EQ(ReadHostFile(dir + "/RFILE.DAT"), before);
  EXPECT_EQ(DisksOnFile(dir), 0);
}

// --replace over and over fills the record file (each re-add leaves the
// old block blank): the stop says so and hints at the compress.
TEST(AddCommandDiskFull, AReplaceThatFillsTheRecordFileHintsAtTheCompress) {
  ScratchDirectory scratch;
  FatImage image(scratch / "d.img", FatFormat::k360K, "D");
  image.AddNumbered(4);
  std::string dir = scratch / "cat";
  fs::create_directory(dir);
  test::CatalogueData data;
  data.settings.recordCapacity = 130;
  test::WriteCatalogueFiles(dir, data);
  ASSERT_EQ(RunKorvane(dir, {"add", "--quiet", image.path()}).status, 0);
  test::ToolRun run;
  for (int k = 0; k < 5 && run.out.find("stopped") == std::string::npos; ++k)
    run = RunKorvane(dir, {"add", "--quiet", "--first", "1", "--replace", image.path()});
  EXPECT_NE(run.out.find("stopped: the record file is full; 0 added"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("hint: compress the record file (KORVANE3's ALT F10"), std::string::npos) << run.out;
  EXPECT_EQ(RunKorvane(dir, {"check"}).status, 0);
}

}  // namespace
}  // namespace korv
