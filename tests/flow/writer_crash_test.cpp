// Power cuts in every writer of the catalogue program. Each operation is run
// once to count its writes, then cut dead after each of them in turn (that
// write happens, nothing after it). After every cut the program is started
// again on what the disk holds, and:
//  - it comes up without an error, at the status screen and then the menu;
//  - every disk the operation did not touch is exactly as before;
//  - the disk being changed is wholly in its old or wholly in its new state;
//  - settings, pointers and records agree: each pointer range starts at its
//    disk's header and holds its comment records, no two blocks overlap,
//    usedRecords covers every block, and a compress afterwards keeps every
//    disk as it is.
// The preparers and XFERDISK have their own cut tests beside their flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <cctype>
#include <unistd.h>
#include <vector>

#include "store/text_rules.h"
#include "index/integrity_check.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// Each catalogued disk's block, by disk number, as record texts.
using Snapshot = std::map<int, std::vector<std::string>>;

struct Files {
  SettingsRecord settings;
  DiskPointerTable pointers;
  std::string records;

  std::string Record(int n) const {
    std::size_t at = static_cast<std::size_t>(n - 1) * kRecordSize;
    if (n < 1 || at >= records.size()) return std::string(kRecordSize, ' ');
    return Fit(std::string_view(records).substr(at, kRecordSize), kRecordSize);
  }
  Snapshot Blocks() const {
    Snapshot blocks;
    for (int d = 1; d <= settings.lastDiskNumber; ++d) {
      if (!pointers.InIndex(d)) continue;
      for (int n = pointers.firstRecord(d); n <= pointers.lastRecord(d); ++n) blocks[d].push_back(Record(n));
    }
    return blocks;
  }
};

Files ReadFiles(const CatalogueFixture& f) {
  Files files;
  files.settings = ParseSettings(f.File("FIUSE.DAT"));
  ParsePointers(f.File("DSKPRT.DAT"), files.pointers);
  files.records = f.File("RFILE.DAT");
  return files;
}

// The agreement of the three files, as a list of what is wrong.
std::vector<std::string> Disagreements(const Files& files) {
  std::vector<std::string> wrong;
  std::vector<std::pair<int, int>> ranges;
  for (int d = 1; d <= files.settings.lastDiskNumber; ++d) {
    if (!files.pointers.InIndex(d)) continue;
    int first = files.pointers.firstRecord(d), last = files.pointers.lastRecord(d);
    std::string disk = "disk " + std::to_string(d) + ": ";
    if (first > last || last - first < 2) wrong.push_back(disk + "range without its comment records");
    if (last > files.settings.usedRecords) wrong.push_back(disk + "beyond usedRecords");
    if (files.Record(first).substr(0, 3) != DiskNumberText(d)) wrong.push_back(disk + "range does not start at its header");
    ranges.emplace_back(first, last);
  }
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first <= ranges[i - 1].second) wrong.push_back("blocks overlap at record " + std::to_string(ranges[i].first));
  for (int d = files.settings.lastDiskNumber + 1; d <= kMaxDiskNumber; ++d)
    if (files.pointers.InIndex(d)) wrong.push_back("disk " + std::to_string(d) + " above lastDiskNumber");
  // The core's integrity check agrees.
  for (const CatalogueProblem& problem : CheckCatalogue(files.settings, files.pointers, files.records))
    wrong.push_back("integrity check: " + problem.text);
  return wrong;
}

// One writer: the catalogue it starts from, the screen it starts at, and
// its keys.
struct Writer {
  const char* name;
  std::function<void(CatalogueData&)> catalogue;
  Screen first;
  std::function<void(VirtualMachine&)> keys;
  bool needsDriveA = false;
};

CatalogueData ThreeDisks() {
  CatalogueData data;
  data.settings.recordCapacity = 400;
  data.AddDisk({.number = 1, .volume = "GAMES", .freeBytes = "123456", .comment = "Old games",
                .files = {{"PACMAN", "EXE"}, {"README", "TXT", "how to play      "}}});
  data.AddDisk({.number = 2, .volume = "TOOLS", .freeBytes = "  1024", .comment = "",
                .files = {{"EDIT", "COM"}, {"FORMAT", "COM"}, {"SORT", "EXE"}}});
  data.AddDisk({.number = 4, .volume = "LETTERS", .freeBytes = " 99999", .comment = "To the bank",
                .files = {{"BANK", "DOC"}}});
  return data;
}

// Disk 2 deleted earlier: its block blank, its pointers 0.
CatalogueData WithAGap() {
  CatalogueData data = ThreeDisks();
  for (int n = data.pointers.firstRecord(2); n <= data.pointers.lastRecord(2); ++n)
    data.records[static_cast<std::size_t>(n - 1)] = std::string(kRecordSize, ' ');
  data.pointers.Set(2, 0, 0);
  return data;
}

const Writer kWriters[] = {
    {"adding a new disk", [](CatalogueData& d) { d = ThreeDisks(); }, {AddDiskDialogue},
     [](VirtualMachine& vm) { vm.Type(" \rNEWDISK\rA new one\r"); }, true},
    {"re-adding a disk", [](CatalogueData& d) { d = ThreeDisks(); }, {AddDiskDialogue},
     [](VirtualMachine& vm) { vm.Type(" 2\r\rTools again\r"); }, true},
    {"comment write-back", [](CatalogueData& d) { d = ThreeDisks(); }, {ReviewIndex},
     [](VirtualMachine& vm) {
       vm.Type("2\rYC");
       vm.Press(keys::kIns);
       vm.Type("RENAMED\r");
       vm.Press(keys::kIns);
       vm.Type("A new comment\r");
       vm.Press(keys::kIns);
       vm.Type("the editor\r");
       vm.Press(keys::kEnd);
       vm.Type("M");
     }},
    {"delete, then F10", [](CatalogueData& d) { d = ThreeDisks(); }, {DeleteDiskDialogue},
     [](VirtualMachine& vm) {
       vm.Type("2\r");
       vm.Press(keys::F(10));
     }},
    {"compress and exit", [](CatalogueData& d) { d = WithAGap(); }, {MainMenu},
     [](VirtualMachine& vm) { vm.Press(keys::kAltF10); }},
};

// The files of `f`'s directory (data files and whatever an update left).
std::map<std::string, std::string> DirectoryFiles(const CatalogueFixture& f) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(f.vm.dir()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = f.File(entry.path().filename().string());
  return files;
}

struct WriterCrash : ::testing::TestWithParam<Writer> {
  fs::path floppy = fs::temp_directory_path() / ("korv-crash-floppy-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(floppy);
    for (const char* name : {"GAME.EXE", "NOTES.TXT", "DATA.DAT"}) std::ofstream(floppy / name) << name;
  }
  void TearDown() override { fs::remove_all(floppy); }
  std::string lastScreen;

  // Runs the writer on a fresh catalogue, cut after write `cut` (0: never),
  // the disk left in crash state `state` of that cut. Returns the writes
  // made and leaves the files in `after`; `states` is how many crash
  // states the cut allows.
  long Run(long cut, std::map<std::string, std::string>& after, bool& wasCut, int state = 0, int* states = nullptr) {
    const Writer& w = GetParam();
    CatalogueFixture f;
    w.catalogue(f.data);
    f.WriteData();
    if (w.needsDriveA) f.vm.drives().Set('A', floppy.string());
    FaultInjectingFileSystem cutter(f.vm.HostFiles());
    cutter.CutAfter(cut);
    cutter.LoseUnflushed(state);
    auto outer = std::make_unique<FileSystemWrapper>(static_cast<FileSystem&>(cutter));  // owned by the machine
    f.vm.SetFileSystem(std::move(outer));
    w.keys(f.vm);
    wasCut = false;
    try {
      f.RunFrom(w.first);
    } catch (const PowerCut&) {
      wasCut = true;
    }
    if (cut == 0) lastScreen = f.ScreenText();
    f.EndRun();
    f.vm.SetFileSystem(nullptr);
    after = DirectoryFiles(f);
    if (states) *states = cutter.crashStates();
    return cutter.writes();
  }
};

TEST_P(WriterCrash, EveryCutLeavesTheCatalogueWhole) {
  const Writer& w = GetParam();
  CatalogueData before;
  w.catalogue(before);
  std::map<std::string, std::string> finished;
  bool cut = false;
  long writes = Run(0, finished, cut);
  ASSERT_FALSE(cut);
  ASSERT_GT(writes, 0) << "the writer wrote nothing:\n" << lastScreen;

  // The two states the catalogue may be in after a cut.
  auto blocksOf = [&](const std::map<std::string, std::string>& dir) {
    CatalogueFixture g;
    g.skipDataFiles = true;
    for (const auto& [name, bytes] : dir) g.vm.WriteFile(name, bytes);
    return ReadFiles(g).Blocks();
  };
  CatalogueFixture original;
  original.data = before;
  original.WriteData();
  const Snapshot oldBlocks = ReadFiles(original).Blocks();
  const Snapshot newBlocks = blocksOf(finished);
  ASSERT_NE(finished.at("RFILE.DAT") + finished.at("DSKPRT.DAT"), original.File("RFILE.DAT") + original.File("DSKPRT.DAT"))
      << "the writer changed nothing";

  int sawOld = 0, sawNew = 0, statesTried = 0;
  for (long n = 1; n <= writes; ++n) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE(std::string(w.name) + ", cut after write " + std::to_string(n) + " of " + std::to_string(writes) +
                   ", crash state " + std::to_string(state));
      std::map<std::string, std::string> left;
      Run(n, left, cut, state, &states);
      EXPECT_TRUE(cut);
      ++statesTried;

      // The next start, on what the disk holds.
      CatalogueFixture g;
      g.skipDataFiles = true;
      for (const auto& [name, bytes] : left) g.vm.WriteFile(name, bytes);
      g.vm.Type(" ");  // the status screen's key
      RunResult run = g.RunProgram();
      ASSERT_FALSE(run.ended) << g.ScreenText();
      EXPECT_EQ(g.Row(5), "              KORVANE MENU OF OPTIONS") << g.ScreenText();
      g.EndRun();
      EXPECT_FALSE(g.vm.HasFile("KORVANE.JNL"));
      EXPECT_FALSE(g.vm.HasFile("RFILE.NEW"));

      Files files = ReadFiles(g);
      Snapshot blocks = files.Blocks();
      for (const std::string& wrong : Disagreements(files)) ADD_FAILURE() << wrong;
      std::set<int> disks;
      for (const Snapshot* s : {&oldBlocks, &newBlocks, static_cast<const Snapshot*>(&blocks)})
        for (const auto& [d, _] : *s) disks.insert(d);
      bool allOld = true, allNew = true;
      for (int d : disks) {
        auto get = [d](const Snapshot& s) { auto it = s.find(d); return it == s.end() ? std::vector<std::string>{} : it->second; };
        bool isOld = get(blocks) == get(oldBlocks), isNew = get(blocks) == get(newBlocks);
        EXPECT_TRUE(isOld || isNew) << "disk " << d << " is neither as before nor as after";
        allOld &= isOld;
        allNew &= isNew;
      }
      sawOld += allOld;
      sawNew += allNew && !allOld;

      // A compress afterwards keeps every disk as it is.
      g.vm.Press(keys::kAltF10);
      ASSERT_TRUE(g.RunFrom({MainMenu}).ended);
      g.EndRun();
      EXPECT_EQ(ReadFiles(g).Blocks(), blocks) << "the compress changed a disk";
    }
  }
  // Once the update's journal is whole, a cut is carried through at the
  // next start: the cuts before it leave the old state, all later ones the
  // new (where the journal is the first write, every cut leaves the new).
  std::printf("[ crash    ] %s: %ld crash points, %d disk states after them, %d left the old state, %d the new\n",
              w.name, writes, statesTried, sawOld, sawNew);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCrash, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace korv::test
