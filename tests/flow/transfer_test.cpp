// Flow tests of XFERDISK on the virtual machine: a source catalogue on drive
// A (a directory, or a FAT image), a prepared destination, and the exact
// bytes of the three destination files afterwards; the refusals, the error
// reports, and power cuts at every write followed by a start of KORVANE3.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"
#include "transfer/transfer.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Screen row r without its trailing blanks.
std::string Row(const VirtualMachine& vm, int r) {
  std::string text = vm.Row(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

using test::BlockRecords;
using test::CatalogueData;
using test::DiskFile;
using test::DiskSpec;

const std::string kBlank(32, ' ');
const std::string kShades(32, '\xB0');

std::string ReadHost(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void WriteHost(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<DiskFile> Files(int count) {
  std::vector<DiskFile> files;
  for (int i = 1; i <= count; ++i) files.push_back({"FILE" + std::to_string(i), "DAT"});
  return files;
}

std::string FileRecord(int disk, const std::string& name, const std::string& ext) {
  return BlockRecords({disk, "V", "", "", {{name, ext}}}).back();
}

// The source's two files, as record texts and pointer pairs.
struct Source {
  std::vector<std::string> records;  // record n is records[n - 1]
  std::vector<std::pair<int, int>> pointers;  // disk 1 upward

  // Appends a block right behind the records so far and sets its pointers.
  void Add(int disk, const std::vector<std::string>& block) {
    const int first = static_cast<int>(records.size()) + 1;
    records.insert(records.end(), block.begin(), block.end());
    if (static_cast<int>(pointers.size()) < disk) pointers.resize(disk, {0, 0});
    pointers[disk - 1] = {first, static_cast<int>(records.size())};
  }
  void AddBlank(int count = 1) { records.insert(records.end(), count, kBlank); }

  std::string PointerBytes() const {
    std::string out;
    for (auto [first, last] : pointers) out += std::to_string(first) + "\r\n" + std::to_string(last) + "\r\n";
    return out;
  }
  std::string RecordBytes(int capacity = 4000) const {
    std::string out;
    for (const std::string& r : records) out += r;
    if (out.size() < static_cast<std::size_t>(capacity) * 32) out.resize(static_cast<std::size_t>(capacity) * 32, ' ');
    return out;
  }
};

// What the destination should hold afterwards.
struct Expected {
  std::vector<std::string> records;
  std::vector<std::pair<int, int>> pointers;
  int lastDisk = 0;
  int usedRecords = 0;
  int capacity = 4000;

  std::string PointerBytes() const {
    std::string out;
    std::vector<std::pair<int, int>> p = pointers;
    if (p.empty()) p.push_back({0, 0});
    for (auto [first, last] : p) out += std::to_string(first) + "\r\n" + std::to_string(last) + "\r\n";
    return out;
  }
  std::string SettingsBytes() const {
    return "27SEP88\r\nA\r\n" + std::to_string(lastDisk) + "\r\nMX-80\r\nBW\r\n " + std::to_string(usedRecords) +
           " \r\n" + std::to_string(capacity) + "\r\n5.25\r\n";
  }
  std::string RecordBytes(std::size_t fileRecords) const {
    std::string out;
    for (const std::string& r : records) out += r;
    out.resize(std::max(out.size(), fileRecords * 32), ' ');
    return out;
  }
};

std::string PreparedSettings(int capacity) {
  return "30SEP88\r\nA\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n " + std::to_string(capacity) + " \r\n5.25\r\n";
}

std::string PreparedPointers() {
  std::string out;
  for (int i = 0; i < 1998; ++i) out += "0\r\n";
  return out;
}

// A virtual machine with drive A a directory holding the source and the
// destination drive (C, the current directory, unless a test says otherwise)
// prepared by FIXDPREP.
struct TransferRun {
  TransferRun() {
    fs::create_directory(sourceDir());
    vm.drives().Set('A', sourceDir());
    vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog");
  }

  std::string sourceDir() const { return vm.dir() + "/floppy-a"; }
  std::string Dest(const std::string& name) const { return destDir + "/" + name; }

  void WriteSource(const Source& source, int capacity = 4000) {
    WriteHost(sourceDir() + "/DSKPRT.DAT", source.PointerBytes());
    WriteHost(sourceDir() + "/RFILE.DAT", source.RecordBytes(capacity));
    WriteHost(sourceDir() + "/FIUSE.DAT", "01JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 1 \r\n4000\r\n5.25\r\n");
  }
  void PrepareDestination(int records = 4000) {
    WriteHost(Dest("FIUSE.DAT"), PreparedSettings(records));
    WriteHost(Dest("DSKPRT.DAT"), PreparedPointers());
    WriteHost(Dest("RFILE.DAT"), std::string(static_cast<std::size_t>(records) * 32, ' '));
  }

  // Types the capacity and presses the drive key, then runs to the end.
  bool Run(const std::string& capacity = "4000", const std::string& driveKey = "C") {
    vm.Type(capacity + "\r");
    vm.Type(driveKey);
    try {
      exitCode = RunTransfer(vm);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  void ExpectDestination(const Expected& e, std::size_t fileRecords = 4000) {
    EXPECT_EQ(ReadHost(Dest("FIUSE.DAT")), e.SettingsBytes());
    EXPECT_EQ(ReadHost(Dest("DSKPRT.DAT")), e.PointerBytes());
    const std::string records = ReadHost(Dest("RFILE.DAT"));
    const std::string wanted = e.RecordBytes(fileRecords);
    EXPECT_EQ(records.size(), wanted.size());
    for (std::size_t n = 0; n * 32 < std::max(records.size(), wanted.size()); ++n) {
      std::string got = n * 32 < records.size() ? records.substr(n * 32, 32) : "(none)";
      std::string want = n * 32 < wanted.size() ? wanted.substr(n * 32, 32) : "(none)";
      if (got != want) {
        ADD_FAILURE() << "record " << n + 1 << ": got [" << got << "] want [" << want << "]";
        break;
      }
    }
    EXPECT_FALSE(fs::exists(Dest("KORVANE.JNL")));
  }

  VirtualMachine vm;
  std::string destDir = vm.dir();
  int exitCode = -1;
};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct BlockCase {
  std::string name;
  std::vector<std::string> sourceBlock;     // of disk 1
  std::vector<std::string> expectedBlock;   // as copied
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class TransferBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(TransferBlocks, AreCopiedAsTheyShouldBe) {
  const BlockCase& c = GetParam();
  TransferRun run;
  Source source;
  source.Add(1, c.sourceBlock);
  auto two = BlockRecords({2, "AFTER", "", "", Files(1)});
  source.Add(2, two);
  run.WriteSource(source);
  run.PrepareDestination();
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kTransferDone) << run.vm.report();

  const int size = static_cast<int>(c.expectedBlock.size());
  Expected e;
  e.records = Concat({c.expectedBlock, {kBlank}, two, {kBlank, kBlank}});
  e.pointers = {{1, size}, {size + 2, size + 5}};
  e.lastDisk = 2;
  e.usedRecords = size + 7;
  run.ExpectDestination(e);
}

std::vector<BlockCase> BlockCases() {
  const auto plain = BlockRecords({1, "PLAIN", "", "", Files(2)});
  const auto noFiles = BlockRecords({1, "EMPTY", "", "comment", {}});
  const auto headerOnly = BlockRecords({1, "OLD", "", "", {}, true});
  const std::string header = plain[0];
  const std::string fileA = FileRecord(1, "A", "TXT"), fileB = FileRecord(1, "B", "");
  std::string nameless = kBlank;  // number and name blank, something behind them
  nameless.replace(11, 4, ".TXT");
  // Comments that look like something else: a number, another disk's
  // number, eleven blanks, a whole blank record.
  auto comment = [&](const std::string& first32, const std::string& second32) {
    return std::vector<std::string>{header, first32, second32, fileA};
  };
  const std::string own = "  1 starts with its own number  ";
  const std::string other = "  2.TXT looks like disk 2       ";
  const std::string blanks11 = "           then text            ";
  return {
      {"Plain", plain, plain},
      {"NoFilesKeepsItsCommentRecords", noFiles, noFiles},
      {"HeaderAlone", headerOnly, headerOnly},
      {"WithoutCommentRecordsGetsAnEmptyPair", {header, fileA, fileB}, {header, kShades, kShades, fileA, fileB}},
      {"BlankRecordsInsideAreDropped",
       {header, plain[1], plain[2], kBlank, fileA, nameless, fileB},
       {header, plain[1], plain[2], fileA, fileB}},
      {"CommentSpellingItsOwnNumber", comment(own, kShades), comment(own, kShades)},
      {"CommentSpellingAnotherDisk", comment(other, kShades), comment(other, kShades)},
      {"CommentStartingWithElevenBlanks", comment(blanks11, kBlank), comment(blanks11, kBlank)},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferBlocks, ::testing::ValuesIn(BlockCases()),
                         [](const auto& info) { return info.param.name; });

// Whole copies onto a prepared directory: each case writes the source (and
// whatever the destination holds besides), names the answers to the two
// questions and what the destination holds afterwards.
struct CopyCase {
  std::string name;
  std::function<void(TransferRun&, Expected&)> arrange;
  std::string capacity = "4000";
  std::string driveKey = "C";
  std::size_t fileRecords = 4000;  // the destination record file's length afterwards
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class TransferCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(TransferCopies, LeaveExactlyTheCopy) {
  const CopyCase& c = GetParam();
  TransferRun run;
  Expected e;
  c.arrange(run, e);
  ASSERT_TRUE(run.Run(c.capacity, c.driveKey));
  EXPECT_EQ(run.exitCode, kTransferDone) << run.vm.report();
  EXPECT_EQ(Row(run.vm, 12), "              Transfer complete");
  run.ExpectDestination(e, c.fileRecords);
}

std::vector<CopyCase> CopyCases() {
  return {
      {"DisksOneAndThreeWithTwoDeleted",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto one = BlockRecords({1, "FIRST", "123456", "disk one", Files(2)});
         auto two = BlockRecords({2, "SECOND", "1", "", Files(1)});
         auto three = BlockRecords({3, "THIRD", "99", "", Files(3)});
         source.Add(1, one);
         source.AddBlank(two.size());  // disk 2 was deleted: its block is blank
         source.pointers.push_back({0, 0});
         source.Add(3, three);
         run.WriteSource(source);
         run.PrepareDestination();
         e.records = Concat({one, {kBlank}, three, {kBlank, kBlank}});
         e.pointers = {{1, 5}, {0, 0}, {7, 12}};
         e.lastDisk = 3;
         e.usedRecords = 14;
       }},
      // Also: a single disk whose block has 15 records uses 17 records.
      {"AnyOtherKeyChoosesDriveB",
       [](TransferRun& run, Expected& e) {
         const std::string floppyB = run.vm.dir() + "/floppy-b";
         fs::create_directory(floppyB);
         run.vm.drives().Set('B', floppyB);
         run.destDir = floppyB;
         Source source;
         auto disk = BlockRecords({1, "ONLY", "360000", "", Files(12)});
         source.Add(1, disk);
         run.WriteSource(source);
         run.PrepareDestination(7000);
         e.records = Concat({disk, {kBlank, kBlank}});
         e.pointers = {{1, 15}};
         e.lastDisk = 1;
         e.usedRecords = 17;
         e.capacity = 7000;
       },
       "7000", "x", 7000},
      {"BlockLongerThanAHundredAndTwentyIsCopiedWhole",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto big = BlockRecords({5, "BIG", "", "", Files(130)});
         std::vector<std::string> oldForm = {big[0]};
         oldForm.insert(oldForm.end(), big.begin() + 3, big.end());  // without comment records: grows by two
         source.pointers.resize(4, {0, 0});
         source.Add(5, oldForm);
         run.WriteSource(source);
         run.PrepareDestination();
         e.records = Concat({big, {kBlank, kBlank}});  // BlockRecords' empty comment is the inserted pair
         e.pointers = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 133}};
         e.lastDisk = 5;
         e.usedRecords = 135;
       }},
      {"DestinationSmallerThanTheCopyGrows",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto one = BlockRecords({1, "ONE", "", "", Files(4)});
         source.Add(1, one);
         run.WriteSource(source);
         run.PrepareDestination(3);
         e.records = Concat({one, {kBlank, kBlank}});
         e.pointers = {{1, 7}};
         e.lastDisk = 1;
         e.usedRecords = 9;
         e.capacity = 9;  // typed 3: the records the file really has, after a warning (any key goes on)
       },
       "3", "C ", 9},
      // An earlier catalogue in the destination leaves nothing behind the new
      // one (a later compress would bring its records back as disks).
      {"EarlierCatalogueInTheDestinationIsBlankedBehindTheCopy",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto one = BlockRecords({1, "ONE", "", "", Files(1)});
         source.Add(1, one);
         run.WriteSource(source);
         run.PrepareDestination(50);
         std::string old = ReadHost(run.Dest("RFILE.DAT"));
         auto stale = BlockRecords({9, "STALE", "", "", Files(2)});
         for (std::size_t i = 0; i < stale.size(); ++i) old.replace((30 + i) * 32, 32, stale[i]);
         WriteHost(run.Dest("RFILE.DAT"), old);
         e.records = Concat({one, {kBlank, kBlank}});
         e.pointers = {{1, 4}};
         e.lastDisk = 1;
         e.usedRecords = 6;
         e.capacity = 50;
       },
       // The stale block is a disk the destination's records hold: asked, Y.
       "50", "CY", 50},
      // An absent disk (first record 0) whose last record lies far beyond the
      // source file stretches nothing: the blank tail ends with the source file.
      {"AbsentDiskWithAHugeLastRecord",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto one = BlockRecords({1, "ONE", "", "", Files(1)});
         source.Add(1, one);
         source.pointers.push_back({0, 2000000000});
         run.WriteSource(source, 20);
         run.PrepareDestination(10);
         e.records = Concat({one, {kBlank, kBlank}});
         e.pointers = {{1, 4}, {0, 0}};
         e.lastDisk = 2;
         e.usedRecords = 6;
         e.capacity = 10;
       },
       "10", "C", 20},
      {"NoDisksAtAll",
       [](TransferRun& run, Expected& e) {
         run.WriteSource(Source{});
         run.PrepareDestination(10);
         e.lastDisk = 0;
         e.usedRecords = 1;
         e.capacity = 10;
       },
       "10", "C", 10},
      {"SourceOnAFatImage",
       [](TransferRun& run, Expected& e) {
         Source source;
         auto one = BlockRecords({1, "ONE", "", "", Files(2)});
         auto two = BlockRecords({2, "TWO", "", "", Files(1)});
         source.Add(1, one);
         source.Add(2, two);
         const std::string path = run.vm.dir() + "/old-floppy.img";
         test::FatImage image(path, test::FatFormat::k360K);
         image.Add({test::FatFile("DSKPRT.DAT", source.PointerBytes()), test::FatFile("RFILE.DAT", source.RecordBytes())});
         run.vm.drives().Set('A', image.path());
         run.PrepareDestination();
         e.records = Concat({one, {kBlank}, two, {kBlank, kBlank}});
         e.pointers = {{1, 5}, {7, 10}};
         e.lastDisk = 2;
         e.usedRecords = 12;
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferCopies, ::testing::ValuesIn(CopyCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Transfer, QuestionsOnTheScreen) {
  TransferRun run;
  EXPECT_THROW(RunTransfer(run.vm), ScriptExhausted);
  EXPECT_EQ(Row(run.vm, 12), "              Input the number of max number of records you specified");
  EXPECT_EQ(Row(run.vm, 13), "              when you initialized the distination file?");
  TransferRun second;
  second.vm.Type("4000\r");
  try {
    RunTransfer(second.vm);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(Row(second.vm, 12), "              INSERT DISK CONTAINING RFILE.DAT IN DRIVE A");
  EXPECT_EQ(Row(second.vm, 13), "");
  EXPECT_EQ(Row(second.vm, 14), "              INPUT THE DESTINATION DRIVE TO WHICH YOU WISH TO TRANFER DATA");
  EXPECT_EQ(Row(second.vm, 16), "              PRESS THE APPROPRIATE KEY FOR THE DESTINATION DRIVE B THRU E");
}

// Passes everything on, noting the screen's row 12 and the cursor when the
// first file of the destination is written.
class WatchedFiles : public FileSystemWrapper {
 public:
  WatchedFiles(FileSystem& inner, VirtualMachine& vm) : FileSystemWrapper(inner), vm_(vm) {}
  std::string rowAtFirstWrite;
  bool cursorAtFirstWrite = true;
  void ReplaceWhole(const std::string& n, std::string_view b) override {
    if (!written_) {
      written_ = true;
      rowAtFirstWrite = Row(vm_, 12);
      cursorAtFirstWrite = vm_.Video().cursorVisible;
    }
    FileSystemWrapper::ReplaceWhole(n, b);
  }

 private:
  VirtualMachine& vm_;
  bool written_ = false;
};

// The cursor shows only while the capacity is typed; the pointers are
// rebuilt under their message, and the end stays on "Transfer complete".
TEST(Transfer, CursorAndTheRebuildingMessage) {
  TransferRun asked;
  asked.vm.Type("10\r");
  EXPECT_THROW(RunTransfer(asked.vm), ScriptExhausted);
  EXPECT_FALSE(asked.vm.Video().cursorVisible);

  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
  run.WriteSource(source);
  run.PrepareDestination(10);
  auto watched = std::make_unique<WatchedFiles>(run.vm.HostFiles(), run.vm);
  WatchedFiles& files = *watched;
  run.vm.SetFileSystem(std::move(watched));
  ASSERT_TRUE(run.Run("10"));
  EXPECT_EQ(run.exitCode, kTransferDone) << run.vm.report();
  EXPECT_EQ(files.rowAtFirstWrite, "              REBUILDING DATA POINTERS");
  EXPECT_FALSE(files.cursorAtFirstWrite);
  EXPECT_EQ(Row(run.vm, 12), "              Transfer complete");
  EXPECT_FALSE(run.vm.Video().cursorVisible);
}

TEST(Transfer, NotInitialisedDestinationIsLeftAlone) {
  for (bool missing : {true, false}) {
    TransferRun run;
    Source source;
    source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
    run.WriteSource(source);
    WriteHost(run.Dest("FIUSE.DAT"), "old settings");
    if (!missing) WriteHost(run.Dest("RFILE.DAT"), "");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exitCode, kTransferRefused);
    // On the drive question's screen, its row 12 (which names drive A)
    // blanked first; the notice names the destination.
    EXPECT_EQ(Row(run.vm, 12), "           DATA DISK NOT INITIALIZED: RFILE.DAT IN DRIVE C");
    EXPECT_EQ(Row(run.vm, 14), "              INPUT THE DESTINATION DRIVE TO WHICH YOU WISH TO TRANFER DATA");
    EXPECT_EQ(fs::exists(run.Dest("RFILE.DAT")), !missing);
    EXPECT_EQ(ReadHost(run.Dest("FIUSE.DAT")), "old settings");
    EXPECT_FALSE(fs::exists(run.Dest("DSKPRT.DAT")));
    EXPECT_FALSE(fs::exists(run.Dest("KORVANE.JNL")));
  }
}

TEST(Transfer, DestinationDriveThatIsNotThereEndsWithAReport) {
  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
  run.WriteSource(source);
  run.vm.drives().Set('D', run.vm.dir() + "/no-such-drive");
  ASSERT_TRUE(run.Run("4000", "D"));
  EXPECT_EQ(run.exitCode, kTransferFailed);
  const std::string& report = run.vm.report();
  EXPECT_NE(report.find("XFERDISK: "), std::string::npos) << report;
  EXPECT_NE(report.find("D:RFILE.DAT"), std::string::npos) << report;
  EXPECT_NE(report.find("[drive D"), std::string::npos) << report;
  EXPECT_NE(report.find("(error "), std::string::npos) << report;
  EXPECT_NE(report.find("Nothing was written to drive D"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(run.vm.dir() + "/no-such-drive"));
}

TEST(Transfer, MissingSourceFileEndsWithAReportAndWritesNothing) {
  for (const char* file : {"DSKPRT.DAT", "RFILE.DAT"}) {
    SCOPED_TRACE(file);
    TransferRun run;
    Source source;
    source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
    run.WriteSource(source);
    fs::remove(run.sourceDir() + "/" + file);
    run.PrepareDestination();
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exitCode, kTransferFailed);
    const std::string& report = run.vm.report();
    EXPECT_NE(report.find(std::string("A:") + file), std::string::npos) << report;
    EXPECT_NE(report.find("drive A"), std::string::npos) << report;
    EXPECT_NE(report.find("error 53"), std::string::npos) << report;
    EXPECT_EQ(ReadHost(run.Dest("FIUSE.DAT")), PreparedSettings(4000));
    EXPECT_EQ(ReadHost(run.Dest("DSKPRT.DAT")), PreparedPointers());
    EXPECT_EQ(ReadHost(run.Dest("RFILE.DAT")), std::string(4000 * 32, ' '));
  }
}

TEST(Transfer, PointersPastTheSourceRecordFileAreRefused) {
  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
  source.pointers.push_back({4001, 4003});
  run.WriteSource(source);
  run.PrepareDestination();
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kTransferFailed);
  EXPECT_NE(run.vm.report().find("disk 2"), std::string::npos) << run.vm.report();
  EXPECT_EQ(ReadHost(run.Dest("RFILE.DAT")), std::string(4000 * 32, ' '));
}

TEST(Transfer, SameFilesAsDriveAAreRefused) {
  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
  run.WriteSource(source);
  run.vm.drives().Set('D', run.sourceDir() + "/.");  // another spelling of the same place
  const std::string before = ReadHost(run.sourceDir() + "/RFILE.DAT");
  ASSERT_TRUE(run.Run("4000", "d"));
  EXPECT_EQ(run.exitCode, kTransferRefused);
  EXPECT_EQ(Row(run.vm, 12), "           DRIVE D HOLDS THE SAME FILES AS DRIVE A");
  EXPECT_NE(run.vm.report().find("Nothing was written"), std::string::npos);
  EXPECT_EQ(ReadHost(run.sourceDir() + "/RFILE.DAT"), before);
  EXPECT_FALSE(fs::exists(run.sourceDir() + "/KORVANE.JNL"));
}

// A file system whose drives report `freeBytes` free.
class CrampedFiles : public FileSystemWrapper {
 public:
  CrampedFiles(FileSystem& inner, std::uint64_t freeBytes) : FileSystemWrapper(inner), free_(freeBytes) {}
  std::uint64_t FreeBytes(const std::string&) override { return free_; }

 private:
  std::uint64_t free_;
};

TEST(Transfer, TooLittleRoomOnTheDestinationIsRefusedBeforeWriting) {
  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(300)}));
  run.WriteSource(source);
  run.PrepareDestination(10);  // the copy grows the file by 294 records
  run.vm.SetFileSystem(std::make_unique<CrampedFiles>(run.vm.HostFiles(), 12000));
  ASSERT_TRUE(run.Run("400"));
  EXPECT_EQ(run.exitCode, kTransferRefused);
  EXPECT_EQ(Row(run.vm, 12), "           NOT ENOUGH ROOM ON DRIVE C FOR THE TRANSFER");
  EXPECT_NE(run.vm.report().find("Nothing was written"), std::string::npos);
  EXPECT_EQ(ReadHost(run.Dest("RFILE.DAT")), std::string(10 * 32, ' '));
  EXPECT_EQ(ReadHost(run.Dest("FIUSE.DAT")), PreparedSettings(10));
  EXPECT_FALSE(fs::exists(run.Dest("KORVANE.JNL")));
}

// A request to end (terminal closed, SIGTERM) during a question ends the run
// before anything is written.
TEST(Transfer, RequestToEndDuringTheQuestionsWritesNothing) {
  for (int keysBefore : {0, 1}) {
    TransferRun run;
    Source source;
    source.Add(1, BlockRecords({1, "ONE", "", "", Files(1)}));
    run.WriteSource(source);
    run.PrepareDestination(10);
    if (keysBefore) run.vm.Type("10\r");
    run.vm.Signal(15);
    EXPECT_EQ(RunTransfer(run.vm), 128 + 15);
    EXPECT_EQ(ReadHost(run.Dest("RFILE.DAT")), std::string(10 * 32, ' '));
    EXPECT_EQ(ReadHost(run.Dest("DSKPRT.DAT")), PreparedPointers());
  }
}

TEST(Transfer, DestinationOnAFatImage) {
  TransferRun run;
  Source source;
  auto one = BlockRecords({1, "ONE", "", "", Files(2)});
  source.Add(1, one);
  run.WriteSource(source);
  test::FatImage image(run.vm.dir() + "/data.img", test::FatFormat::k720K);
  image.Add({test::FatFile("FIUSE.DAT", PreparedSettings(4000)), test::FatFile("DSKPRT.DAT", PreparedPointers()),
             test::FatFile("RFILE.DAT", std::string(4000 * 32, ' '))});
  run.vm.drives().Set('E', image.path());
  ASSERT_TRUE(run.Run("4000", "e"));
  EXPECT_EQ(run.exitCode, kTransferDone) << run.vm.report();
  Expected e;
  e.records = Concat({one, {kBlank, kBlank}});
  e.pointers = {{1, 5}};
  e.lastDisk = 1;
  e.usedRecords = 7;
  FileSystem& files = run.vm.HostFiles();
  EXPECT_EQ(files.ReadWhole("E:FIUSE.DAT"), e.SettingsBytes());
  EXPECT_EQ(files.ReadWhole("E:DSKPRT.DAT"), e.PointerBytes());
  EXPECT_EQ(files.ReadWhole("E:RFILE.DAT"), e.RecordBytes(4000));
  EXPECT_FALSE(files.Exists("E:KORVANE.JNL"));
}

// What the next start of KORVANE3 in `dir` shows, after it has finished any
// interrupted update: the screen when the key script runs out or it ends.
// A destination whose record file is a hard link of drive A's (a backup
// made with `cp -al`, in another folder): the same file by device and inode,
// refused before anything is read or written, so the source stays as it was.
TEST(Transfer, ADestinationHardLinkedToTheSourceIsRefused) {
  for (const char* file : {"RFILE.DAT", "DSKPRT.DAT"}) {
    SCOPED_TRACE(file);
    TransferRun run;
    Source source;
    source.Add(1, BlockRecords({1, "FIRST", "", "one", Files(3)}));
    run.WriteSource(source);
    run.PrepareDestination(4000);
    fs::remove(run.Dest(file));
    fs::create_hard_link(run.sourceDir() + "/" + file, run.Dest(file));
    const std::string records = ReadHost(run.sourceDir() + "/RFILE.DAT");
    const std::string pointers = ReadHost(run.sourceDir() + "/DSKPRT.DAT");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exitCode, kTransferRefused);
    EXPECT_EQ(run.vm.Row(12).substr(11, 39), "DRIVE C HOLDS THE SAME FILES AS DRIVE A");
    EXPECT_NE(run.vm.report().find(std::string("C:") + file + " is the same file as A:" + file), std::string::npos)
        << run.vm.report();
    EXPECT_EQ(ReadHost(run.sourceDir() + "/RFILE.DAT"), records);
    EXPECT_EQ(ReadHost(run.sourceDir() + "/DSKPRT.DAT"), pointers);
  }
}

// A destination that already holds disks is overwritten only after the
// question on the screen, which says how many; N (or any key but Y) leaves
// it as it was. A destination merely prepared is asked nothing.
TEST(Transfer, ADestinationHoldingDisksIsOverwrittenOnlyWhenTheUserSaysSo) {
  for (const char* key : {"N", "x", "Y"}) {
    SCOPED_TRACE(key);
    TransferRun run;
    Source source;
    source.Add(1, BlockRecords({1, "FIRST", "", "one", Files(3)}));
    run.WriteSource(source);
    run.PrepareDestination(100);
    CatalogueData old;
    old.settings.recordCapacity = 100;
    old.AddDisk({2, "OLD TWO", "", "", Files(2)});
    old.AddDisk({7, "OLD SEVEN", "", "kept", Files(4)});
    WriteHost(run.Dest("FIUSE.DAT"), old.SettingsBytes());
    WriteHost(run.Dest("DSKPRT.DAT"), old.PointerBytes());
    WriteHost(run.Dest("RFILE.DAT"), old.RecordFileBytes());
    ASSERT_FALSE(run.Run("100", "C"));  // waits at the question
    EXPECT_EQ(run.vm.Row(10).substr(11), "THE CATALOGUE ON DRIVE C HOLDS 2 DISKS" + std::string(31, ' '));
    EXPECT_NE(run.vm.Screen().find("OVERWRITE THEM? (Y/N)"), std::string::npos) << run.vm.Screen();
    TransferRun again;
    again.WriteSource(source);
    WriteHost(again.Dest("FIUSE.DAT"), old.SettingsBytes());
    WriteHost(again.Dest("DSKPRT.DAT"), old.PointerBytes());
    WriteHost(again.Dest("RFILE.DAT"), old.RecordFileBytes());
    ASSERT_TRUE(again.Run("100", std::string("C") + key));
    if (std::string(key) == "Y") {
      EXPECT_EQ(again.exitCode, kTransferDone);
      EXPECT_NE(ReadHost(again.Dest("RFILE.DAT")).find("FIRST"), std::string::npos);
      continue;
    }
    EXPECT_EQ(again.exitCode, kTransferRefused);
    EXPECT_NE(again.vm.report().find("holds 2 disks; not overwritten. Nothing was written."), std::string::npos)
        << again.vm.report();
    EXPECT_EQ(ReadHost(again.Dest("RFILE.DAT")), old.RecordFileBytes());
    EXPECT_EQ(ReadHost(again.Dest("DSKPRT.DAT")), old.PointerBytes());
  }
}

std::string CatalogueStart(VirtualMachine& vm) {
  Catalogue c(vm);
  try {
    RunScreens(c, {StartUp});
  } catch (const ScriptExhausted&) {
  }
  return vm.Screen();
}

// A capacity typed below the records the transfer uses is warned of on the
// screen before anything is written, and the capacity the destination's
// record file really has is stored: the status screen then shows the
// records free, never fewer than none.
TEST(Transfer, ACapacityBelowTheRecordsCopiedIsWarnedOfAndTheFilesOwnStored) {
  TransferRun run;
  Source source;
  source.Add(1, BlockRecords({1, "ONE", "", "", Files(20)}));
  source.Add(2, BlockRecords({2, "TWO", "", "", Files(10)}));
  run.WriteSource(source);
  run.PrepareDestination(4000);
  ASSERT_FALSE(run.Run("10", "C"));  // waits at the warning
  EXPECT_EQ(Row(run.vm, 10), "           THE CAPACITY TYPED, 10, IS BELOW THE 39 RECORDS TRANSFERRED");
  EXPECT_EQ(Row(run.vm, 11), "           RFILE.DAT ON DRIVE C HOLDS 4000 RECORDS: THAT CAPACITY IS STORED");
  EXPECT_EQ(Row(run.vm, 13), "           PRESS ANY KEY TO GO ON");
  EXPECT_EQ(ReadHost(run.Dest("FIUSE.DAT")), PreparedSettings(4000)) << "nothing written before the key";

  TransferRun again;
  again.WriteSource(source);
  again.PrepareDestination(4000);
  ASSERT_TRUE(again.Run("10", "C "));
  EXPECT_EQ(again.exitCode, kTransferDone);
  EXPECT_NE(ReadHost(again.Dest("FIUSE.DAT")).find("\r\n 39 \r\n4000\r\n"), std::string::npos)
      << ReadHost(again.Dest("FIUSE.DAT"));
  const std::string screen = CatalogueStart(again.vm);
  EXPECT_NE(screen.find("3961 more records may be added."), std::string::npos) << screen;

  // A capacity that covers the copy is stored as typed, without a word.
  TransferRun typed;
  typed.WriteSource(source);
  typed.PrepareDestination(4000);
  ASSERT_TRUE(typed.Run("39", "C"));
  EXPECT_NE(ReadHost(typed.Dest("FIUSE.DAT")).find("\r\n 39 \r\n39\r\n"), std::string::npos);
}

// A power cut after each write of the transfer in turn, onto a freshly
// prepared destination and onto one that holds an older catalogue. The
// source is never touched; the destination is either exactly as it was or,
// once KORVANE3 has started on it, exactly the finished transfer.
TEST(TransferCrash, EveryCutLeavesTheDestinationOldOrNew) {
  Source source;
  auto one = BlockRecords({1, "FIRST", "", "one", Files(3)});
  auto three = BlockRecords({3, "THIRD", "", "", Files(2)});
  source.Add(1, one);
  source.pointers.push_back({0, 0});
  source.Add(3, three);
  Expected e;
  e.records = Concat({one, {kBlank}, three, {kBlank, kBlank}});
  e.pointers = {{1, 6}, {0, 0}, {8, 12}};
  e.lastDisk = 3;
  e.usedRecords = 14;
  e.capacity = 100;

  for (bool olderCatalogue : {false, true}) {
    auto prepare = [&](TransferRun& run) {
      run.WriteSource(source);
      run.PrepareDestination(100);
      if (!olderCatalogue) return;
      CatalogueData old;
      old.settings.recordCapacity = 100;
      old.AddDisk({2, "OLD TWO", "", "", Files(20)});
      old.AddDisk({7, "OLD SEVEN", "", "kept", Files(4)});
      WriteHost(run.Dest("FIUSE.DAT"), old.SettingsBytes());
      WriteHost(run.Dest("DSKPRT.DAT"), old.PointerBytes());
      WriteHost(run.Dest("RFILE.DAT"), old.RecordFileBytes());
    };
    long writes = 0;
    {
      TransferRun counting;
      prepare(counting);
      auto cutter = std::make_unique<FaultInjectingFileSystem>(counting.vm.HostFiles());
      FaultInjectingFileSystem* counter = cutter.get();
      counting.vm.SetFileSystem(std::move(cutter));
      ASSERT_TRUE(counting.Run("100", olderCatalogue ? "CY" : "C"));
      writes = counter->writes();
    }
    ASSERT_GT(writes, 0);
    int asItWas = 0, finished = 0;
    int tried = 0;
    for (long n = 1; n <= writes; ++n) {
      for (int state = 0, states = 1; state < states; ++state, ++tried) {
        SCOPED_TRACE(std::string(olderCatalogue ? "older catalogue" : "prepared") + ", cut after write " +
                     std::to_string(n) + " of " + std::to_string(writes) + ", crash state " +
                     std::to_string(state));
        TransferRun run;
        prepare(run);
        const std::string sourceRecords = ReadHost(run.sourceDir() + "/RFILE.DAT");
        const std::string sourcePointers = ReadHost(run.sourceDir() + "/DSKPRT.DAT");
        const std::string oldSettings = ReadHost(run.Dest("FIUSE.DAT"));
        const std::string oldPointers = ReadHost(run.Dest("DSKPRT.DAT"));
        const std::string oldRecords = ReadHost(run.Dest("RFILE.DAT"));
        auto cutter = std::make_unique<FaultInjectingFileSystem>(run.vm.HostFiles());
        cutter->CutAfter(n);
        cutter->LoseUnflushed(state);
        FaultInjectingFileSystem* cut = cutter.get();
        run.vm.SetFileSystem(std::move(cutter));
        run.vm.Type(olderCatalogue ? "100\rCY" : "100\rC");  // Y: overwrite the older catalogue's disks
        EXPECT_THROW(RunTransfer(run.vm), PowerCut);
        states = cut->crashStates();
        run.vm.SetFileSystem(nullptr);

        const std::string screen = CatalogueStart(run.vm);
        EXPECT_EQ(screen.find("NOT INITIALIZED"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Insert DATA disk"), std::string::npos) << screen;
        EXPECT_EQ(ReadHost(run.sourceDir() + "/RFILE.DAT"), sourceRecords);
        EXPECT_EQ(ReadHost(run.sourceDir() + "/DSKPRT.DAT"), sourcePointers);
        if (ReadHost(run.Dest("DSKPRT.DAT")) == oldPointers) {
          ++asItWas;
          EXPECT_EQ(ReadHost(run.Dest("FIUSE.DAT")), oldSettings);
          EXPECT_TRUE(ReadHost(run.Dest("RFILE.DAT")) == oldRecords);
        } else {
          ++finished;
          run.ExpectDestination(e, 100);
        }
      }
    }
    std::printf("XFERDISK onto %s: %ld crash points, %d disk states after them: %d left the destination as it was, "
                "%d finished by KORVANE3's start; none lost or corrupted anything\n",
                olderCatalogue ? "an older catalogue" : "prepared files", writes, tried, asItWas, finished);
  }
}

}  // namespace
}  // namespace korv
