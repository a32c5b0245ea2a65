// Every writer refused while another program holds the catalogue lock:
// KORVANE3 says so on a clear screen before it reads a data file and ends
// with status 4; XFERDISK on its destination and the preparers report it;
// none of them writes anything.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>

#include "index/catalogue_lock.h"
#include "platform/host/dos_error.h"
#include "platform/host/file_lock.h"
#include "platform/host/file_system_wrapper.h"
#include "prepare/preparer.h"
#include "tests/support/catalogue_fixture.h"
#include "transfer/transfer.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The names and bytes of every file of a directory.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(CatalogueLockFlow, ASecondKorvane3IsRefusedOnAClearScreenAndWritesNothing) {
  CatalogueFixture f;
  f.data.AddDisk({.number = 1, .volume = "ONE", .files = {{"A", "TXT"}}});
  f.WriteData();
  std::unique_ptr<HeldLock> other = LockCatalogue(f.vm.HostFiles());
  const auto before = FilesIn(f.vm.dir());
  f.vm.Type("n");
  RunResult run = f.RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(f.Row(10), std::string(9, ' ') + "THE CATALOGUE IS IN USE BY ANOTHER PROGRAM");
  EXPECT_EQ(f.Row(12), std::string(9, ' ') + "in " + fs::canonical(f.vm.dir()).string());
  EXPECT_EQ(f.Row(14), std::string(9, ' ') + "held by process " + std::to_string(getpid()));
  EXPECT_EQ(f.Row(16), std::string(9, ' ') + "Only one program at a time may change it. Nothing was written.");
  EXPECT_EQ(f.vm.sleptSeconds(), 0);  // not even the title screen's wait
  EXPECT_EQ(FilesIn(f.vm.dir()), before);

  // Once the other program has ended, KORVANE3 starts as always.
  other.reset();
  f.vm.Type("n");
  f.RunProgram();
  EXPECT_NE(f.ScreenText().find("KORVANE MENU OF OPTIONS"), std::string::npos) << f.ScreenText();
}

TEST(CatalogueLockFlow, XferdiskIsRefusedADestinationInUse) {
  VirtualMachine vm;
  const std::string source = vm.dir() + "/floppy-a";
  fs::create_directory(source);
  vm.drives().Set('A', source);
  CatalogueData data;
  data.AddDisk({.number = 1, .volume = "ONE"});
  for (auto [name, bytes] : {std::pair{"FIUSE.DAT", data.SettingsBytes()}, {"DSKPRT.DAT", data.PointerBytes()},
                             {"RFILE.DAT", data.RecordFileBytes()}}) {
    std::ofstream(source + "/" + name, std::ios::binary) << bytes;
  }
  CatalogueData destination;
  destination.WriteTo(vm);
  std::unique_ptr<HeldLock> other = LockCatalogue(vm.HostFiles());
  const auto before = FilesIn(vm.dir());
  vm.Type("4000\rC");
  EXPECT_EQ(RunTransfer(vm), kTransferRefused);
  EXPECT_EQ(vm.Row(12).substr(0, 64), std::string(11, ' ') + "THE CATALOGUE ON DRIVE C IS IN USE BY ANOTHER PROGRAM");
  EXPECT_NE(vm.report().find("XFERDISK: the catalogue in "), std::string::npos) << vm.report();
  EXPECT_NE(vm.report().find("Nothing was written."), std::string::npos) << vm.report();
  EXPECT_EQ(FilesIn(vm.dir()), before);
}

TEST(CatalogueLockFlow, ThePreparersAreRefusedACatalogueInUse) {
  for (const PreparerTable* table : {&kDiskPrepTable, &kFixdPrepTable}) {
    SCOPED_TRACE(table->programName);
    VirtualMachine vm;
    const std::string floppy = vm.dir() + "/floppy-b";
    fs::create_directory(floppy);
    vm.drives().Set('B', floppy);
    std::unique_ptr<HeldLock> other = LockCatalogue(vm.HostFiles(), table->drivePrefix);
    const std::string target = table->drivePrefix.empty() ? vm.dir() : floppy;
    const auto before = FilesIn(target);
    vm.Type("1\r");
    if (table->closingWaitsForKey) vm.Type("x");
    try {
      EXPECT_EQ(RunPreparer(vm, *table), kPreparerRefused);
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "waits for a key";
    }
    EXPECT_NE(vm.report().find(table->programName + ": the catalogue in "), std::string::npos) << vm.report();
    EXPECT_EQ(FilesIn(target), before);
  }
}

// Only a lock another program holds is the refusal screen. A lock that
// cannot be taken otherwise (a file system that refuses flock, as some
// network and FUSE file systems do; a lock file that cannot be made) could
// not keep a second writer out: KORVANE3 opens the catalogue for reading
// only, with a notice naming the lock file and the reason under its own
// heading, and refuses every writer; nothing is written.
TEST(CatalogueLockFlow, ALockThatCannotBeTakenOpensTheCatalogueReadOnly) {
  struct RefusesFlock : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    std::unique_ptr<HeldLock> TryLock(const std::string&, LockHolder&) override {
      throw LockNotTaken(kDeviceIoError, "the file system of /mnt/share/KORVANE.LCK refuses locks (No locks available)",
                         false);
    }
  };
  struct NoLockFile : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    std::unique_ptr<HeldLock> TryLock(const std::string& name, LockHolder&) override {
      throw DosError(kDeviceIoError, name);
    }
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<FileSystem>(FileSystem&)> wrap;
    std::string reason;
  };
  const Case cases[] = {
      {"flock refused", [](FileSystem& f) { return std::make_unique<RefusesFlock>(f); },
       "the file system of /mnt/share/KORVANE.LCK refuses locks (No locks available)"},
      {"other failure", [](FileSystem& f) { return std::make_unique<NoLockFile>(f); },
       "the catalogue lock KORVANE.LCK cannot be taken: KORVANE.LCK: device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogueFixture f;
    f.data.AddDisk({.number = 1, .volume = "ONE", .files = {{"A", "TXT"}}});
    f.WriteData();
    f.vm.SetFileSystem(c.wrap(f.vm.HostFiles()));
    const auto before = FilesIn(f.vm.dir());
    RunResult run = f.RunProgram();
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(f.Row(6), std::string(4, ' ') + "THE CATALOGUE IS OPEN FOR READING ONLY");
    EXPECT_NE(f.ScreenText().find(c.reason.substr(0, 60)), std::string::npos) << f.ScreenText();
    EXPECT_NE(f.ScreenText().find("WITHOUT THE LOCK"), std::string::npos) << f.ScreenText();
    EXPECT_EQ(f.ScreenText().find("DO NOT AGREE"), std::string::npos) << f.ScreenText();
    // On to the menu; F2 is refused with the same screen; F10 saves nothing.
    f.vm.Type(" ");
    f.vm.Type("n");
    f.vm.Press(std::string(1, '\0') + static_cast<char>(60));  // F2
    f.RunProgram();
    EXPECT_EQ(f.Row(6), std::string(4, ' ') + "THE CATALOGUE IS OPEN FOR READING ONLY") << f.ScreenText();
    EXPECT_EQ(f.Row(18), std::string(4, ' ') + "PRESS ANY KEY TO CONTINUE");
    f.vm.Type(" ");
    f.RunProgram();
    EXPECT_EQ(f.ScreenText().find("READING ONLY"), std::string::npos) << f.ScreenText();
    EXPECT_EQ(FilesIn(f.vm.dir()), before);
  }
}
}  // namespace
}  // namespace korv::test
