// Flow tests of DISKPREP and FIXDPREP on the virtual machine: the exact bytes
// of the three files for each size, the screens, the abort paths, the
// refusal of a record file that holds data, the room check, drive errors,
// and power cuts at every write.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>

#include "catalog/catalogue.h"
#include "store/update_journal.h"
#include "platform/host/dos_error.h"
#include "tests/support/fault_injecting_file_system.h"
#include "prepare/preparer.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Screen row r without its trailing blanks.
std::string Row(const VirtualMachine& vm, int r) {
  std::string text = vm.Row(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}


std::string Pointers999() {
  std::string bytes;
  for (int i = 0; i < 1998; ++i) bytes += "0\r\n";
  return bytes;
}

std::string Settings(const std::string& date, const std::string& drive, int capacity) {
  return date + "\r\n" + drive + "\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n " + std::to_string(capacity) + " \r\n5.25\r\n";
}

// Passes everything to the machine's own files; the room on the drive and
// what happens when a file is replaced can be set by a test.
class SpyFiles : public FileSystemWrapper {
 public:
  explicit SpyFiles(FileSystem& inner) : FileSystemWrapper(inner) {}
  std::uint64_t freeBytes = 0;  // 0: as the drive says
  std::function<void(const std::string&)> onReplace;

  void ReplaceWhole(const std::string& n, std::string_view b) override {
    if (onReplace) onReplace(n);
    FileSystemWrapper::ReplaceWhole(n, b);
  }
  // The preparers write their files staged, all before any is put in place.
  std::unique_ptr<StagedFile> StageWhole(const std::string& n, std::string_view b) override {
    if (onReplace) onReplace(n);
    return FileSystemWrapper::StageWhole(n, b);
  }
  std::uint64_t FreeBytes(const std::string& n) override {
    return freeBytes ? freeBytes : FileSystemWrapper::FreeBytes(n);
  }
};

// One preparer on a virtual machine whose drive B is a directory.
struct PreparerRun {
  explicit PreparerRun(const PreparerTable& t) : table(t) {
    fs::create_directory(floppy());
    vm.drives().Set('B', floppy());
  }

  std::string floppy() const { return vm.dir() + "/floppy-b"; }
  // Where the preparer writes: drive B or the current directory.
  std::string Target() const { return table.drivePrefix.empty() ? vm.dir() : floppy(); }
  std::string Path(const std::string& name) const { return Target() + "/" + name; }
  bool Has(const std::string& name) const { return fs::exists(Path(name)); }
  std::string Read(const std::string& name) const {
    std::string bytes;
    if (FILE* f = std::fopen(Path(name).c_str(), "rb")) {
      char buffer[65536];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
      std::fclose(f);
    }
    return bytes;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Runs to the end; false when the key script ran out first.
  bool Run() {
    try {
      exitCode = RunPreparer(vm, table);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  const PreparerTable& table;
  VirtualMachine vm;
  int exitCode = -1;
};

bool IsDiskPrep(const PreparerTable& table) { return &table == &kDiskPrepTable; }

// Keys from the size key to the end of a run that writes the files.
void PressThrough(PreparerRun& run, const std::string& sizeKey) {
  run.vm.Type(sizeKey);
  run.vm.Press(keys::kEnter);                             // the warning screen: any key
  if (run.table.closingWaitsForKey) run.vm.Type("x");  // the closing screen
}

struct SizeCase {
  const PreparerTable* table;
  std::string key;
  int capacity;
};

class PreparerSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PreparerSizes, WritesTheThreeFilesExactly) {
  const SizeCase& c = GetParam();
  PreparerRun run(*c.table);
  PressThrough(run, c.key);
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerDone);
  EXPECT_EQ(run.vm.keysLeft(), 0u);
  const bool disk = IsDiskPrep(*c.table);
  EXPECT_EQ(run.Read("FIUSE.DAT"), Settings(disk ? "26SEP88" : "30SEP88", disk ? "B" : "A", c.capacity));
  EXPECT_EQ(run.Read("DSKPRT.DAT"), Pointers999());
  const std::string records = run.Read("RFILE.DAT");
  EXPECT_EQ(records.size(), static_cast<std::size_t>(c.capacity) * 32);
  EXPECT_EQ(records.find_first_not_of(' '), std::string::npos);
  // DISKPREP writes only to drive B, FIXDPREP only to the current directory.
  EXPECT_FALSE(fs::exists(disk ? run.vm.dir() + "/RFILE.DAT" : run.floppy() + "/RFILE.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    BothPreparers, PreparerSizes,
    ::testing::Values(SizeCase{&kDiskPrepTable, "1", 4000}, SizeCase{&kDiskPrepTable, "2", 7000},
                      SizeCase{&kDiskPrepTable, "3", 10000}, SizeCase{&kDiskPrepTable, "4", 15000},
                      SizeCase{&kFixdPrepTable, "1", 4000}, SizeCase{&kFixdPrepTable, "2", 7000},
                      SizeCase{&kFixdPrepTable, "3", 10000}, SizeCase{&kFixdPrepTable, "4", 15000}),
    [](const auto& info) { return info.param.table->programName + "Key" + info.param.key; });

TEST(Preparer, SizeMenuAndWarningScreenOfDiskPrep) {
  PreparerRun run(kDiskPrepTable);
  run.vm.Video().cursorVisible = true;
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(Row(run.vm, 5), "         SELECT DATA FILE SIZE-- SEE DOCUMENTATION!");
  EXPECT_EQ(Row(run.vm, 6), "         1 - 4000 RECORDS = 128k");
  EXPECT_EQ(Row(run.vm, 9), "         4 - 15000 RECORDS = 480K");
  EXPECT_EQ(Row(run.vm, 10), "         A - Abort this routine");
  EXPECT_EQ(Row(run.vm, 11), "         PRESS DESIRED NUMBER KEY");
  EXPECT_FALSE(run.vm.Video().cursorVisible);

  PreparerRun warned(kDiskPrepTable);
  warned.vm.Type("1");
  ASSERT_FALSE(warned.Run());
  EXPECT_EQ(Row(warned.vm, 12), "         WARNING!! DISK INITIALIZATION FOLLOWS!!");
  EXPECT_EQ(Row(warned.vm, 13), "         Put the work disk you have prepared to be the");
  EXPECT_EQ(Row(warned.vm, 17), "         creation will take several minutes.");
  EXPECT_EQ(Row(warned.vm, 18), "");
  EXPECT_EQ(Row(warned.vm, 19), "         PRESS ANY KEY WHEN READY");
  EXPECT_EQ(Row(warned.vm, 20), "                 OR");
  EXPECT_EQ(Row(warned.vm, 21), "         PRESS `A' TO ABORT INITIALIZATION NOW");
  EXPECT_FALSE(warned.Has("RFILE.DAT"));
}

TEST(Preparer, WarningFillingAndClosingScreensOfFixdPrep) {
  PreparerRun warned(kFixdPrepTable);
  warned.vm.Type("1");
  ASSERT_FALSE(warned.Run());
  EXPECT_EQ(Row(warned.vm, 12), "         DISK FILE INITIALIZATION FOLLOWS!! WHEN COMPLETE");
  EXPECT_EQ(Row(warned.vm, 13), "         REMOVE KORVANE MASTER DISK AND PUT IN A SAFE PLACE.");
  EXPECT_EQ(Row(warned.vm, 15), "         ON THE HARD DISK");
  EXPECT_EQ(Row(warned.vm, 17), "         PRESS ANY KEY WHEN READY");
  EXPECT_EQ(Row(warned.vm, 18), "                 OR");
  EXPECT_EQ(Row(warned.vm, 19), "         PRESS `A' TO ABORT INITIALIZATION");

  PreparerRun run(kFixdPrepTable);
  auto spy = std::make_unique<SpyFiles>(run.vm.HostFiles());
  std::string fillingRow;
  spy->onReplace = [&](const std::string& name) {
    if (name == "RFILE.DAT") fillingRow = Row(run.vm, 12);
  };
  run.vm.SetFileSystem(std::move(spy));
  run.vm.Type("1");
  run.vm.Press(keys::F(1));  // any key starts, function keys too
  ASSERT_FALSE(run.Run());   // waits for a key on the closing screen
  EXPECT_EQ(fillingRow, "             STAND BY, INITIALIZING DATA FILES");
  EXPECT_EQ(Row(run.vm, 10), "         TO RUN KORVANE:");
  EXPECT_EQ(Row(run.vm, 11), "PRESS THE <ENTER> KEY TO EXIT THIS PROGRAM AND");
  EXPECT_EQ(Row(run.vm, 12), "         TYPE `KORVANE3' <ENTER>");
  EXPECT_EQ(run.Read("RFILE.DAT").size(), 4000u * 32);
}

TEST(Preparer, ClosingScreenOfDiskPrepEndsAtOnce) {
  PreparerRun run(kDiskPrepTable);
  auto spy = std::make_unique<SpyFiles>(run.vm.HostFiles());
  std::string fillingRow;
  spy->onReplace = [&](const std::string& name) {
    if (name == "B:RFILE.DAT") fillingRow = Row(run.vm, 12);
  };
  run.vm.SetFileSystem(std::move(spy));
  run.vm.Type("3x");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(fillingRow, "             WAIT, INITIALIZING DATA DISK");
  EXPECT_EQ(Row(run.vm, 12), "");
  EXPECT_EQ(Row(run.vm, 13), "   To run KORVANE3 put the KORVANE3 program disk in the active drive");
  EXPECT_EQ(Row(run.vm, 17), "   in the active drive until program exit.");
}

struct AbortCase {
  const PreparerTable* table;
  std::string keys;
};

class PreparerAborts : public ::testing::TestWithParam<AbortCase> {};

TEST_P(PreparerAborts, ShowTheAbortScreenAndWriteNothing) {
  PreparerRun run(*GetParam().table);
  run.vm.Type(GetParam().keys);
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerDone);
  EXPECT_EQ(Row(run.vm, 12), "         INITIALIZATION ABORTED");
  EXPECT_EQ(Row(run.vm, 13), "         FILE ALREADY EXITS OR YOU CHOSE TO EXIT");
  EXPECT_FALSE(run.Has("RFILE.DAT"));
  EXPECT_FALSE(run.Has("FIUSE.DAT"));
  EXPECT_FALSE(run.Has("DSKPRT.DAT"));
}

INSTANTIATE_TEST_SUITE_P(MenuAndWarning, PreparerAborts,
                         ::testing::Values(AbortCase{&kDiskPrepTable, "a"}, AbortCase{&kDiskPrepTable, "A"},
                                           AbortCase{&kDiskPrepTable, "2A"}, AbortCase{&kFixdPrepTable, "4a"},
                                           AbortCase{&kFixdPrepTable, "A"}),
                         [](const auto& info) {
                           return info.param.table->programName + "Keys" + info.param.keys + "_" +
                                  std::to_string(info.index);
                         });

TEST(Preparer, WrongKeysAtTheSizeMenuBeep) {
  PreparerRun run(kFixdPrepTable);
  run.vm.Type("x5");
  run.vm.Press(keys::F(1));
  PressThrough(run, "2");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.vm.beeps(), 3);
  EXPECT_EQ(run.Read("RFILE.DAT").size(), 7000u * 32);
}

TEST(Preparer, RecordFileHoldingDataIsLeftUntouched) {
  for (const PreparerTable* table : {&kDiskPrepTable, &kFixdPrepTable}) {
    PreparerRun run(*table);
    const std::string records = "  1MYDISK              123456   " + std::string(64, '\xB0');
    run.Write("RFILE.DAT", records);
    run.Write("FIUSE.DAT", "01JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n4000\r\n3.5\r\n");
    run.Write("DSKPRT.DAT", "1\r\n3\r\n");
    PressThrough(run, "1");
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exitCode, kPreparerRefused);
    EXPECT_EQ(Row(run.vm, 12), "         INITIALIZATION ABORTED");
    EXPECT_EQ(run.Read("RFILE.DAT"), records);
    EXPECT_EQ(run.Read("FIUSE.DAT"), "01JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n4000\r\n3.5\r\n");
    EXPECT_EQ(run.Read("DSKPRT.DAT"), "1\r\n3\r\n");
  }
}

TEST(Preparer, SecondRunOnTheSameFloppyIsRefused) {
  PreparerRun run(kDiskPrepTable);
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  run.Write("FIUSE.DAT", Settings("26SEP88", "B", 4000) + "\r\n");  // marks the file
  PressThrough(run, "4");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerRefused);
  EXPECT_EQ(run.Read("RFILE.DAT").size(), 4000u * 32);
  EXPECT_EQ(run.Read("FIUSE.DAT"), Settings("26SEP88", "B", 4000) + "\r\n");
}

TEST(Preparer, EmptyRecordFileLeftByAFailedRunIsReplaced) {
  PreparerRun run(kFixdPrepTable);
  run.Write("RFILE.DAT", "");
  run.Write("FIUSE.DAT", "junk");
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerDone);
  EXPECT_EQ(run.Read("FIUSE.DAT"), Settings("30SEP88", "A", 4000));
  EXPECT_EQ(run.Read("DSKPRT.DAT"), Pointers999());
  EXPECT_EQ(run.Read("RFILE.DAT").size(), 4000u * 32);
}

TEST(Preparer, UnfinishedUpdateJournalCountsAsData) {
  PreparerRun run(kFixdPrepTable);
  UpdateJournal journal;
  journal.records.push_back({1, "  1MYDISK              123456   "});
  run.Write("KORVANE.JNL", EncodeJournal(journal));
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerRefused);
  EXPECT_FALSE(run.Has("RFILE.DAT"));
  EXPECT_NE(run.vm.report().find("KORVANE.JNL"), std::string::npos);
}

TEST(Preparer, TooLittleRoomIsRefusedBeforeWriting) {
  PreparerRun run(kDiskPrepTable);
  auto spy = std::make_unique<SpyFiles>(run.vm.HostFiles());
  spy->freeBytes = 224000;  // the records alone, no room for the rest
  run.vm.SetFileSystem(std::move(spy));
  PressThrough(run, "2");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerRefused);
  EXPECT_EQ(Row(run.vm, 12), "         INITIALIZATION ABORTED");
  EXPECT_EQ(Row(run.vm, 13), "         NOT ENOUGH ROOM ON DRIVE B FOR 7000 RECORDS");
  EXPECT_NE(run.vm.report().find("224000 bytes free"), std::string::npos);
  EXPECT_FALSE(run.Has("RFILE.DAT"));
  EXPECT_FALSE(run.Has("FIUSE.DAT"));
  EXPECT_FALSE(run.Has("DSKPRT.DAT"));
}

TEST(Preparer, DriveThatIsNotThereEndsWithAReport) {
  PreparerRun run(kDiskPrepTable);
  run.vm.drives().Set('B', run.vm.dir() + "/no-such-floppy");
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerFailed);
  EXPECT_NE(run.vm.report().find("DISKPREP: "), std::string::npos) << run.vm.report();
  EXPECT_NE(run.vm.report().find("drive B"), std::string::npos) << run.vm.report();
  EXPECT_NE(run.vm.report().find("error "), std::string::npos) << run.vm.report();
}

TEST(Preparer, WriteErrorLeavesTheTargetNotInitialised) {
  PreparerRun run(kFixdPrepTable);
  auto spy = std::make_unique<SpyFiles>(run.vm.HostFiles());
  spy->onReplace = [](const std::string& name) {
    if (name == "RFILE.DAT") throw DosError(kDiskFull, "RFILE.DAT");
  };
  run.vm.SetFileSystem(std::move(spy));
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerFailed);
  EXPECT_NE(run.vm.report().find("error 61"), std::string::npos) << run.vm.report();
  EXPECT_FALSE(run.Has("RFILE.DAT"));

  // Once the cause is gone, the next run goes ahead.
  run.vm.SetFileSystem(nullptr);
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerDone);
  EXPECT_EQ(run.Read("RFILE.DAT").size(), 4000u * 32);
}

// A request to end (terminal closed, SIGTERM) at a question ends the run
// with nothing written; on FIXDPREP's closing screen the files are complete.
TEST(Preparer, RequestToEnd) {
  for (const std::string& keys : {std::string(), std::string("3")}) {
    PreparerRun run(kFixdPrepTable);
    run.vm.Type(keys);
    run.vm.Signal(1);
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exitCode, 128 + 1);
    EXPECT_FALSE(run.Has("RFILE.DAT"));
    EXPECT_FALSE(run.Has("FIUSE.DAT"));
  }
  PreparerRun closing(kFixdPrepTable);
  closing.vm.Type("1\r");
  closing.vm.Signal(15);
  ASSERT_TRUE(closing.Run());
  EXPECT_EQ(closing.exitCode, kPreparerDone);
  EXPECT_EQ(closing.Read("RFILE.DAT").size(), 4000u * 32);
  EXPECT_EQ(closing.Read("FIUSE.DAT"), Settings("30SEP88", "A", 4000));
}

// DISKPREP on a FAT floppy image in drive B: the files land on the image;
// a size that does not fit the floppy is refused before anything is written.
TEST(Preparer, FloppyImageInDriveB) {
  PreparerRun run(kDiskPrepTable);
  test::FatImage image(run.vm.dir() + "/data.img", test::FatFormat::k720K);
  run.vm.drives().Set('B', image.path());
  PressThrough(run, "2");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerDone) << run.vm.report();
  FileSystem& files = run.vm.HostFiles();
  EXPECT_EQ(files.ReadWhole("B:FIUSE.DAT"), Settings("26SEP88", "B", 7000));
  EXPECT_EQ(files.ReadWhole("B:DSKPRT.DAT"), Pointers999());
  EXPECT_EQ(files.ReadWhole("B:RFILE.DAT"), std::string(7000 * 32, ' '));

  // A second run is refused and leaves the image byte for byte as it was.
  auto imageBytes = [&] {
    std::ifstream in(image.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = imageBytes();
  PressThrough(run, "1");
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(run.exitCode, kPreparerRefused);
  EXPECT_TRUE(imageBytes() == before);

  PreparerRun small(kDiskPrepTable);
  test::FatImage floppy(small.vm.dir() + "/small.img", test::FatFormat::k360K);
  small.vm.drives().Set('B', floppy.path());
  PressThrough(small, "4");  // 480000 bytes on a 360K floppy
  ASSERT_TRUE(small.Run());
  EXPECT_EQ(small.exitCode, kPreparerRefused);
  EXPECT_EQ(Row(small.vm, 13), "         NOT ENOUGH ROOM ON DRIVE B FOR 15000 RECORDS");
  EXPECT_FALSE(small.vm.HostFiles().Exists("B:RFILE.DAT"));
  EXPECT_FALSE(small.vm.HostFiles().Exists("B:FIUSE.DAT"));
}

// What the next start of KORVANE3 on the preparer's target shows, after it
// has finished any interrupted update: the screen when the key script runs
// out or the program ends.
std::string CatalogueStart(PreparerRun& run) {
  run.vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog");
  run.vm.drives().SetCurrentDirectory(run.Target());
  std::string screen;
  {
    Catalogue c(run.vm);
    try {
      RunScreens(c, {StartUp});
    } catch (const ScriptExhausted&) {
    }
    screen = run.vm.Screen();
  }
  run.vm.drives().SetCurrentDirectory(run.vm.dir());
  return screen;
}

// A power cut after each write in turn. Afterwards each file is old or new
// and the record file is either absent (or empty) or complete: KORVANE3
// then starts as before the run (no settings file: it asks for the data
// disk), says the data disk is not initialised, or starts on the prepared
// files; and in the first two cases a preparer run afterwards works.
TEST(PreparerCrash, EveryCutLeavesTheTargetUnpreparedOrPrepared) {
  for (const PreparerTable* table : {&kDiskPrepTable, &kFixdPrepTable}) {
    long writes = 0;
    {
      PreparerRun counting(*table);
      auto cutter = std::make_unique<FaultInjectingFileSystem>(counting.vm.HostFiles());
      FaultInjectingFileSystem* counter = cutter.get();
      counting.vm.SetFileSystem(std::move(cutter));
      PressThrough(counting, "1");
      ASSERT_TRUE(counting.Run());
      writes = counter->writes();
    }
    ASSERT_GT(writes, 0);
    std::string unprepared;
    {
      PreparerRun fresh(*table);
      unprepared = CatalogueStart(fresh);
    }
    const bool disk = IsDiskPrep(*table);
    const std::string settings = Settings(disk ? "26SEP88" : "30SEP88", disk ? "B" : "A", 4000);
    int asBefore = 0, notInitialised = 0, prepared = 0;
    for (long n = 1; n <= writes; ++n) {
      for (int state = 0, states = 1; state < states; ++state) {
        SCOPED_TRACE(table->programName + " cut after write " + std::to_string(n) + " of " + std::to_string(writes) +
                   ", crash state " + std::to_string(state));
        PreparerRun run(*table);
        auto cutter = std::make_unique<FaultInjectingFileSystem>(run.vm.HostFiles());
        cutter->CutAfter(n);
        cutter->LoseUnflushed(state);
        FaultInjectingFileSystem* cut = cutter.get();
        run.vm.SetFileSystem(std::move(cutter));
        PressThrough(run, "1");
        EXPECT_THROW(run.Run(), PowerCut);
        states = cut->crashStates();
        run.vm.SetFileSystem(nullptr);

        const std::string screen = CatalogueStart(run);
        if (run.Read("RFILE.DAT").empty()) {
          if (!run.Has("FIUSE.DAT")) {
            ++asBefore;
            EXPECT_EQ(screen, unprepared);
          } else {
            ++notInitialised;
            EXPECT_EQ(run.Read("FIUSE.DAT"), settings);
            EXPECT_EQ(run.Read("DSKPRT.DAT"), Pointers999());
            EXPECT_NE(screen.find("DATA DISK NOT INITIALIZED, SEE DOCUMENTATION"), std::string::npos) << screen;
          }
          PressThrough(run, "1");
          ASSERT_TRUE(run.Run());
          EXPECT_EQ(run.exitCode, kPreparerDone) << run.vm.report();
        } else {
          ++prepared;
          EXPECT_EQ(screen.find("NOT INITIALIZED"), std::string::npos) << screen;
          EXPECT_NE(screen, unprepared);
        }
        EXPECT_EQ(run.Read("FIUSE.DAT"), settings);
        EXPECT_EQ(run.Read("DSKPRT.DAT"), Pointers999());
        EXPECT_EQ(run.Read("RFILE.DAT").size(), 4000u * 32);
      }
    }
    std::printf("%s: %ld crash points tried: %d as before, %d not initialised (a rerun prepared them), %d prepared; "
                "none lost or corrupted anything\n",
                table->programName.c_str(), writes, asBefore, notInitialised, prepared);
  }
}

}  // namespace
}  // namespace korv
