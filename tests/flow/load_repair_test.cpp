// Damaged catalogues through every writer and both exits. Whatever the
// damage, no disk the records bear out is lost: a catalogue the load
// cross-check can bring into agreement is put right and then written as
// usual, one it cannot (the settings or the pointers missing what the
// records hold) is opened read-only and left byte for byte as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "index/integrity_check.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv::test {
namespace {

// Row 5 of the menu: 14 blanks put the heading at column 15. The last test tells by it that a
// start went straight to the menu.
const std::string kMenu = "              KORVANE MENU OF OPTIONS";

// Disks 1, 3, 4 and 5 in the index; disk 2 deleted (its records blank).
CatalogueData Sound() {
  // The catalogue every damage starts from. Disk 2 is added and then wiped, so a hole lies between
  // the blocks of disks 1 and 3, as after a deletion, and the writers and the compressing exit
  // have free space to deal with.
  CatalogueData data;
  data.settings.recordCapacity = 200;
  auto files = [](int n, const std::string& stem) {
    std::vector<DiskFile> list;
    for (int i = 1; i <= n; ++i) list.push_back({stem + std::to_string(i), "DAT"});
    return list;
  };
  data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "  1024", .comment = "Old games", .files = files(14, "G")});
  int gone = data.AddDisk({.number = 2, .volume = "GONE", .files = files(5, "X")});
  data.AddDisk({.number = 3, .volume = "TOOLS", .freeBytes = "  2048", .files = files(9, "T")});
  data.AddDisk({.number = 4, .volume = "LETTERS", .files = files(6, "L")});
  data.AddDisk({.number = 5, .volume = "PHOTOS", .comment = "Summer", .files = files(8, "P")});
  // Disk 2 takes 8 records, its 5 files and three more. Record numbers count from 1 and the vector
  // from 0, hence r - 1. Raise the 8 along with the file count, or part of the deleted disk stays
  // behind.
  for (int r = gone; r < gone + 8; ++r) data.records[static_cast<std::size_t>(r - 1)] = std::string(32, ' ');
  // A pair of zeros takes the disk out of the index, while its place in the pointer file stays so
  // that later disks keep theirs.
  data.pointers.Set(2, 0, 0);
  return data;
}

// Each disk's block as it is stored.
std::map<int, std::string> Blocks(const CatalogueData& data) {
  // Joins the records of each indexed disk into one string, taken from the undamaged catalogue, as
  // the yardstick for the search after a run. Disk 2 is left out because its records are blank.
  std::map<int, std::string> blocks;
  for (int d : {1, 3, 4, 5}) {
    std::string block;
    for (int r = data.pointers.firstRecord(d); r <= data.pointers.lastRecord(d); ++r)
      block += data.records[static_cast<std::size_t>(r - 1)];
    blocks[d] = block;
  }
  return blocks;
}

// Accepts the block at any record boundary, not just its old place, since ALT F10 compresses the
// file and may move it. A match at an offset that is no multiple of the record size is passed
// over, and the search resumes one byte further on so that an overlapping match is still found.
bool HoldsBlock(const std::string& file, const std::string& block) {
  for (std::size_t at = file.find(block); at != std::string::npos; at = file.find(block, at + 1))
    if (at % kRecordSize == 0) return true;
  return false;
}

// What the load makes of the damage.
enum class Outcome { Sound, Repaired, ReadOnly };

// One way to damage the files, with what the load is expected to make of it. The function edits
// raw bytes, so it can produce files that the catalogue structures would not write.
struct Damage {
  const char* name;
  // Changes the three files' bytes.
  std::function<void(std::string& settings, std::string& pointers, std::string& records)> apply;
  Outcome outcome;
  // One key when the load has nothing to tell, two when its own screen comes up first. The file
  // cut in mid-pair is answered with A instead.
  std::string startKeys;  // from the title to the menu
  bool wholeAfter = false;  // put right whole: the integrity check finds nothing after
};

// Drops whole lines from the end of a text that ends in CR LF. Starting the search at size - 3
// steps over the final line end: "1\r\n20\r\n" has 7 characters, the search from 4 finds the CR at
// 1, and 3 characters remain, "1\r\n". When a single line is left the search fails and the text
// becomes empty.
std::string CutLines(std::string text, int lines) {
  for (int i = 0; i < lines; ++i) {
    std::size_t end = text.rfind("\r\n", text.size() - 3);
    text.resize(end == std::string::npos ? 0 : end + 2);
  }
  return text;
}

// Works on a copy, so the shared base stays sound and just the settings text carries the change;
// pointers and records still tell the old story.
std::string SettingsWith(const CatalogueData& base, const std::function<void(SettingsRecord&)>& change) {
  CatalogueData data = base;
  change(data.settings);
  return data.SettingsBytes();
}

std::string PointersWith(const CatalogueData& base, const std::function<void(DiskPointerTable&)>& change) {
  CatalogueData data = base;
  change(data.pointers);
  return FormatPointers(data.pointers, data.settings.lastDiskNumber);
}

const CatalogueData kBase = Sound();

const Damage kDamages[] = {
    {"sound", [](std::string&, std::string&, std::string&) {}, Outcome::Sound, " ", true},
    {"empty settings file", [](std::string& s, std::string&, std::string&) { s.clear(); }, Outcome::ReadOnly, "  "},
    {"empty pointer file", [](std::string&, std::string& p, std::string&) { p.clear(); }, Outcome::ReadOnly, "  "},
    {"pointer file cut by one line", [](std::string&, std::string& p, std::string&) { p = CutLines(p, 1); },
     Outcome::ReadOnly, "A"},
    {"pointer file cut by one disk", [](std::string&, std::string& p, std::string&) { p = CutLines(p, 2); },
     Outcome::ReadOnly, "  "},
    {"usedRecords below the blocks",
     [](std::string& s, std::string&, std::string&) {
       s = SettingsWith(kBase, [](SettingsRecord& r) { r.usedRecords = 5; });
     },
     Outcome::Repaired, "  ", true},
    {"capacity above the record file",
     [](std::string& s, std::string&, std::string&) {
       s = SettingsWith(kBase, [](SettingsRecord& r) { r.recordCapacity = 4000; });
     },
     Outcome::Repaired, "  ", true},
    {"last disk number below the table",
     [](std::string& s, std::string& p, std::string&) {
       // The settings stop at disk 3 while the pointer file still holds the pairs of disks 4 and
       // 5, so the load has to raise the number or lose both.
       s = SettingsWith(kBase, [](SettingsRecord& r) { r.lastDiskNumber = 3; });
       p = FormatPointers(kBase.pointers, 5);
     },
     Outcome::Repaired, "  ", true},
    {"a pointer range past the used records",
     [](std::string&, std::string& p, std::string&) {
       // Disk 5 now points within the capacity of 200 but past the used records. Its real block is
       // still in the record file, and the test asks that it stay there; the index is not checked
       // for this case.
       p = PointersWith(kBase, [](DiskPointerTable& t) { t.Set(5, 150, 170); });
     },
     Outcome::Repaired, "  "},
    {"overlapping ranges",
     [](std::string&, std::string& p, std::string&) {
       // Deleted disk 2 gets a range from the third record of disk 3 to the fourth of disk 4. The
       // load reports nothing, yet no writer may harm either block through it.
       p = PointersWith(kBase, [](DiskPointerTable& t) { t.Set(2, t.firstRecord(3) + 2, t.firstRecord(4) + 3); });
     },
     Outcome::Sound, " "},
    {"a reversed range",
     [](std::string&, std::string& p, std::string&) {
       p = PointersWith(kBase, [](DiskPointerTable& t) { t.Set(4, t.lastRecord(4), t.firstRecord(4)); });
     },
     Outcome::Sound, " "},
    {"last disk number above 1000",
     [](std::string& s, std::string&, std::string&) {
       s = SettingsWith(kBase, [](SettingsRecord&) {});
       // Steps over two line ends to the start of the third line, then replaces its text up to the
       // next CR LF, which stays.
       std::size_t line3 = s.find("\r\n", s.find("\r\n") + 2) + 2;
       s.replace(line3, s.find("\r\n", line3) - line3, "32767");
     },
     Outcome::ReadOnly, "  "},
    {"record file not a whole number of records",
     [](std::string&, std::string&, std::string& r) { r.append(5, 'X'); }, Outcome::Sound, " "},
    {"garbage pointers",
     [](std::string&, std::string& p, std::string&) { p = "7\r\n-40000\r\n99999\r\n12\r\n30\r\n3\r\n"; },
     Outcome::ReadOnly, "  "},
};

struct Writer {
  const char* name;
  std::function<void(VirtualMachine&)> keys;  // from the menu back to the menu
  // This disk is left out of the byte comparison, because F5 deletes disk 3 and the comment entry
  // rewrites disk 4.
  int changedDisk;                            // a disk the writer may change, 0 none
};

const Writer kWriters[] = {
    {"F2", [](VirtualMachine& vm) {
       vm.Press(keys::F(2));
       vm.Type(" 6\rNEW DISK\rA comment\rM");
     }, 0},
    {"F5", [](VirtualMachine& vm) {
       vm.Press(keys::F(5));
       vm.Type("3\r");
     }, 3},
    {"comment write-back", [](VirtualMachine& vm) {
       vm.Press(keys::F(3));
       vm.Type("4\rYC");
       vm.Press(keys::kEnd);
       vm.Type("M");
     }, 4},
    {"no writer", [](VirtualMachine&) {}, 0},
};

struct LoadRepairOfADamagedCatalogue : ::testing::TestWithParam<Damage> {};

// Runs each damage eight times, four writers by two exits, each on a fresh machine with freshly
// damaged files, so no run inherits what another saved.
TEST_P(LoadRepairOfADamagedCatalogue, EveryWriterAndExitKeepsEveryDiskTheRecordsHold) {
  const Damage& damage = GetParam();
  const std::map<int, std::string> blocks = Blocks(kBase);
  ScratchDirectory floppy;
  for (const char* name : {"GAME.EXE", "NOTES.TXT"}) std::ofstream(floppy / name) << name;

  for (const Writer& writer : kWriters) {
    for (const std::string& exit : {keys::F(10), keys::kAltF10}) {
      SCOPED_TRACE(std::string(writer.name) + (exit == keys::F(10) ? ", F10" : ", ALT F10"));
      CatalogueFixture f;
      f.data = kBase;
      f.vm.drives().Set('A', floppy.path());
      std::string settings = kBase.SettingsBytes(), pointers = kBase.PointerBytes(),
                  records = kBase.RecordFileBytes();
      damage.apply(settings, pointers, records);
      // Without this the fixture would put its own sound data in place of the damaged files
      // written below.
      f.skipDataFiles = true;
      f.vm.WriteFile("FIUSE.DAT", settings);
      f.vm.WriteFile("DSKPRT.DAT", pointers);
      f.vm.WriteFile("RFILE.DAT", records);

      f.vm.Type(damage.startKeys);
      writer.keys(f.vm);
      // Read-only, a writer's refusal takes the writer's next key; the rest
      // are keys the menu does not take.
      f.vm.Press(exit);
      RunResult run = f.RunProgram();
      // A run that is not ended has used up its keys before the exit, so the files would prove
      // nothing about saving.
      ASSERT_TRUE(run.ended) << f.ScreenText();
      f.EndRun();

      const std::string after = f.File("RFILE.DAT");
      if (damage.outcome == Outcome::ReadOnly) {
        EXPECT_NE(f.ScreenText().find("THE CATALOGUE IS OPEN FOR READING ONLY"), std::string::npos) << f.ScreenText();
        // The bytes are compared with the damaged input, not with the base: even the exits must
        // leave a read-only catalogue untouched.
        EXPECT_EQ(f.File("FIUSE.DAT"), settings);
        EXPECT_EQ(f.File("DSKPRT.DAT"), pointers);
        EXPECT_EQ(after, records);
        continue;
      }
      for (const auto& [disk, block] : blocks) {
        if (disk == writer.changedDisk) continue;
        EXPECT_TRUE(HoldsBlock(after, block)) << "disk " << disk << " lost or overwritten";
      }
      if (!damage.wholeAfter) continue;
      // Put right at the load, the catalogue is whole after every writer.
      SettingsRecord s = ParseSettings(f.File("FIUSE.DAT"));
      // Reads back what the exit saved, so the check covers the files the next start will load and
      // not the state in memory.
      DiskPointerTable table;
      ParsePointers(f.File("DSKPRT.DAT"), table);
      for (const CatalogueProblem& problem : CheckCatalogue(s, table, after))
        ADD_FAILURE() << "disk " << problem.disk << ": " << problem.text;
      for (int d : {1, 3, 4, 5}) {
        if (std::string(writer.name) == "F5" && d == 3) continue;  // the disk it deletes
        EXPECT_TRUE(table.InIndex(d)) << "disk " << d;
      }
      // Shows that the new disk was really entered; otherwise a refused F2 would pass as a writer
      // that harmed nothing.
      if (std::string(writer.name) == "F2") {
        EXPECT_TRUE(table.InIndex(6)) << "the new disk";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadRepairOfADamagedCatalogue, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           // Test names may hold just letters and digits here, so blanks are
                           // dropped: "empty pointer file" becomes "emptypointerfile". Two damages
                           // must not shrink to the same name.
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// The cross-check's screen says what it found and what it did, once.
TEST(LoadRepairScreen, SaysWhatWasFoundAndDone) {
  CatalogueFixture f;
  f.data = kBase;
  f.data.settings.usedRecords = 5;
  f.WriteData();
  // No keys are given, so the run stops at the first screen that waits and leaves it there to be
  // read.
  f.RunProgram();
  EXPECT_EQ(f.Row(3), "  THE DATA FILES DO NOT AGREE");
  // Taken from the base, so the expected texts follow when the disks in Sound change.
  const std::string used = std::to_string(kBase.settings.usedRecords);
  EXPECT_NE(f.ScreenText().find("usedRecords 5 is below the records in use (up to record " + used + ")"),
            std::string::npos)
      << f.ScreenText();
  EXPECT_NE(f.ScreenText().find("usedRecords raised to " + used), std::string::npos) << f.ScreenText();
  EXPECT_NE(f.vm.report().find("usedRecords raised to " + used), std::string::npos);
  f.EndRun();

  // Saved at the exit, so the next start has nothing to tell.
  f.vm.Type(" ");
  f.vm.Press(keys::F(10));
  f.vm.Type(" ");
  f.vm.Press(keys::F(10));
  ASSERT_TRUE(f.RunProgram().ended);
  f.EndRun();
  EXPECT_EQ(ParseSettings(f.File("FIUSE.DAT")).usedRecords, kBase.settings.usedRecords);
  // A single key now reaches the menu. Had the repair not been saved, that key would have gone to
  // the cross-check's screen and row 5 would not show the menu heading.
  f.vm.Type(" ");
  f.RunProgram();
  EXPECT_EQ(f.Row(5), kMenu) << f.ScreenText();
}

}  // namespace
}  // namespace korv::test
