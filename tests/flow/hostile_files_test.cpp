// Files that are not what the catalogue wrote: a planted or foreign update
// journal, data files that are symbolic links, leftovers of a replacement
// cut short, and a printer that names a data file. Each keeps the catalogue
// and touches nothing outside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "store/update_journal.h"
#include "platform/host/host_printer.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

const std::string kMenu = "              KORVANE MENU OF OPTIONS";

struct HostileFiles : ::testing::Test, CatalogueFixture {
  ScratchDirectory driveA;
  ScratchDirectory driveB;
  void SetUp() override {
    data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "123456", .files = {{"CHESS", "EXE"}, {"GO", "COM"}}});
    data.AddDisk({.number = 3, .volume = "TOOLS", .freeBytes = "  1024", .files = {{"EDIT", "COM"}}});
    data.settings.recordCapacity = 40;
    vm.drives().Set('A', driveA.path());
    vm.drives().Set('B', driveB.path());
    WriteData();
  }
  static std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  bool ScreenHas(const std::string& text) const { return ScreenText().find(text) != std::string::npos; }
  void ExpectDataFilesAsWritten() {
    EXPECT_EQ(File("FIUSE.DAT"), data.SettingsBytes());
    EXPECT_EQ(File("DSKPRT.DAT"), data.PointerBytes());
    EXPECT_EQ(File("RFILE.DAT"), data.RecordFileBytes());
  }
};

// A journal with a valid checksum that names anything but this catalogue's
// own update steps is set aside as KORVANE.BAD: nothing of it is carried
// out, not even the steps that would have been allowed, and the user is told.
TEST_F(HostileFiles, ForgedJournalIsSetAsideAndNothingOfItCarriedOut) {
  const JournalRecordWrite record{2, std::string(32, 'X')};
  struct Case {
    const char* what;
    UpdateJournal journal;
  };
  const Case cases[] = {
      {"a file on a floppy", {{}, {}, {{"A:PWNED.TXT", "owned"}}}},
      {"a file on another drive", {{}, {}, {{"B:FILEDAT.CPY", "copy"}}}},
      {"another file beside the data files", {{}, {record}, {{"NOTES.TXT", "notes"}}}},
      {"another drive's settings", {{}, {}, {{"B:FIUSE.DAT", "settings"}}}},
      {"a path", {{}, {}, {{"../FIUSE.DAT", "settings"}}}},
      {"a rename onto another file", {{{"RFILE.NEW", "NOTES.TXT"}}, {}, {}}},
      {"a rename from a floppy", {{{"A:EVIL.DAT", "RFILE.DAT"}}, {}, {}}},
      {"the settings twice", {{}, {}, {{"FIUSE.DAT", "one"}, {"FIUSE.DAT", "two"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = EncodeJournal(c.journal);
    ASSERT_TRUE(DecodeJournal(bytes)) << "the forged journal is whole";
    vm.WriteFile("RFILE.NEW", std::string(64, 'N'));
    vm.WriteFile("KORVANE.JNL", bytes);
    const std::set<std::string> before = Names(vm.dir());
    RunResult run = RunProgram();  // stops at the notice's key
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(ScreenHas("THE UPDATE JOURNAL KORVANE.JNL IS NOT AN UPDATE OF THIS CATALOGUE.")) << ScreenText();
    EXPECT_TRUE(ScreenHas("NOTHING OF IT WAS CARRIED OUT; IT IS KEPT AS KORVANE.BAD.")) << ScreenText();
    EXPECT_NE(vm.report().find("KORVANE.BAD"), std::string::npos);
    EndRun();
    ExpectDataFilesAsWritten();
    EXPECT_FALSE(vm.HasFile("KORVANE.JNL"));
    EXPECT_EQ(File("KORVANE.BAD"), bytes);
    std::set<std::string> expected = before;
    expected.erase("KORVANE.JNL");
    expected.erase("RFILE.NEW");  // a stray one never belongs to an update
    expected.insert("KORVANE.BAD");
    EXPECT_EQ(Names(vm.dir()), expected);
    EXPECT_TRUE(Names(driveA.path()).empty());
    EXPECT_TRUE(Names(driveB.path()).empty());
    EXPECT_FALSE(fs::exists(fs::path(vm.dir()).parent_path() / "FIUSE.DAT"));

    // The next start finds nothing to tell.
    vm.Type(" ");
    RunProgram();
    EXPECT_EQ(Row(5), kMenu) << ScreenText();
    EndRun();
    vm.WriteFile("KORVANE.BAD", "");
    fs::remove(fs::path(vm.dir()) / "KORVANE.BAD");
  }
}

// A journal this catalogue's update makes is still carried out.
TEST_F(HostileFiles, GenuineJournalIsCarriedOut) {
  UpdateJournal journal;
  journal.records.push_back({2, std::string(32, 'X')});
  journal.files.push_back({"fiuse.dat", data.SettingsBytes()});
  vm.WriteFile("KORVANE.JNL", EncodeJournal(journal));
  vm.Type(" ");
  RunProgram();
  EXPECT_EQ(Row(5), kMenu) << ScreenText();
  EndRun();
  EXPECT_EQ(RecordOnDisk(2), std::string(32, 'X'));
  EXPECT_FALSE(vm.HasFile("KORVANE.JNL"));
  EXPECT_FALSE(vm.HasFile("KORVANE.BAD"));
}

// A compress or a replacement cut short leaves its temporary file (as big
// as the record file): the next start removes it, and the temporaries of
// the other data files too.
TEST_F(HostileFiles, StartUpRemovesTemporariesOfReplacementsCutShort) {
  const std::string big(40 * 32, 'r');
  for (const char* leftover : {".RFILE.NEW.korv-Ab12Cd", ".RFILE.DAT.korv-x1Y2z3", ".FIUSE.DAT.korv-q9Q9q9",
                               ".DSKPRT.DAT.korv-000000", ".KORVANE.JNL.korv-zzzzzz"})
    vm.WriteFile(leftover, big);
  vm.WriteFile(".NOTES.TXT.korv-Ab12Cd", "not ours");
  vm.Type(" ");
  RunProgram();
  EXPECT_EQ(Row(5), kMenu) << ScreenText();
  EndRun();
  EXPECT_EQ(Names(vm.dir()), (std::set<std::string>{"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", ".NOTES.TXT.korv-Ab12Cd"}));
  ExpectDataFilesAsWritten();
}

// What is put beside the data files while the title is shown (after the
// program made its own empty journal file there) is found after it, as if
// it had been there before the start: a journal written over the empty one
// is carried out, or set aside when it is no update of this catalogue; a
// stray compressed record file and the temporaries of replacements go.
TEST_F(HostileFiles, FilesPutInPlaceWhileTheTitleIsShownAreFoundAfterIt) {
  UpdateJournal genuine;
  genuine.records.push_back({2, std::string(32, 'X')});
  UpdateJournal forged;
  forged.files.push_back({"NOTES.TXT", "notes"});
  struct Case {
    const char* what;
    std::function<void()> put;
    std::function<void()> check;
    const char* keys = " ";  // from the status screen to the menu
  };
  const Case cases[] = {
      {"an update's journal over the room of the one made",
       [&] { vm.WriteFile("KORVANE.JNL", EncodeJournal(genuine)); },
       [&] {
         EXPECT_EQ(Row(5), kMenu) << ScreenText();
         EXPECT_EQ(RecordOnDisk(2), std::string(32, 'X'));
         EXPECT_FALSE(vm.HasFile("KORVANE.JNL") && DecodeJournal(vm.ReadFile("KORVANE.JNL")));
       }},
      {"a journal of no update of this catalogue",
       [&] { vm.WriteFile("KORVANE.JNL", EncodeJournal(forged)); },
       [&] {
         EXPECT_TRUE(ScreenHas("THE UPDATE JOURNAL KORVANE.JNL IS NOT AN UPDATE OF THIS CATALOGUE.")) << ScreenText();
         EXPECT_EQ(File("KORVANE.BAD"), EncodeJournal(forged));
         EXPECT_FALSE(vm.HasFile("NOTES.TXT"));
         ExpectDataFilesAsWritten();
       },
       ""},  // the run stops at the notice's key
      {"a stray compressed record file and temporaries",
       [&] {
         vm.WriteFile("rfile.new", std::string(64, 'N'));
         vm.WriteFile(".RFILE.DAT.korv-x1Y2z3", "records");
         vm.WriteFile(".FIUSE.DAT.korv-q9Q9q9", "settings");
       },
       [&] {
         EXPECT_EQ(Row(5), kMenu) << ScreenText();
         std::set<std::string> names = Names(vm.dir());
         names.erase("KORVANE.JNL");  // this run's own, holding no update
         EXPECT_EQ(names, (std::set<std::string>{"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", "KORVANE.LCK"}));
         ExpectDataFilesAsWritten();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteData();
    vm.WhileNextWait([&] {
      ASSERT_TRUE(vm.HasFile("KORVANE.JNL")) << "made before the title's wait";
      EXPECT_TRUE(IsJournalRoom(vm.ReadFile("KORVANE.JNL"))) << "the journal file's room, holding no update";
      c.put();
    });
    vm.Type(c.keys);
    RunProgram();
    EXPECT_GE(vm.sleptSeconds(), 4);
    c.check();
    EndRun();
    for (const char* left : {"KORVANE.JNL", "KORVANE.BAD"}) fs::remove(fs::path(vm.dir()) / left);
  }
}

// A data file that is a symbolic link to a file elsewhere is refused (70)
// wherever the program meets it; the file it points at is never read into
// the catalogue nor written, and a dangling link makes nothing.
TEST_F(HostileFiles, DataFileLinksAreRefusedAndTheirTargetsUntouched) {
  ScratchDirectory elsewhere;
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n";
  {
    std::ofstream(elsewhere / "passwd", std::ios::binary) << passwd;
  }
  fs::remove(fs::path(vm.dir()) / "DSKPRT.DAT");
  fs::create_symlink(elsewhere / "passwd", fs::path(vm.dir()) / "DSKPRT.DAT");
  RunProgram();  // the trap at start-up
  EXPECT_TRUE(ScreenHas("Error =  70")) << ScreenText();
  EndRun();
  vm.Type("A");  // abandoned: nothing loaded, so F10 saves nothing
  vm.Press(keys::F(10));
  EXPECT_TRUE(RunProgram().ended);
  EndRun();
  EXPECT_EQ(File("FIUSE.DAT"), data.SettingsBytes());
  EXPECT_EQ(File("RFILE.DAT"), data.RecordFileBytes());
  EXPECT_TRUE(fs::is_symlink(fs::path(vm.dir()) / "DSKPRT.DAT"));
  EXPECT_EQ(File("DSKPRT.DAT"), passwd);
  EXPECT_EQ(Names(elsewhere.path()), std::set<std::string>{"passwd"});

  // A dangling record file link: its target is not made.
  fs::remove(fs::path(vm.dir()) / "DSKPRT.DAT");
  vm.WriteFile("DSKPRT.DAT", data.PointerBytes());
  fs::remove(fs::path(vm.dir()) / "RFILE.DAT");
  fs::create_symlink(elsewhere / "records", fs::path(vm.dir()) / "RFILE.DAT");
  RunProgram();
  EXPECT_TRUE(ScreenHas("Error =  70")) << ScreenText();
  EndRun();
  EXPECT_EQ(Names(elsewhere.path()), std::set<std::string>{"passwd"});
  EXPECT_EQ(File("FIUSE.DAT"), data.SettingsBytes());
  EXPECT_EQ(File("DSKPRT.DAT"), data.PointerBytes());
}

// KORVANE_PRINTER naming the record file (another spelling of it, or a link
// to it): the label print meets the trap's printer fault, 25, and the
// record file keeps its bytes.
TEST_F(HostileFiles, PrinterNamingADataFileFailsWithPrinterFault) {
  ScratchDirectory elsewhere;
  fs::create_symlink(fs::path(vm.dir()) / "RFILE.DAT", elsewhere / "lpt1.lnk");
  for (const std::string& destination : {vm.dir() + "/rfile.dat", elsewhere / "lpt1.lnk", vm.dir() + "/Fiuse.Dat"}) {
    SCOPED_TRACE(destination);
    vm.SetPrinter(std::make_unique<HostPrinter>(destination, vm.dir()));
    vm.Type(" ");  // status screen
    vm.Press(keys::F(6));
    vm.Type("x1\r3\r\r");
    RunProgram();
    EXPECT_TRUE(ScreenHas("Error =  25")) << ScreenText();
    vm.Type("A");
    RunResult run = Continue({nullptr});
    (void)run;
    EndRun();
    vm.SetPrinter(nullptr);
    ExpectDataFilesAsWritten();
  }
}

}  // namespace
}  // namespace korv::test
