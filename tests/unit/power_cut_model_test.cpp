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

// A memory file system that makes a file's room and keeps a longer file's
// length as the host does in a directory.
class RoomyMemory : public MemoryFileSystem {
 public:
  // False means the name was taken: emplace then leaves the existing file untouched. The room is
  // filled with 'z', so the expected states can tell room that was made from an empty file or from
  // written bytes.
  bool MakeFileWithRoom(const std::string& name, std::uint64_t room) override {
    return files.emplace(Key(name), std::string(static_cast<std::size_t>(room), 'z')).second;
  }
  // Only a file shorter than the new bytes grows, so a longer one keeps its tail: "NEW" over 1024
  // 'z' leaves "NEW" and 1021 'z'. An absent name starts as an empty file. The last argument asks
  // for a flush and changes nothing in the stored bytes.
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool) override {
    std::string& file = files[Key(name)];
    if (file.size() < bytes.size()) file.resize(bytes.size());
    file.replace(0, bytes.size(), bytes);
  }
};

// The contents of FILE.DAT in every state a cut after the last write of
// `steps` may leave ("-" for no file).
std::set<std::string> StatesAfter(const std::string& before, const std::function<void(FileSystem&)>& steps) {
  std::set<std::string> seen;
  // The number of states is known only once a cut has happened, so the loop starts with one and
  // takes the real count from each run.
  for (int state = 0, states = 1; state < states; ++state) {
    RoomyMemory memory;
    if (before != "-") memory["FILE.DAT"] = before;
    long writes = 0;
    {
      // A run without a cut counts the writes, so the cut below lands on the last one and no case
      // has to state its own number.
      FaultInjectingFileSystem counting(memory);
      steps(counting);
      writes = counting.writes();
    }
    // The counting run has changed the files. Without this reset the cut run would begin from the
    // finished result.
    memory.files.clear();
    if (before != "-") memory["FILE.DAT"] = before;
    FaultInjectingFileSystem cutter(memory);
    cutter.CutAfter(writes);
    cutter.LoseUnflushed(state);
    EXPECT_THROW(steps(cutter), PowerCut);
    states = cutter.crashStates();
    // Different losses can leave equal contents here, and the set keeps one of each.
    seen.insert(memory.Has("FILE.DAT") ? memory["FILE.DAT"] : "-");
  }
  return seen;
}

// In `before` and `states`, "-" is no file and "" an empty one. `states` is the complete set: a
// state missing fails the case as much as one too many.
struct ModelCase {
  const char* name;
  std::string before;
  std::function<void(FileSystem&)> steps;
  std::set<std::string> states;
};

// One full sector, so kSector + "m" spills a single byte into a second one. It must stay above
// kCases, whose initializers read it and run in order of definition.
const std::string kSector(512, 'n');

const ModelCase kCases[] = {
    {"a write not flushed may be lost", "oooo",
     [](FileSystem& fs) { fs.OpenRandom("FILE.DAT")->WriteAt(1, "nn"); },
     {"oooo", "onno"}},
    {"a flushed write is kept, a later one may be lost", "oooo",
     [](FileSystem& fs) {
       auto f = fs.OpenRandom("FILE.DAT");
       f->WriteAt(0, "a");
       // The flush settles the "a", so both expected states begin with it and only the "b" is in
       // doubt.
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
       // This replacement flushes the directory too, which rules out "old"; the scratch contents
       // were never flushed, so the file may still be empty.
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
       // The cut falls on the last write, so a write to another file is needed to place it after
       // the flush of FILE.DAT.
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
       // StartSync guarantees nothing: in "ooot" the later write survived and this earlier one did
       // not.
       f->StartSync();
       f->WriteAt(3, "t");
     },
     {"oooo", "sooo", "ooot", "soot"}},
    {"a file made with room may not be there, or be empty, or hold it", "-",
     [](FileSystem& fs) { fs.MakeFileWithRoom("FILE.DAT", 4); },
     {"-", "", "zzzz"}},
    {"a file made with room is durable before the next write", "-",
     [](FileSystem& fs) {
       fs.MakeFileWithRoom("FILE.DAT", 4);
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"zzzz"}},
    {"a file there already is left as it is", "old",
     [](FileSystem& fs) {
       EXPECT_FALSE(fs.MakeFileWithRoom("FILE.DAT", 4));
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"old"}},
    {"a start written over keeping the length may be lost or torn", std::string(1024, 'z'),
     [](FileSystem& fs) { fs.OverwriteKeepingLength("FILE.DAT", kSector + "m", false); },
     {std::string(1024, 'z'), kSector + std::string(512, 'z'), std::string(512, 'z') + "m" + std::string(511, 'z'),
      kSector + "m" + std::string(511, 'z')}},
    {"a start written over keeping the length and flushed is kept", std::string(1024, 'z'),
     [](FileSystem& fs) {
       fs.OverwriteKeepingLength("FILE.DAT", "NEW", true);
       fs.ReplaceWhole("OTHER.DAT", "x");
     },
     {"NEW" + std::string(1021, 'z')}},
    {"a removal is durable", "old", [](FileSystem& fs) { fs.Remove("FILE.DAT"); }, {"-"}},
    {"a rename brings the writes not flushed with it", "-",
     [](FileSystem& fs) {
       // Opening a new file flushes its directory entry, so "-" is not among the states after the
       // rename; only the "n" may be lost.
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
  // One flush for the new entry, one for Sync, two for the replacement and one for the removal;
  // the scratch file adds none. The four writes are WriteAt, ReplaceWhole, WriteScratch and
  // Remove, so opening a file is not counted as a write.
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
  // With 40 sectors in doubt, all combinations would be 2^40, far too many for a loop that replays
  // the steps for each state. The count has to grow with the sectors instead, here between 121 and
  // 199.
  EXPECT_GT(cutter.crashStates(), 40 * 3);
  EXPECT_LT(cutter.crashStates(), 40 * 5);
  // LoseUnflushed was not called, so nothing is lost, and the write had reached memory before the
  // cut was thrown.
  EXPECT_EQ(memory["FILE.DAT"], std::string(512 * 40, 'n'));
}

}  // namespace
}  // namespace korv
