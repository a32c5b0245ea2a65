// The tool's writers against KORVANE3 on the same catalogue: each case
// runs the matching KORVANE3 step on the virtual machine (comment mode's
// fields, F5, ALT F10, FIXDPREP) and the real `korvane` on a copy of the
// same files, and the data files must come out byte for byte the same.
// Then the refusals: a text too long for its field, a disk not on file, a
// file comment mode cannot reach, each with its status and nothing written.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/terminal/keys.h"
#include "prepare/preparer.h"
#include "tests/flow/review_fixture.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv::review_test {
namespace {

using test::ScratchDirectory;

const char kHard = static_cast<char>(kHardBlank);

// Disk 1: a header whose last three bytes are not blank, a comment stored
// with plain blanks, four files (one described) and a blank-named record.
// Disk 2: the header record alone. Disk 3: 115 files. Disk 4: no files.
// Disk 5: three files, the last disk.
CatalogueBytes AgreeCatalogue() {
  CatalogueBytes bytes;
  // The fourth argument fills the header's last three bytes, so a writer that rebuilt the header
  // with blanks there would show up as a difference.
  std::vector<std::string> one{HeaderRecord(1, "GAMES", "360000", "XYZ")};
  for (const std::string& r : CommentRecords("ARCADE GAMES AND TOOLS")) one.push_back(r);
  // The order of these records matters to the cases below, which reach a file by counting Down
  // presses: PACMAN is 0, README 1, the blank-named record 2, TETRIS 3 and SCORES 4.
  one.push_back(FileRecord(1, "PACMAN", "EXE"));
  one.push_back(FileRecord(1, "README", "", "OLD TEXT"));
  one.push_back(Number3(1) + std::string(8, ' ') + "-OLD" + Pad("LEFT BEHIND", 17));
  one.push_back(FileRecord(1, "TETRIS", "COM"));
  one.push_back(FileRecord(1, "SCORES", "DAT"));
  bytes.AddDisk(1, one);
  bytes.AddDisk(2, {HeaderRecord(2, "LONE", "")});
  // Three files more than the 112 that comment mode reaches, so FILE112 and FILE113 lie on either
  // side of the limit.
  bytes.AddDisk(3, StandardBlock(3, 115));
  bytes.AddDisk(4, StandardBlock(4, 0, "EMPTY", "NOTHING ON IT"));
  bytes.AddDisk(5, StandardBlock(5, 3, "LAST"));
  return bytes;
}

// The three data files as whole strings. The defaulted comparison is true only when all three
// match byte for byte.
struct DataFiles {
  std::string settings, pointers, records;
  bool operator==(const DataFiles&) const = default;
};
// Short in a failure: the settings and pointers whole, the records by size
// and the first record that differs from none.
void PrintTo(const DataFiles& f, std::ostream* os) {
  *os << "settings " << ::testing::PrintToString(f.settings) << ", pointers "
      << ::testing::PrintToString(f.pointers.substr(0, 80)) << ", " << f.records.size() << " record bytes";
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so a missing data file appears as a difference and not as an exception.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The first record (from 1) in which two record files differ, shown, or
// nothing when they are the same.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // An empty result means the files are the same, so callers compare it with "".
  if (a == b) return "";
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // Records are 32 bytes long. A first difference at byte 70 gives index 2, shown as record 3,
  // bytes 64 to 95. If one file is merely shorter, the loop stops at its end; with sizes 64 and 96
  // that is record 3 again, empty on one side. The start never exceeds either size, so substr
  // cannot throw.
  const std::size_t record = at / 32;
  return "record " + std::to_string(record + 1) + ": " + ::testing::PrintToString(a.substr(record * 32, 32)) +
         " against " + ::testing::PrintToString(b.substr(record * 32, 32)) + " (sizes " + std::to_string(a.size()) +
         ", " + std::to_string(b.size()) + ")";
}

// The overloads of FilesOf and FilesIn bring the virtual machine, a directory and a built
// catalogue to one form, so any two of them can be compared directly.
DataFiles FilesOf(const VirtualMachine& vm) {
  return {vm.ReadFile("FIUSE.DAT"), vm.ReadFile("DSKPRT.DAT"), vm.ReadFile("RFILE.DAT")};
}
DataFiles FilesIn(const std::string& dir) {
  return {ReadBytes(dir + "/FIUSE.DAT"), ReadBytes(dir + "/DSKPRT.DAT"), ReadBytes(dir + "/RFILE.DAT")};
}
DataFiles FilesOf(const CatalogueBytes& b) { return {b.Settings(), b.Pointers(), b.RecordFile()}; }

void WriteCatalogue(const std::string& dir, const CatalogueBytes& b) {
  WriteBytes(dir + "/FIUSE.DAT", b.Settings());
  WriteBytes(dir + "/DSKPRT.DAT", b.Pointers());
  WriteBytes(dir + "/RFILE.DAT", b.RecordFile());
}

// The tool on a copy of `bytes`: its status and the files it leaves.
struct ToolOutcome {
  test::ToolRun run;
  DataFiles files;
};
// Each call starts from a fresh copy of the catalogue. The optional setUp runs after the data
// files are written and before the tool starts, so it can add a file such as DESCRIPT.ION. The
// files are read back while the directory is still in scope.
ToolOutcome RunTool(const CatalogueBytes& bytes, const std::vector<std::string>& args,
                    const std::function<void(const std::string&)>& setUp = {}) {
  ScratchDirectory dir;
  WriteCatalogue(dir.path(), bytes);
  if (setUp) setUp(dir.path());
  test::ToolRun run = test::RunKorvane(dir.path(), args);
  return {run, FilesIn(dir.path())};
}

// Today on the virtual machine, so that a save writes the tool's date.
void SetToday(VirtualMachine& vm) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  vm.SetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Replaces one field: the Ins key, the new text, then Enter. Enter also moves on to the next
// field, which the cases must allow for when they count Down presses. An empty line sends Enter
// alone after Ins.
void Ins(VirtualMachine& vm, const std::string& line) {
  vm.Press(keys::kIns);
  vm.Type(line + "\r");
}
void Downs(VirtualMachine& vm, int count) {
  for (int i = 0; i < count; ++i) vm.Press(keys::kDown);
}

// ---- comment mode: comment, rename, describe ----

struct PassCase {
  // One edit told twice: as the tool's arguments and as the keys that make the same change in
  // comment mode. The keys start on the volume name; one Enter passes to the comment and a second
  // to the first file.
  const char* name;
  int disk;
  std::vector<std::string> args;                // the tool's command line
  std::function<void(VirtualMachine&)> keys;    // comment mode's fields, from the volume on
  // Defaults to empty, so the cases that need no description file can leave it out.
  std::string descriptIon = {};                 // a DESCRIPT.ION beside the catalogue
};

class CliCommentPassAgrees : public ::testing::TestWithParam<PassCase> {};

TEST_P(CliCommentPassAgrees, StoresWhatCommentModeStores) {
  const PassCase& tc = GetParam();
  const CatalogueBytes bytes = AgreeCatalogue();
  ReviewRun review(bytes);
  // All input is queued before Review runs: the disk number first, then the case's own keys, then
  // End and M to leave.
  review.vm.Type(std::to_string(tc.disk) + "\rYC");
  tc.keys(review.vm);
  review.vm.Press(keys::kEnd);
  review.vm.Type("M");
  ASSERT_TRUE(review.Review());
  const DataFiles korvane3 = FilesOf(review.vm);
  // Keys that missed their field would leave both sides unchanged and the comparison would pass
  // for nothing. ASSERT_TRUE is used so that a failure does not print both whole record files.
  ASSERT_TRUE(korvane3.records != bytes.RecordFile()) << "the case changes nothing";

  std::vector<std::string> args = tc.args;
  ToolOutcome tool = RunTool(bytes, args, [&](const std::string& dir) {
    // No file is made for the cases without descriptions.
    if (tc.descriptIon.empty()) return;
    WriteBytes(dir + "/DESCRIPT.ION", tc.descriptIon);
  });
  EXPECT_EQ(tool.run.status, 0) << tool.run.err;
  // Comparing through FirstDifference makes a failure show one record of 32 bytes and not the
  // whole file.
  EXPECT_EQ(FirstDifference(tool.files.records, korvane3.records), "");
  EXPECT_EQ(tool.files.settings, korvane3.settings);
  EXPECT_EQ(tool.files.pointers, korvane3.pointers);
}

// These three texts are exactly as long as their fields allow: 64 for a comment, 20 for a volume
// name and 17 for a description. The refusal cases below use one character more.
const std::string k64(64, 'C');
const std::string k20 = "TWENTY CHARACTERS!!!";
const std::string k17 = "SEVENTEEN LETTERS";

INSTANTIATE_TEST_SUITE_P(
    Fields, CliCommentPassAgrees,
    ::testing::Values(
        PassCase{"CommentOfTwoWords", 1, {"comment", "1", "Two words"},
                 [](VirtualMachine& vm) {
                   // Enter leaves the volume name as it is and moves to the comment.
                   vm.Type("\r");
                   Ins(vm, "Two words");
                 }},
        PassCase{"EmptyComment", 1, {"comment", "1", ""},
                 [](VirtualMachine& vm) {
                   vm.Type("\r");
                   // Ins followed by Enter alone stores an empty comment, which must equal the
                   // tool's empty argument.
                   Ins(vm, "");
                 }},
        PassCase{"CommentOfSixtyFour", 4, {"comment", "4", k64},
                 [](VirtualMachine& vm) {
                   vm.Type("\r");
                   Ins(vm, k64);
                 }},
        // CP437 letters: typed as their bytes, given to the tool in UTF-8.
        PassCase{"CommentInCp437Letters", 5, {"comment", "5", "Grüße, Ålesund é½"},
                 [](VirtualMachine& vm) {
                   vm.Type("\r");
                   // The literal is split after \xE1 because a hex escape takes every hex digit
                   // that follows, and the e would become part of it. In CP437, 81 is ü, E1 is ß,
                   // 8F is Å, 82 is é and AB is ½.
                   Ins(vm, "Gr\x81\xE1" "e, \x8Flesund \x82\xAB");
                 }},
        PassCase{"CommentWithLeadingAndTrailingBlanks", 5, {"comment", "5", "  spaced  "},
                 [](VirtualMachine& vm) {
                   vm.Type("\r");
                   // The blanks at both ends are part of the text here: a tool that trimmed its
                   // argument would have to match what comment mode stores.
                   Ins(vm, "  spaced  ");
                 }},
        PassCase{"Rename", 1, {"rename", "1", "New name"},
                 [](VirtualMachine& vm) {
                   // The volume name is the first field, so Ins comes at once; the Enter after it
                   // passes the comment unchanged.
                   Ins(vm, "New name");
                   vm.Type("\r");
                 }},
        PassCase{"RenameToTwenty", 5, {"rename", "5", k20},
                 [](VirtualMachine& vm) {
                   Ins(vm, k20);
                   vm.Type("\r");
                 }},
        PassCase{"RenameToNothing", 4, {"rename", "4", ""},
                 [](VirtualMachine& vm) {
                   Ins(vm, "");
                   vm.Type("\r");
                 }},
        PassCase{"RenameTheHeaderAlone", 2, {"rename", "2", "ALONE"},
                 [](VirtualMachine& vm) {
                   // Disk 2 has no comment records, yet its volume name can be changed. A comment
                   // for the same disk is refused below.
                   Ins(vm, "ALONE");
                   vm.Type("\r");
                 }},
        PassCase{"DescribeTheSecondFile", 1, {"describe", "1", "readme", "Read me first"},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   // One step down from PACMAN is README. The tool's argument is in small letters,
                   // so it must find the name whatever its case.
                   Downs(vm, 1);
                   Ins(vm, "Read me first");
                 }},
        PassCase{"DescribeAfterABlankNamedRecord", 1, {"describe", "1", "TETRIS.COM", k17},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   // The blank-named record takes up a row of its own, so TETRIS is three steps
                   // down and not two.
                   Downs(vm, 3);
                   Ins(vm, k17);
                 }},
        PassCase{"DescribeWithNothing", 1, {"describe", "1", "PACMAN.EXE", ""},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   Ins(vm, "");
                 }},
        PassCase{"DescribeInCp437", 5, {"describe", "5", "FILE002.DAT", "Ærö ñ ß"},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   Downs(vm, 1);
                   // In CP437, 92 is Æ, 94 is ö, A4 is ñ and E1 is ß.
                   Ins(vm, "\x92r\x94 \xA4 \xE1");
                 }},
        PassCase{"DescribeTheLastFileCommentModeReaches", 3, {"describe", "3", "FILE112.DAT", "the last one"},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   // The cursor starts on file 1, so 111 steps reach file 112.
                   Downs(vm, 111);
                   Ins(vm, "the last one");
                 }},
        PassCase{"DescribeFromDescriptIon", 1, {"describe", "1", "--from", "DESCRIPT.ION"},
                 [](VirtualMachine& vm) {
                   vm.Type("\r\r");
                   Ins(vm, "Eats dots");
                   // The Enter that ends PACMAN's text has already moved the cursor to README, so
                   // two more steps reach TETRIS. The description file also names a file that is
                   // not on the disk, and the tool must pass over it and still end with status 0.
                   Downs(vm, 2);
                   Ins(vm, "Falling blocks");
                 },
                 "PACMAN.EXE Eats dots\r\ntetris.com   Falling blocks\r\nNOTHERE.TXT not on the disk\r\n"}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// ---- refusals: one line, the status, nothing written ----

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string says;  // a part of the one line on the error stream
};

class CliWritersRefuse : public ::testing::TestWithParam<RefusalCase> {};

// The catalogue is compared after the refusal with the bytes it started from, so a partial write
// fails the case as surely as a wrong status.
TEST_P(CliWritersRefuse, WithOneLineAndNothingWritten) {
  const RefusalCase& tc = GetParam();
  const CatalogueBytes bytes = AgreeCatalogue();
  ToolOutcome tool = RunTool(bytes, tc.args);
  EXPECT_EQ(tool.run.status, tc.status) << tool.run.err;
  EXPECT_NE(tool.run.err.find(tc.says), std::string::npos) << tool.run.err;
  // Exactly one newline: a usage text or a second message after the refusal would fail here.
  EXPECT_EQ(std::count(tool.run.err.begin(), tool.run.err.end(), '\n'), 1) << tool.run.err;
  EXPECT_EQ(tool.files, FilesOf(bytes));
}

// Status 2 goes with arguments that are wrong in themselves, status 1 with a catalogue that lacks
// what they ask for. Length is counted in CP437 letters: ü and 64 x are 66 bytes in UTF-8 but 65
// letters, one too many. The delete of disks 1 and 9 must leave disk 1 in place, although it is on
// file.
INSTANTIATE_TEST_SUITE_P(
    Limits, CliWritersRefuse,
    ::testing::Values(
        RefusalCase{"CommentOfSixtyFive", {"comment", "1", std::string(65, 'x')}, 2, "holds at most 64"},
        RefusalCase{"CommentOfSixtyFiveCp437Letters", {"comment", "1", "ü" + std::string(64, 'x')}, 2, "at most 64"},
        RefusalCase{"CommentOfTwoLines", {"comment", "1", "one\ntwo"}, 2, "one line"},
        RefusalCase{"CommentInAScriptCp437Lacks", {"comment", "1", "日本"}, 2, "CP437"},
        RefusalCase{"CommentOfAHeaderAlone", {"comment", "2", "lost"}, 1, "no comment records"},
        RefusalCase{"VolumeOfTwentyOne", {"rename", "1", std::string(21, 'V')}, 2, "holds at most 20"},
        RefusalCase{"DescriptionOfEighteen", {"describe", "1", "PACMAN.EXE", std::string(18, 'd')}, 2,
                    "holds at most 17"},
        RefusalCase{"FileNotOnTheDisk", {"describe", "1", "NONE.TXT", "x"}, 1, "has no file NONE.TXT"},
        RefusalCase{"FilePastTheLastEditable", {"describe", "3", "FILE113.DAT", "x"}, 1, "past the 112 files"},
        RefusalCase{"DiskNotOnFile", {"comment", "9", "x"}, 1, "disk 9 is not in the catalogue"},
        RefusalCase{"DiskNumberOutOfRange", {"rename", "1000", "x"}, 2, "1 to 999"},
        RefusalCase{"DeleteOfADiskNotOnFile", {"delete", "--yes", "1", "9"}, 1, "disk 9 is not in the catalogue"},
        RefusalCase{"DeleteWithoutYesAndNoTerminal", {"delete", "1"}, 2, "--yes"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(CliDescribeRefuses, ADescriptIonLineTooLongWithoutCut) {
  const CatalogueBytes bytes = AgreeCatalogue();
  // The description is longer than 17 characters, so without --cut the whole command is refused
  // and no record changes.
  ToolOutcome tool = RunTool(bytes, {"describe", "1", "--from", "DESCRIPT.ION"}, [](const std::string& dir) {
    WriteBytes(dir + "/DESCRIPT.ION", "PACMAN.EXE The yellow one who eats dots\r\n");
  });
  EXPECT_EQ(tool.run.status, 2) << tool.run.err;
  EXPECT_NE(tool.run.err.find("at most 17"), std::string::npos) << tool.run.err;
  EXPECT_EQ(tool.files, FilesOf(bytes));
  // With --cut the same line is accepted and its first 17 characters are stored, which end in the
  // middle of "who".
  tool = RunTool(bytes, {"describe", "1", "--from", "DESCRIPT.ION", "--cut"}, [](const std::string& dir) {
    WriteBytes(dir + "/DESCRIPT.ION", "PACMAN.EXE The yellow one who eats dots\r\n");
  });
  EXPECT_EQ(tool.run.status, 0) << tool.run.err;
  EXPECT_NE(tool.files.records.find("The yellow one wh"), std::string::npos);
}

TEST(CliCommentReads, TheCommentAndADescriptionBack) {
  const CatalogueBytes bytes = AgreeCatalogue();
  ScratchDirectory dir;
  WriteCatalogue(dir.path(), bytes);
  EXPECT_EQ(test::RunKorvane(dir.path(), {"comment", "1"}).out, "ARCADE GAMES AND TOOLS\n");
  EXPECT_EQ(test::RunKorvane(dir.path(), {"describe", "1", "README"}).out, "OLD TEXT\n");
  // ASSERT, because the read that follows means nothing unless this write succeeded. The text goes
  // in as UTF-8 and must come back as UTF-8 although the records hold CP437.
  ASSERT_EQ(test::RunKorvane(dir.path(), {"comment", "1", "Grüße"}).status, 0);
  EXPECT_EQ(test::RunKorvane(dir.path(), {"comment", "1"}).out, "Grüße\n");
  EXPECT_EQ(FilesIn(dir.path()).settings, bytes.Settings()) << "comment mode writes the records only";
}

// ---- F5 and ALT F10 ----

struct DeleteCase {
  const char* name;
  // Deleted in this order, on both sides.
  std::vector<int> disks;
};

class CliDeleteAgrees : public ::testing::TestWithParam<DeleteCase> {};

// KORVANE3 takes one dialogue per disk, each working on the files the one before left, while the
// tool gets all the numbers in a single command. The end results must still be equal.
TEST_P(CliDeleteAgrees, WithF5) {
  const DeleteCase& tc = GetParam();
  const CatalogueBytes bytes = AgreeCatalogue();
  ReviewRun f5(bytes);
  // A delete saves the date as well, so without today's date the settings files would differ.
  SetToday(f5.vm);
  std::vector<std::string> args{"delete", "--yes"};
  for (int disk : tc.disks) {
    f5.vm.Type(std::to_string(disk) + "\r");
    ASSERT_TRUE(f5.Run(Screen{DeleteDiskDialogue}));
    args.push_back(std::to_string(disk));
  }
  ToolOutcome tool = RunTool(bytes, args);
  EXPECT_EQ(tool.run.status, 0) << tool.run.err;
  EXPECT_EQ(tool.files, FilesOf(f5.vm));
}

// The cases take a disk from the middle, the last disk, the last two from the top down, a disk
// that is only a header, and several with others left between them.
INSTANTIATE_TEST_SUITE_P(Disks, CliDeleteAgrees,
                         ::testing::Values(DeleteCase{"One", {3}}, DeleteCase{"TheLast", {5}},
                                           DeleteCase{"TheLastThenTheOneBelow", {5, 4}},
                                           DeleteCase{"TheHeaderAlone", {2}}, DeleteCase{"Three", {1, 3, 4}}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST(CliCompressAgrees, WithTheCompressingExit) {
  // The lists run from no deletions at all to every disk in the catalogue, so compressing is tried
  // both with nothing to close up and with nothing left to keep.
  for (const std::vector<int>& deleted : {std::vector<int>{}, {3}, {1, 4}, {1, 2, 3, 4, 5}}) {
    CatalogueBytes bytes = AgreeCatalogue();
    // The deletes as F5 leaves them: blank records, pointers 0.
    ReviewRun before(bytes);
    SetToday(before.vm);
    for (int disk : deleted) {
      before.vm.Type(std::to_string(disk) + "\r");
      ASSERT_TRUE(before.Run(Screen{DeleteDiskDialogue}));
    }
    // Taken between the deletes and the compressing, so that the tool starts from the very bytes
    // KORVANE3 is about to compress.
    const DataFiles deletedFiles = FilesOf(before.vm);
    before.c->dataFilesLoaded = true;  // as start-up leaves it
    before.Run(Screen{CompressAndExit});
    const DataFiles korvane3 = FilesOf(before.vm);

    ScratchDirectory dir;
    WriteBytes(dir / "FIUSE.DAT", deletedFiles.settings);
    WriteBytes(dir / "DSKPRT.DAT", deletedFiles.pointers);
    WriteBytes(dir / "RFILE.DAT", deletedFiles.records);
    test::ToolRun run = test::RunKorvane(dir.path(), {"compress"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("records in use before"), std::string::npos) << run.out;
    const DataFiles mine = FilesIn(dir.path());
    // The first check names the record that differs; the second covers the settings and pointers
    // too.
    EXPECT_EQ(FirstDifference(mine.records, korvane3.records), "") << deleted.size() << " deleted";
    EXPECT_EQ(mine, korvane3) << deleted.size() << " deleted";
  }
}

// ---- FIXDPREP ----

TEST(CliInitAgrees, WithFixdprepForEverySize) {
  // Each pair is the preparer's menu key and the number of records the tool must be given for the
  // same files.
  const std::pair<const char*, int> sizes[] = {{"1", 4000}, {"2", 7000}, {"3", 10000}, {"4", 15000}};
  for (const auto& [key, records] : sizes) {
    VirtualMachine vm;
    // The three inputs are the size, Enter, and one key for the closing screen.
    vm.Type(key);
    vm.Press(keys::kEnter);
    vm.Type("x");
    ASSERT_EQ(RunPreparer(vm, kFixdPrepTable), 0);
    ScratchDirectory dir;
    test::ToolRun run = test::RunKorvane(dir.path(), {"init", "--records", std::to_string(records)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(dir.path()), FilesOf(vm)) << records;
  }
}

TEST(CliInit, MakesItsDirectoryAndRefusesACatalogue) {
  ScratchDirectory dir;
  test::ToolRun run = test::RunKorvane(dir.path(), {"init", "--records", "32767", "new"});
  ASSERT_EQ(run.status, 0) << run.err;
  // At 32 bytes a record, 32767 records make 1,048,544 bytes.
  EXPECT_EQ(ReadBytes(dir / "new/RFILE.DAT").size(), 32767u * 32);
  EXPECT_NE(ReadBytes(dir / "new/FIUSE.DAT").find("\r\n 32767 \r\n"), std::string::npos);
  // A catalogue there: refused, nothing touched.
  const CatalogueBytes bytes = AgreeCatalogue();
  // Replaces the empty catalogue just made with one that has disks in it, so the comparison below
  // would show a lost record.
  WriteCatalogue(dir / "new", bytes);
  run = test::RunKorvane(dir.path(), {"init", "new"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds a catalogue already"), std::string::npos) << run.err;
  EXPECT_EQ(FilesIn(dir / "new"), FilesOf(bytes));
  // Run in the outer directory, which holds no catalogue. Status 2, and not 1, shows that the size
  // itself is refused.
  EXPECT_EQ(test::RunKorvane(dir.path(), {"init", "--records", "5000"}).status, 2);
}

}  // namespace
}  // namespace korv::review_test
