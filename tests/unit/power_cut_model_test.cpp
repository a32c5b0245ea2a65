// The power-cut model of the fault-injecting file system: which states a
// cut may leave, given what was flushed before it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

// The contents of FILE.DAT in every state a cut after the last write of
// `steps` may leave ("-" for no file).
std::set<std::string> StatesAfter(const std::string& before, const std::function<void(FileSystem&)>& steps) {
  std::set<std::string> seen;
  for (int state = 0, states = 1; state < states; ++state) {
    MemoryFileSystem memory;
    if (before != "-") memory["FILE.DAT"] = before;
    long writes = 0;
    {
      FaultInjectingFileSystem counting(memory);
      steps(counting);
      writes = counting.writes();
    }
    memory.files.clear();
    if (before != "-") memory["FILE.DAT"] = before;
    FaultInjectingFileSystem cutter(memory);
    cutter.CutAfter(writes);
    cutter.LoseUnflushed(state);
    EXPECT_THROW(steps(cutter), PowerCut);
    states = cutter.crashStates();
    seen.insert(memory.Has("FILE.DAT") ? memory["FILE.DAT"] : "-");
  }
  return seen;
}

struct ModelCase {
  const char* name;
  std::string before;
  std::function<void(FileSystem&)> steps;
  std::set<std::string> states;
};

const std::string kSector(512, 'n');

const ModelCase kCases[] = {
    {"a write not flushed may be lost", "oooo",
     [](FileSystem& fs) { fs.OpenRandom("FILE.DAT")->WriteAt(1, "nn"); },
     {"oooo", "onno"}},
    {"a flushed write is kept, a later one may be lost", "oooo",
     [](FileSystem& fs) {
       auto f = fs.OpenRandom("FILE.DAT");
       f->WriteAt(0, "a");
       f->Sync();
       f->WriteAt(3, "b");
     },
     {"aooo", "aoob"}},
    {"two writes not flushed: any combination", "oooo",
     [](FileSystem& fs) {
       auto f = fs.OpenRandom("file.dat");
       f->WriteAt(0, "a");
       f->WriteAt(3, "b");
     },
     {"oooo", "aooo", "ooob", "aoob"}},
    {"a write over two sectors may be torn", "",
     [](FileSystem& fs) { fs.OpenRandom("FILE.DAT")->WriteAt(0, kSector + "m"); },
     {"", kSector, std::string(512, '\0') + "m", kSector + "m"}},
    {"a whole-file replacement is durable", "old",
     [](FileSystem& fs) { fs.ReplaceWhole("FILE.DAT", "new"); },
     {"new"}},
    {"a scratch file may be old, new, or new and empty", "old",
     [](FileSystem& fs) { fs.WriteScratch("FILE.DAT", "new"); },
     {"old", "new", ""}},
    {"a directory flush keeps a scratch file's name, not its contents", "old",
     [](FileSystem& fs) {
       fs.WriteScratch("FILE.DAT", "new");
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"new", ""}},
    {"a start written over in place may be lost", "oldjournal",
     [](FileSystem& fs) { fs.OverwriteStart("FILE.DAT", "NEW"); },
     {"oldjournal", "NEWjournal"}},
    {"a start written over and flushed is kept", "oldjournal",
     [](FileSystem& fs) {
       fs.OverwriteStart("FILE.DAT", "NEW");
       fs.Flush("FILE.DAT");
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"NEWjournal"}},
    {"a cut not flushed may be lost", "oooo",
     [](FileSystem& fs) { fs.OpenRandom("FILE.DAT")->CutTo(2); },
     {"oooo", "oo"}},
    {"writing back started is no flush", "oooo",
     [](FileSystem& fs) {
       auto f = fs.OpenRandom("FILE.DAT");
       f->WriteAt(0, "s");
       f->StartSync();
       f->WriteAt(3, "t");
     },
     {"oooo", "sooo", "ooot", "soot"}},
    {"a removal is durable", "old", [](FileSystem& fs) { fs.Remove("FILE.DAT"); }, {"-"}},
    {"a rename brings the writes not flushed with it", "-",
     [](FileSystem& fs) {
       fs.OpenRandom("NEW.DAT")->WriteAt(0, "n");
       fs.Rename("NEW.DAT", "FILE.DAT");
     },
     {"", "n"}},
    {"a file closed is flushed", "oo",
     [](FileSystem& fs) {
       auto f = fs.OpenRandom("FILE.DAT");
       f->WriteAt(0, "c");
       f->Close();
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"co"}},
};

TEST(PowerCutModel, StatesACutMayLeave) {
  for (const ModelCase& c : kCases) {
    EXPECT_EQ(StatesAfter(c.before, c.steps), c.states) << c.name;
  }
}

TEST(PowerCutModel, CountsFlushesAsTheHostMakesThem) {
  MemoryFileSystem memory;
  FaultInjectingFileSystem fs(memory);
  auto f = fs.OpenRandom("FILE.DAT");  // new: its directory entry flushed
  f->WriteAt(0, "x");
  f->Sync();
  fs.ReplaceWhole("OTHER.DAT", "y");  // the file and its directory
  fs.WriteScratch("SCRATCH.DAT", "z");
  fs.Remove("OTHER.DAT");
  EXPECT_EQ(fs.flushes(), 5);
  EXPECT_EQ(fs.writes(), 4);
}

// Many writes not flushed: the states are sampled, not all 2^n, and the
// first is always the one where every write is kept.
TEST(PowerCutModel, ManyUnitsAreSampled) {
  MemoryFileSystem memory;
  memory["FILE.DAT"] = std::string(512 * 40, 'o');
  FaultInjectingFileSystem cutter(memory);
  cutter.CutAfter(1);
  EXPECT_THROW(cutter.OpenRandom("FILE.DAT")->WriteAt(0, std::string(512 * 40, 'n')), PowerCut);
  EXPECT_GT(cutter.crashStates(), 40 * 3);
  EXPECT_LT(cutter.crashStates(), 40 * 5);
  EXPECT_EQ(memory["FILE.DAT"], std::string(512 * 40, 'n'));
}

}  // namespace
}  // namespace korv
