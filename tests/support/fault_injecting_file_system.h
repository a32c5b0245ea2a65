// A FileSystem wrapper that cuts the power after the program's N-th write,
// the way crash-consistency checkers of file systems do: that write is
// issued, no later one is, and PowerCut is thrown so the program unwinds
// without running another step. What reaches the disk is what a real power
// cut may leave: everything made durable (a file flushed by Sync or Close, a
// whole-file replacement, a removal or rename with its directory flushed)
// is there; of the writes after the last flush of their file, any
// combination may be lost, down to single 512-byte sectors (a torn write);
// a scratch replacement whose directory entry was not flushed may not have
// happened at all, or have left the new name with no contents.
//
// A cut leaves a set of possible disk states. State 0 keeps every write
// (the program stopped dead); the others lose some of the writes not
// flushed, each a different set of file contents. A test runs the same
// writer once per state: CutAfter(n) and LoseUnflushed(k) before the run,
// crashStates() after it tells how many there are. With fewer than nine
// units that may be lost every combination is a state; with more, the
// combinations a write-back in any order can leave are sampled: all lost,
// every prefix in issue order, each one alone lost, each one alone kept,
// and a fixed set of random ones.
//
// With no limit set it only counts, so a test can learn how many writes an
// operation makes (and how many flushes) and then cut it at each write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/control_flow.h"
#include "platform/host/file_system_wrapper.h"

namespace korv {

// Not a DosError: no error trap handles it.
struct PowerCut : ControlFlow {};

class FaultInjectingFileSystem : public FileSystemWrapper {
 public:
  explicit FaultInjectingFileSystem(FileSystem& target) : FileSystemWrapper(target) {}

  // Cut after write number `n` (from 1); 0 means never.
  void CutAfter(long n) { cutAfter_ = n; }
  // Which of the possible states the disk is left in at the cut (0: every
  // write issued reached the disk).
  void LoseUnflushed(int state) { chosenState_ = state; }
  // After a cut: how many different states the disk may be in (at least 1).
  int crashStates() const { return crashStates_; }
  long writes() const { return writes_; }
  // Flushes of file data or of a directory, as the host file system makes
  // them (a whole-file replacement is two: the file and its directory).
  long flushes() const { return flushes_; }
  bool cut() const { return cut_; }

  bool Exists(const std::string& name) override;
  std::string ReadWhole(const std::string& name) override;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override;
  // Staging writes nothing the disk states see (a temporary file); its
  // flush is one flush, and its landing one write, durable as ReplaceWhole.
  std::unique_ptr<StagedFile> StageWhole(const std::string& name, std::string_view bytes) override;
  void WriteScratch(const std::string& name, std::string_view bytes) override;
  // Counted as one write, which the cut may find issued but not flushed.
  void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override;
  // Counted as one write, which the cut may find issued but not flushed.
  void OverwriteStart(const std::string& name, std::string_view bytes) override;
  // Counted as one write, which the cut may find issued but not flushed;
  // the bytes after them stay.
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override;
  // Counted as one write: a cut at it may find the file not made, made
  // empty, or holding its room (the host flushes the room and the entry in
  // the background); they are durable before the next write, which the
  // host makes wait for them.
  bool MakeFileWithRoom(const std::string& name, std::uint64_t room) override;
  void Flush(const std::string& name) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Discard(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::uint64_t FreeBytes(const std::string& name) override;

  // Counts one write; throws PowerCut once the limit is passed. Called
  // before every write, the write itself happening only when it returns.
  void BeforeWrite();
  void AfterWrite();

  // The record of one open random-access file (used by its wrapper).
  void NoteWriteAt(const std::string& key, std::uint64_t offset, std::string_view bytes);
  void NoteCut(const std::string& key, std::uint64_t size);
  void NoteFileFlushed(const std::string& key);
  // A staged file flushed, and landed as `bytes` (used by its wrapper).
  void NoteStagedFlushed() { ++flushes_; }
  void NoteLanded(const std::string& dosName, std::string_view bytes);
  void Check() const {
    if (cut_) throw PowerCut{};
  }
  // The key under which a DOS name's file is tracked.
  static std::string Key(const std::string& dosName);

 private:
  // A write not yet flushed: bytes at an offset, the file's new length, or
  // (a scratch file) the whole file replaced through a new directory entry.
  struct PendingWrite {
    bool replacesFile = false;
    std::uint64_t offset = 0;
    std::string bytes;
    bool setsLength = false;  // the file cut or grown to `offset` bytes
    bool removes = false;     // replacesFile: the name removed, not replaced
    bool entryFlushed = false;  // replacesFile: its directory was flushed since
    long sequence = 0;          // issue order over all files
  };
  // A file as the disk holds it after its last flush, and what was written
  // to it since.
  struct TrackedFile {
    std::optional<std::string> durable;  // nullopt: no such file
    std::vector<PendingWrite> pending;
  };
  // One piece that may be lost on its own: a sector of a pending write, or
  // the directory entry of a scratch replacement.
  struct LossUnit {
    std::string key;
    std::size_t write = 0;
    bool entry = false;
    std::uint64_t from = 0, to = 0;  // the sector's bytes within the file
    long sequence = 0;
  };
  using DiskState = std::map<std::string, std::optional<std::string>>;

  TrackedFile& Track(const std::string& dosName);
  void NoteReplaced(const std::string& dosName, std::optional<std::string> bytes);
  void NoteDirectoryFlushed(const std::string& key);
  std::vector<LossUnit> Units() const;
  DiskState StateKeeping(const std::vector<LossUnit>& units, const std::vector<bool>& kept) const;
  std::vector<std::vector<bool>> Patterns(std::size_t units) const;
  // At the cut: counts the distinct states and leaves the chosen one on
  // the wrapped file system.
  void CutPower();

  std::map<std::string, TrackedFile> files_;
  long cutAfter_ = 0;
  long writes_ = 0;
  long flushes_ = 0;
  long sequence_ = 0;
  int chosenState_ = 0;
  int crashStates_ = 1;
  bool cut_ = false;
};

}  // namespace korv
