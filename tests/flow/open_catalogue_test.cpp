// Start-up and the flow-test fixture open a catalogue with the same code of
// the core: an update cut short (its whole journal beside the data files)
// is carried out before anything is shown. The journal file is made with
// room at the opening: a journal file left holding no update (the room, or
// a part of it, or a journal torn over it) is not carried out, a cut while
// it is made leaves a catalogue that starts as it was, and the commits of
// the run write over the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "store/text_rules.h"
#include "store/update_journal.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fault_injecting_file_system.h"

namespace korv::test {
namespace {

// The catalogue of disk 1, with the journal of an update that renamed its
// volume and had not been carried out.
void WithInterruptedUpdate(CatalogueFixture& f) {
  f.data.AddDisk({.number = 1, .volume = "OLD NAME", .files = {{"A", "TXT"}}});
  f.WriteData();
  UpdateJournal journal;
  journal.records.push_back({1, Fit("  1NEW NAME", 32)});
  f.vm.WriteFile("KORVANE.JNL", EncodeJournal(journal));
}

TEST(OpenCatalogue, StartUpAndTheFixtureBothCarryOutAnInterruptedUpdate) {
  for (bool fromStartUp : {true, false}) {
    SCOPED_TRACE(fromStartUp ? "start-up" : "fixture");
    CatalogueFixture f;
    WithInterruptedUpdate(f);
    f.vm.Type("n");
    if (fromStartUp) f.RunProgram();
    else f.RunFrom({MainMenu});
    EXPECT_EQ(f.RecordOnDisk(1).substr(0, 11), "  1NEW NAME");
    // The journal file may stay for the run's own updates, but holds
    // nothing that would be carried out again.
    EXPECT_FALSE(f.vm.HasFile("KORVANE.JNL") && DecodeJournal(f.vm.ReadFile("KORVANE.JNL")));
    EXPECT_EQ(f.catalogue().files.RecordView(1).substr(0, 11), "  1NEW NAME");
  }
}

// The journal of an update that renamed disk 1 and wrote records 2 to 20
// as they are: more than two sectors, so that it can be torn.
std::string RenamingJournal(CatalogueFixture& f) {
  UpdateJournal journal;
  std::string records = Fit("  1NEW NAME", 32);
  for (int n = 2; n <= 20; ++n) records += f.RecordOnDisk(n);
  journal.records.push_back({1, records});
  return EncodeJournal(journal, 77);
}

TEST(OpenCatalogue, AJournalFileHoldingNoUpdateIsNotCarriedOut) {
  const std::string room(kJournalRoom, '\0');
  struct Case {
    const char* what;
    std::function<std::string(const std::string& journal)> file;
    bool carriedOut;
  };
  const Case cases[] = {
      {"the room of a run that ended without its close", [&](const std::string&) { return room; }, false},
      {"part of the room (a cut while it was made)", [&](const std::string&) { return room.substr(0, 1536); }, false},
      {"an empty file", [&](const std::string&) { return std::string(); }, false},
      {"a journal torn over the room, its first sector lost",
       [&](const std::string& journal) { return std::string(512, '\0') + journal.substr(512) + room.substr(journal.size()); },
       false},
      {"a journal torn over the room, only its first sector there",
       [&](const std::string& journal) { return journal.substr(0, 512) + room.substr(512); }, false},
      {"a whole journal over the room", [&](const std::string& journal) { return journal + room.substr(journal.size()); },
       true},
  };
  for (const Case& c : cases) {
    for (bool fromStartUp : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fromStartUp ? ", start-up" : ", fixture"));
      CatalogueFixture f;
      f.data.AddDisk({.number = 1, .volume = "OLD NAME", .files = {{"A", "TXT"}}});
      f.WriteData();
      const std::string records = f.File("RFILE.DAT");
      const std::string journal = RenamingJournal(f);
      ASSERT_GT(journal.size(), 512u);
      f.vm.WriteFile("KORVANE.JNL", c.file(journal));
      f.vm.Type("n");
      if (fromStartUp) f.RunProgram();
      else f.RunFrom({MainMenu});
      EXPECT_EQ(f.ScreenText().find("IS NOT AN UPDATE"), std::string::npos) << f.ScreenText();
      EXPECT_FALSE(f.vm.HasFile("KORVANE.BAD"));
      if (c.carriedOut) {
        EXPECT_EQ(f.RecordOnDisk(1).substr(0, 11), "  1NEW NAME");
      } else {
        EXPECT_EQ(f.File("RFILE.DAT"), records);
      }
      // The run's own journal file: the room, nothing in it yet.
      ASSERT_TRUE(f.vm.HasFile("KORVANE.JNL"));
      EXPECT_EQ(f.File("KORVANE.JNL"), room);
    }
  }
}

// A power cut at every write of a start, in every state the cut allows
// (the journal file's room not made, made empty, or made whole): the next
// start comes up as before, with the data files as they were.
TEST(OpenCatalogue, EveryCutWhileTheJournalFileIsMadeLeavesTheCatalogueAsItWas) {
  auto prepared = [](CatalogueFixture& f) {
    f.data.AddDisk({.number = 1, .volume = "OLD NAME", .files = {{"A", "TXT"}}});
    f.WriteData();
    f.vm.Type("n");
  };
  long writes = 0;
  {
    CatalogueFixture f;
    prepared(f);
    FaultInjectingFileSystem counter(f.vm.HostFiles());
    f.vm.SetFileSystem(std::make_unique<FileSystemWrapper>(static_cast<FileSystem&>(counter)));
    f.RunProgram();
    writes = counter.writes();
    f.EndRun();
    f.vm.SetFileSystem(nullptr);
  }
  ASSERT_GE(writes, 1);
  int roomStates = 0;
  for (long n = 1; n <= writes; ++n) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE("cut after write " + std::to_string(n) + ", crash state " + std::to_string(state));
      CatalogueFixture f;
      prepared(f);
      const std::string settings = f.File("FIUSE.DAT"), pointers = f.File("DSKPRT.DAT"), records = f.File("RFILE.DAT");
      FaultInjectingFileSystem cutter(f.vm.HostFiles());
      cutter.CutAfter(n);
      cutter.LoseUnflushed(state);
      f.vm.SetFileSystem(std::make_unique<FileSystemWrapper>(static_cast<FileSystem&>(cutter)));
      EXPECT_THROW(f.RunProgram(), PowerCut);
      states = cutter.crashStates();
      f.EndRun();
      f.vm.SetFileSystem(nullptr);
      if (n == 1 && f.vm.HasFile("KORVANE.JNL") && !f.File("KORVANE.JNL").empty()) ++roomStates;
      EXPECT_TRUE(!f.vm.HasFile("KORVANE.JNL") || IsJournalRoom(f.File("KORVANE.JNL")));
      f.vm.Type("n");
      f.RunProgram();
      EXPECT_EQ(f.ScreenText().find("Error ="), std::string::npos) << f.ScreenText();
      EXPECT_EQ(f.ScreenText().find("IS NOT AN UPDATE"), std::string::npos) << f.ScreenText();
      EXPECT_EQ(f.File("FIUSE.DAT"), settings);
      EXPECT_EQ(f.File("DSKPRT.DAT"), pointers);
      EXPECT_EQ(f.File("RFILE.DAT"), records);
      EXPECT_FALSE(f.vm.HasFile("KORVANE.BAD"));
    }
  }
  EXPECT_GE(roomStates, 1) << "the first write makes the room";
}

// The run's commits write over the room: the file keeps its length, each
// journal is spent where it lies, and one larger than the room grows the
// file to its own length.
TEST(OpenCatalogue, CommitsWriteOverTheRoom) {
  CatalogueFixture f;
  f.data.AddDisk({.number = 1, .volume = "OLD NAME", .files = {{"A", "TXT"}}});
  f.WriteData();
  f.RunFrom({MainMenu});
  ASSERT_EQ(f.File("KORVANE.JNL"), std::string(kJournalRoom, '\0'));
  CatalogueFiles& files = f.catalogue().files;

  files.BeginUpdate();
  files.WriteRecordText(1, Fit("  1NEW NAME", 32));
  files.SaveSettingsAndPointers();
  files.CommitUpdate();
  EXPECT_EQ(f.RecordOnDisk(1).substr(0, 11), "  1NEW NAME");
  std::string journal = f.File("KORVANE.JNL");
  EXPECT_EQ(journal.size(), kJournalRoom);
  EXPECT_EQ(journal.substr(0, 8), "KORVDONE");
  EXPECT_TRUE(IsSpentJournal(journal));
  EXPECT_FALSE(DecodeJournal(journal));
  EXPECT_TRUE(std::all_of(journal.begin() + 4096, journal.end(), [](char ch) { return ch == '\0'; }))
      << "the room after the journal stays as it was";

  // 1100 records: a journal of about 35 KB.
  const int many = 1100;
  files.BeginUpdate();
  for (int n = 10; n < 10 + many; ++n) files.WriteRecordText(n, Fit("  9MANY", 32));
  files.CommitUpdate();
  EXPECT_EQ(f.RecordOnDisk(10 + many - 1).substr(0, 7), "  9MANY");
  journal = f.File("KORVANE.JNL");
  EXPECT_GT(journal.size(), kJournalRoom);
  EXPECT_TRUE(IsSpentJournal(journal));

  // A small one again: the file keeps the larger length.
  files.BeginUpdate();
  files.WriteRecordText(1, Fit("  1OTHER NAME", 32));
  files.CommitUpdate();
  EXPECT_EQ(f.RecordOnDisk(1).substr(0, 13), "  1OTHER NAME");
  EXPECT_EQ(f.File("KORVANE.JNL").size(), journal.size());
  EXPECT_TRUE(IsSpentJournal(f.File("KORVANE.JNL")));
}

}  // namespace
}  // namespace korv::test
