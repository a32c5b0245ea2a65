// The power-cut file system wrapper: the writes made, which of them are
// flushed, and the disk states a cut may leave.
#include "tests/support/fault_injecting_file_system.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <set>

namespace korv {

namespace {

// Models what a disk may hold after the power fails. Each operation goes through to the wrapped
// file system, while files_ keeps for each tracked file its durable contents and the writes issued
// since but not yet flushed; a flush folds these into the durable part. Writes are counted, and
// when the count reaches cutAfter_, CutPower splits the pending writes into units that can be lost
// separately, builds the possible disk states from them, puts the chosen one on the wrapped file
// system and throws PowerCut. Track has to run before the target changes a file, since it reads
// the starting contents from there.
constexpr std::uint64_t kSector = 512;
// Up to this many units every combination of them is a state.
constexpr std::size_t kAllCombinationsUpTo = 8;
// Used only above that limit. With 9 units there are 44 patterns: all kept, all lost, 8 prefixes,
// 18 with a single unit lost or kept, and these 16.
constexpr int kRandomPatterns = 16;

// Passes an open file's operations to the target and reports its writes to the owner under the key
// made by Key. It holds only a reference to the owner, which therefore must outlive it.
class CuttableFile : public RandomFile {
 public:
  CuttableFile(std::unique_ptr<RandomFile> target, FaultInjectingFileSystem& owner, std::string key)
      : target_(std::move(target)), owner_(owner), key_(std::move(key)) {}
  std::uint64_t Size() override {
    owner_.Check();
    return target_->Size();
  }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    owner_.Check();
    return target_->ReadAt(offset, out, n);
  }
  // The write is noted before AfterWrite, because AfterWrite may cut the power: the write that
  // triggers the cut must be among those that can be lost.
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    owner_.BeforeWrite();
    target_->WriteAt(offset, bytes);
    owner_.NoteWriteAt(key_, offset, bytes);
    owner_.AfterWrite();
  }
  void CutTo(std::uint64_t size) override {
    owner_.Check();
    if (size >= target_->Size()) return;  // the host writes nothing either
    owner_.BeforeWrite();
    target_->CutTo(size);
    owner_.NoteCut(key_, size);
    owner_.AfterWrite();
  }
  // Writing back started is nothing flushed.
  void StartSync() override {
    owner_.Check();
    target_->StartSync();
  }
  // The target syncs first; if that throws, the writes stay pending in the model.
  void Sync() override {
    owner_.Check();
    target_->Sync();
    owner_.NoteFileFlushed(key_);
  }
  void Close() override {
    if (owner_.cut()) return;  // the machine is off: nothing more reaches the disk
    target_->Close();
    owner_.NoteFileFlushed(key_);
  }

 private:
  std::unique_ptr<RandomFile> target_;
  FaultInjectingFileSystem& owner_;
  std::string key_;
};

// Staging counts as no write and leaves the tracked contents alone; only Land does both. The bytes
// are copied because the caller's view need not live until then.
class CuttableStage : public StagedFile {
 public:
  CuttableStage(std::unique_ptr<StagedFile> target, FaultInjectingFileSystem& owner, std::string name,
                std::string_view bytes)
      : target_(std::move(target)), owner_(owner), name_(std::move(name)), bytes_(bytes) {}
  void Flush() override {
    owner_.Check();
    target_->Flush();
    owner_.NoteStagedFlushed();
  }
  void Land() override {
    owner_.BeforeWrite();
    target_->Land();
    // Makes the new contents durable before the cut can strike, so a cut on this write finds the
    // file replaced as a whole in each state.
    owner_.NoteLanded(name_, bytes_);
    owner_.AfterWrite();
  }

 private:
  std::unique_ptr<StagedFile> target_;
  FaultInjectingFileSystem& owner_;
  std::string name_;
  std::string bytes_;
};

// The directory a key's file is in: its drive ("" for the current one).
std::string DirectoryOf(const std::string& key) {
  return key.size() >= 2 && key[1] == ':' ? key.substr(0, 1) : "";
}

void Overwrite(std::string& file, std::uint64_t offset, std::string_view bytes) {
  // Fills a gap with zeros: two bytes written at offset 5 of a 3-byte file give 7 bytes, with
  // zeros at 3 and 4.
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  file.replace(offset, bytes.size(), bytes);
}

}  // namespace

// One file must have one record however it is spelled: "c:rfile.dat" and "RFILE.DAT" both give
// "RFILE.DAT", while "b:x.dat" gives "B:X.DAT".
std::string FaultInjectingFileSystem::Key(const std::string& dosName) {
  std::string key = dosName;
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (key.size() >= 2 && key[0] == 'C' && key[1] == ':') key.erase(0, 2);  // C: is the current directory
  return key;
}

void FaultInjectingFileSystem::BeforeWrite() {
  Check();
  ++writes_;
}

void FaultInjectingFileSystem::AfterWrite() {
  // The cut comes after the counted write has reached the target: with cutAfter_ 3 the third write
  // is carried out and then cut. 0 means no cut.
  if (cutAfter_ > 0 && writes_ >= cutAfter_) CutPower();
}

bool FaultInjectingFileSystem::Exists(const std::string& name) {
  Check();
  return target().Exists(name);
}

std::string FaultInjectingFileSystem::ReadWhole(const std::string& name) {
  Check();
  return target().ReadWhole(name);
}

std::uint64_t FaultInjectingFileSystem::FreeBytes(const std::string& name) {
  Check();
  return target().FreeBytes(name);
}

FaultInjectingFileSystem::TrackedFile& FaultInjectingFileSystem::Track(const std::string& dosName) {
  std::string key = Key(dosName);
  auto it = files_.find(key);
  if (it != files_.end()) return it->second;
  // What is there before the first write through this wrapper counts as
  // durable.
  TrackedFile file;
  // For a missing file durable stays without a value, which is not the same as an existing file of
  // length 0.
  if (target().Exists(dosName)) file.durable = target().ReadWhole(dosName);
  return files_.emplace(key, std::move(file)).first->second;
}

// Older pending writes are dropped, since none of them can show through the new contents. No value
// in bytes means the file is gone.
void FaultInjectingFileSystem::NoteReplaced(const std::string& dosName, std::optional<std::string> bytes) {
  TrackedFile& file = Track(dosName);
  file.durable = std::move(bytes);
  file.pending.clear();
}

// Flushing a directory secures the names of all tracked files in it, not their contents. A scratch
// file written earlier on the same drive then surely exists after a cut, but may be empty.
void FaultInjectingFileSystem::NoteDirectoryFlushed(const std::string& key) {
  ++flushes_;
  std::string dir = DirectoryOf(key);
  for (auto& [name, file] : files_) {
    if (DirectoryOf(name) != dir) continue;
    for (PendingWrite& w : file.pending) w.entryFlushed = true;
  }
}

void FaultInjectingFileSystem::NoteWriteAt(const std::string& key, std::uint64_t offset, std::string_view bytes) {
  PendingWrite w;
  w.offset = offset;
  w.bytes = std::string(bytes);
  // The sequence runs across all files, so that Units can put the writes of different files in the
  // order they were issued.
  w.sequence = ++sequence_;
  files_[key].pending.push_back(std::move(w));
}

void FaultInjectingFileSystem::NoteCut(const std::string& key, std::uint64_t size) {
  PendingWrite w;
  // For a length change offset holds the new length and bytes stays empty.
  w.setsLength = true;
  w.offset = size;
  w.sequence = ++sequence_;
  files_[key].pending.push_back(std::move(w));
}

// Replays the pending writes in issue order on the durable contents: "ABCD" with "X" written at 1
// and then cut to 2 becomes "AX". The file's name counts as durable from here on too.
void FaultInjectingFileSystem::NoteFileFlushed(const std::string& key) {
  TrackedFile& file = files_[key];
  if (file.pending.empty()) return;  // the host has nothing to flush either
  ++flushes_;
  std::string bytes = file.durable.value_or("");
  bool gone = false;
  for (const PendingWrite& w : file.pending) {
    // The last pending write decides: after a removal the file is gone, unless a later write
    // brings it back.
    gone = w.replacesFile && w.removes;
    if (gone) continue;
    if (w.replacesFile) bytes = w.bytes;
    else if (w.setsLength) bytes.resize(w.offset, '\0');
    else Overwrite(bytes, w.offset, w.bytes);
  }
  file.durable = gone ? std::nullopt : std::optional<std::string>(std::move(bytes));
  file.pending.clear();
}

void FaultInjectingFileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  BeforeWrite();
  Track(name);
  target().ReplaceWhole(name, bytes);
  // Replacing counts as atomic and durable by the time AfterWrite runs, so no state of a cut here
  // shows the old or a partial file.
  NoteReplaced(name, std::string(bytes));
  ++flushes_;  // the new file's data, then its directory
  NoteDirectoryFlushed(Key(name));
  AfterWrite();
}

std::unique_ptr<StagedFile> FaultInjectingFileSystem::StageWhole(const std::string& name, std::string_view bytes) {
  Check();
  Track(name);
  return std::make_unique<CuttableStage>(target().StageWhole(name, bytes), *this, name, bytes);
}

void FaultInjectingFileSystem::NoteLanded(const std::string& dosName, std::string_view bytes) {
  NoteReplaced(dosName, std::string(bytes));
  // Counts the directory's flush only; the stage reports the flush of its data separately.
  NoteDirectoryFlushed(Key(dosName));
}

void FaultInjectingFileSystem::WriteScratch(const std::string& name, std::string_view bytes) {
  BeforeWrite();
  TrackedFile& file = Track(name);
  target().WriteScratch(name, bytes);
  PendingWrite w;
  // Contents and name are both still unflushed, so a cut may leave the file as it was before, an
  // empty file or the new contents.
  w.replacesFile = true;
  w.bytes = std::string(bytes);
  w.sequence = ++sequence_;
  file.pending.push_back(std::move(w));
  AfterWrite();
}

void FaultInjectingFileSystem::Flush(const std::string& name) {
  Check();
  target().Flush(name);
  NoteFileFlushed(Key(name));
}

void FaultInjectingFileSystem::OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) {
  BeforeWrite();
  TrackedFile& file = Track(name);
  // Must be asked before the target writes, since the write itself makes the file.
  bool created = !target().Exists(name);
  target().OverwriteInPlace(name, bytes, flush);
  if (created) {
    file.durable = std::string();
    NoteDirectoryFlushed(Key(name));
  }
  NoteWriteAt(Key(name), 0, bytes);
  // The new length is a pending write of its own and can be lost apart from the bytes. Writing 4
  // bytes over a 10-byte file may leave the 4 new bytes followed by 6 old ones, or only the first
  // 4 old ones.
  PendingWrite length;
  length.setsLength = true;
  length.offset = bytes.size();
  length.sequence = ++sequence_;
  files_[Key(name)].pending.push_back(std::move(length));
  // A cut here finds the bytes issued and not yet flushed.
  AfterWrite();
  if (flush) NoteFileFlushed(Key(name));
}

// Notes no new length and does no flush, so the bytes stay pending until the file is flushed,
// synced or closed.
void FaultInjectingFileSystem::OverwriteStart(const std::string& name, std::string_view bytes) {
  BeforeWrite();
  Track(name);
  target().OverwriteStart(name, bytes);
  NoteWriteAt(Key(name), 0, bytes);
  // A cut here finds the bytes issued and not yet flushed.
  AfterWrite();
}

void FaultInjectingFileSystem::OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) {
  BeforeWrite();
  TrackedFile& file = Track(name);
  bool created = !target().Exists(name);
  target().OverwriteKeepingLength(name, bytes, flush);
  if (created) {
    file.durable = std::string();
    NoteDirectoryFlushed(Key(name));
  }
  // Unlike OverwriteInPlace this notes no length, so a longer file keeps its tail in each state.
  NoteWriteAt(Key(name), 0, bytes);
  // A cut here finds the bytes issued and not yet flushed.
  AfterWrite();
  if (flush) NoteFileFlushed(Key(name));
}

bool FaultInjectingFileSystem::MakeFileWithRoom(const std::string& name, std::uint64_t room) {
  Check();
  if (target().Exists(name)) return false;
  BeforeWrite();
  TrackedFile& file = Track(name);
  target().MakeFileWithRoom(name, room);
  // A new name with its contents, neither flushed yet.
  PendingWrite made;
  made.replacesFile = true;
  // Read back from the target, because the target decides what a file made with room contains.
  made.bytes = target().ReadWhole(name);
  made.sequence = ++sequence_;
  file.pending.push_back(std::move(made));
  AfterWrite();
  // Comes after the cut point: a cut on this write may still lose the name or the contents, while
  // a later one finds the file complete.
  NoteFileFlushed(Key(name));
  NoteDirectoryFlushed(Key(name));
  return true;
}

std::unique_ptr<RandomFile> FaultInjectingFileSystem::OpenRandom(const std::string& name) {
  Check();
  TrackedFile& file = Track(name);
  // Worked out before the target opens the file, which may make it. Pending writes mean that the
  // file has a history already, so its durable state must not be reset to empty.
  bool created = !file.durable && file.pending.empty() && !target().Exists(name);
  auto opened = target().OpenRandom(name);
  if (created) {
    // A new file's directory entry is flushed when it is made.
    file.durable = std::string();
    NoteDirectoryFlushed(Key(name));
  }
  return std::make_unique<CuttableFile>(std::move(opened), *this, Key(name));
}

void FaultInjectingFileSystem::Remove(const std::string& name) {
  BeforeWrite();
  Track(name);
  target().Remove(name);
  NoteReplaced(name, std::nullopt);
  NoteDirectoryFlushed(Key(name));
  AfterWrite();
}

// Unlike Remove, the removal stays pending, so a cut may bring the file back until the file or its
// directory is flushed.
void FaultInjectingFileSystem::Discard(const std::string& name) {
  BeforeWrite();
  TrackedFile& file = Track(name);
  target().Discard(name);
  PendingWrite w;
  w.replacesFile = true;
  w.removes = true;
  w.sequence = ++sequence_;
  file.pending.push_back(std::move(w));
  AfterWrite();
}

void FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  BeforeWrite();
  Track(from);
  Track(to);
  target().Rename(from, to);
  // The whole record moves to the new name, unflushed writes included. A scratch file renamed over
  // another without a flush can therefore be empty after a cut, with the other's old contents
  // gone. Taking the record out first also keeps it when both names have the same key.
  TrackedFile moved = std::move(files_[Key(from)]);
  files_[Key(from)] = TrackedFile{};
  files_[Key(to)] = std::move(moved);
  NoteDirectoryFlushed(Key(to));
  if (DirectoryOf(Key(from)) != DirectoryOf(Key(to))) NoteDirectoryFlushed(Key(from));
  AfterWrite();
}

// ------------------------------------------------------------------ the cut

std::vector<FaultInjectingFileSystem::LossUnit> FaultInjectingFileSystem::Units() const {
  std::vector<LossUnit> units;
  for (const auto& [key, file] : files_) {
    for (std::size_t i = 0; i < file.pending.size(); ++i) {
      const PendingWrite& w = file.pending[i];
      if (w.replacesFile) {
        // The new contents as one unit, and the directory entry naming them.
        if (!w.removes) units.push_back({key, i, false, 0, w.bytes.size(), w.sequence});
        // An entry already flushed can no longer be lost, so it gives no unit.
        if (!w.entryFlushed) units.push_back({key, i, true, 0, 0, w.sequence});
        continue;
      }
      if (w.setsLength) {
        units.push_back({key, i, false, 0, 0, w.sequence});
        continue;
      }
      std::uint64_t end = w.offset + w.bytes.size();
      // Splits the write at sector borders, as each sector can be lost alone: 100 bytes at offset
      // 500 give the units 500 to 512 and 512 to 600. An empty write gives none.
      for (std::uint64_t at = w.offset; at < end;) {
        std::uint64_t sectorEnd = std::min(end, (at / kSector + 1) * kSector);
        units.push_back({key, i, false, at, sectorEnd, w.sequence});
        at = sectorEnd;
      }
    }
  }
  // The loop above goes file by file, while the prefix patterns need issue order across files. The
  // stable sort keeps the units of one write in their order.
  std::stable_sort(units.begin(), units.end(),
                   [](const LossUnit& a, const LossUnit& b) { return a.sequence < b.sequence; });
  return units;
}

// Starts each file from its durable contents and applies the kept units in issue order. kept must
// be as long as units, since kept[u] speaks for units[u].
FaultInjectingFileSystem::DiskState FaultInjectingFileSystem::StateKeeping(const std::vector<LossUnit>& units,
                                                                           const std::vector<bool>& kept) const {
  DiskState state;
  for (const auto& [key, file] : files_) {
    std::optional<std::string> bytes = file.durable;
    for (std::size_t i = 0; i < file.pending.size(); ++i) {
      const PendingWrite& w = file.pending[i];
      if (w.replacesFile) {
        // A flushed entry has no unit of its own, so it starts out as kept.
        bool entryKept = w.entryFlushed, contentsKept = false;
        for (std::size_t u = 0; u < units.size(); ++u) {
          if (units[u].key != key || units[u].write != i) continue;
          if (units[u].entry) entryKept = kept[u];
          else contentsKept = kept[u];
        }
        // Without its directory entry the replacement never happened; with
        // it but without its contents the file is there, empty.
        if (entryKept && w.removes) bytes.reset();
        else if (entryKept) bytes = contentsKept ? w.bytes : std::string();
        continue;
      }
      for (std::size_t u = 0; u < units.size(); ++u) {
        const LossUnit& unit = units[u];
        if (unit.key != key || unit.write != i || !kept[u]) continue;
        // A kept write to a file that is not there makes it; sectors lost before it then read as
        // zeros.
        if (!bytes) bytes = std::string();
        if (w.setsLength) {
          bytes->resize(w.offset, '\0');
          continue;
        }
        // from and to are offsets in the file, so w.offset is taken off to index the bytes: for a
        // write at 500, the unit 512 to 600 takes its bytes 12 to 99.
        Overwrite(*bytes, unit.from, std::string_view(w.bytes).substr(unit.from - w.offset, unit.to - unit.from));
      }
    }
    state[key] = std::move(bytes);
  }
  return state;
}

std::vector<std::vector<bool>> FaultInjectingFileSystem::Patterns(std::size_t n) const {
  std::vector<std::vector<bool>> patterns;
  patterns.emplace_back(n, true);  // state 0: everything issued is there
  if (n == 0) return patterns;
  if (n <= kAllCombinationsUpTo) {
    // Stops short of the mask with all bits set, which is state 0 already: 3 units give the masks
    // 0 to 6.
    for (std::uint32_t mask = 0; mask + 1 < (1u << n); ++mask) {
      std::vector<bool> kept(n);
      for (std::size_t u = 0; u < n; ++u) kept[u] = (mask >> u) & 1;
      patterns.push_back(std::move(kept));
    }
    return patterns;
  }
  patterns.emplace_back(n, false);
  for (std::size_t k = 1; k < n; ++k) {  // written back in issue order, up to k
    std::vector<bool> kept(n, false);
    std::fill(kept.begin(), kept.begin() + static_cast<long>(k), true);
    patterns.push_back(std::move(kept));
  }
  // Each unit is once the only one lost and once the only one kept, which shows up a dependence on
  // a single sector, length or name.
  for (std::size_t u = 0; u < n; ++u) {
    std::vector<bool> oneLost(n, true), oneKept(n, false);
    oneLost[u] = false;
    oneKept[u] = true;
    patterns.push_back(std::move(oneLost));
    patterns.push_back(std::move(oneKept));
  }
  // The seed depends only on the write count and the number of units, so a repeated run gets the
  // same patterns and chosenState_ picks the same state again.
  std::mt19937 random(static_cast<std::uint32_t>(writes_ * 7919 + static_cast<long>(n)));
  for (int r = 0; r < kRandomPatterns; ++r) {
    std::vector<bool> kept(n);
    for (std::size_t u = 0; u < n; ++u) kept[u] = random() & 1;
    patterns.push_back(std::move(kept));
  }
  return patterns;
}

void FaultInjectingFileSystem::CutPower() {
  // Set before anything else, so that files closed after the exception pass nothing more to the
  // target.
  cut_ = true;
  std::vector<LossUnit> units = Units();
  std::set<std::size_t> seen;
  std::optional<DiskState> chosen;
  int distinct = 0;
  for (const std::vector<bool>& kept : Patterns(units.size())) {
    DiskState state = StateKeeping(units, kept);
    std::size_t hash = 0;
    for (const auto& [key, bytes] : state) {
      hash = hash * 1000003u ^ std::hash<std::string>{}(key);
      hash = hash * 1000003u ^ (bytes ? std::hash<std::string>{}(*bytes) : 0x9e3779b9u);
    }
    // Different patterns can give the same disk, for instance when a sector was rewritten with the
    // bytes it already had; such a state is counted once.
    if (!seen.insert(hash).second) continue;
    // States are numbered from 0 in the order of the patterns. A chosenState_ beyond the last
    // leaves chosen empty and the target as it is.
    if (distinct == chosenState_) chosen = std::move(state);
    ++distinct;
  }
  // Lets a test repeat the run with each chosenState_ from 0 to one less than this number.
  crashStates_ = distinct;
  // State 0 is what the wrapped file system holds already.
  if (chosen && chosenState_ != 0) {
    for (const auto& [key, bytes] : *chosen) {
      // Goes to the target directly, since this object's own operations would be counted as
      // writes. Only files that differ from the chosen state are touched.
      bool there = target().Exists(key);
      if (!bytes) {
        if (there) target().Remove(key);
      } else if (!there || target().ReadWhole(key) != *bytes) {
        target().ReplaceWhole(key, *bytes);
      }
    }
  }
  throw PowerCut{};
}

}  // namespace korv
