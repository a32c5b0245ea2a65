// Test support for the index review and comment mode: catalogues written as
// the exact bytes of FIUSE.DAT, DSKPRT.DAT and RFILE.DAT, a virtual machine
// that keeps the screen as it stood at every key wait, and a runner for the
// review's screens up to the hand-over to the main menu.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.h"
#include "catalog/error_trap.h"
#include "tests/support/virtual_machine.h"

namespace korv::review_test {

inline const std::string kShades17(17, static_cast<char>(kShade));

// Cut or blank-padded to `width`.
inline std::string Pad(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

inline std::string Number3(int disk) {
  std::string text = std::to_string(disk);
  return text.size() >= 3 ? text.substr(text.size() - 3) : std::string(3 - text.size(), ' ') + text;
}

// A disk header record: number, volume (20), free bytes (6), three blanks.
inline std::string HeaderRecord(int disk, std::string_view volume, std::string_view freeBytes,
                                std::string_view tail = "   ") {
  return Number3(disk) + Pad(volume, 20) + Pad(freeBytes, 6) + Pad(tail, 3);
}

// The two comment records of a comment, stored as given (cut or padded
// with blanks to 64).
inline std::vector<std::string> CommentRecords(std::string_view comment) {
  const std::string text = Pad(comment, 64);
  return {text.substr(0, 32), text.substr(32)};
}

inline std::string FileName(int k) {
  std::string digits = std::to_string(k);
  return "FILE" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// A file record: number, name (8), "." and extension (3), description (17).
inline std::string FileRecord(int disk, std::string_view name, std::string_view extension,
                              std::string_view description = kShades17) {
  return Number3(disk) + Pad(name, 8) + "." + Pad(extension, 3) + Pad(description, 17);
}

// The k-th standard file of a disk, FILEnnn.DAT, never described.
inline std::string StandardFile(int disk, int k) { return FileRecord(disk, FileName(k), "DAT"); }
// What the review shows for it: name and extension, 12 characters.
inline std::string StandardName(int k) { return Pad(FileName(k), 8) + ".DAT"; }

// A whole block as the add flow writes it.
inline std::vector<std::string> StandardBlock(int disk, int files, std::string_view volume = "",
                                              std::string_view comment = "") {
  std::vector<std::string> block{HeaderRecord(disk, volume.empty() ? "VOL" + std::to_string(disk) : volume, "123456")};
  const std::string shadedComment(64, static_cast<char>(kShade));
  for (const std::string& r : CommentRecords(comment.empty() ? std::string_view(shadedComment) : comment))
    block.push_back(r);
  for (int k = 1; k <= files; ++k) block.push_back(StandardFile(disk, k));
  return block;
}

// The three data files of a catalogue, byte for byte.
class CatalogueBytes {
 public:
  // Appends the block behind the used records and points the disk at it.
  int AddDisk(int disk, const std::vector<std::string>& block) {
    const int first = static_cast<int>(records_.size()) + 1;
    for (const std::string& r : block) records_.push_back(Pad(r, 32));
    pointers_[disk] = {first, static_cast<int>(records_.size())};
    if (disk > lastDiskNumber) lastDiskNumber = disk;
    return first;
  }
  // Records that belong to no disk (blank ones, or stray bytes).
  void AddLoose(const std::string& record, int count = 1) {
    for (int i = 0; i < count; ++i) records_.push_back(Pad(record, 32));
  }
  void SetPointers(int disk, int first, int last) { pointers_[disk] = {first, last}; }
  int First(int disk) const { return pointers_.at(disk).first; }

  int lastDiskNumber = 0;
  std::string monitorCode = "CLR";
  int spareRecords = 20;  // blank records behind the used part

  std::string Settings() const {
    return "05JAN89\r\nA\r\n" + std::to_string(lastDiskNumber) + "\r\nMX-80\r\n" + monitorCode + "\r\n " +
           std::to_string(records_.size()) + " \r\n" + std::to_string(records_.size() + spareRecords) +
           "\r\n5.25\r\n";
  }
  std::string Pointers() const {
    std::string text;
    for (int disk = 1; disk <= std::max(lastDiskNumber, 1); ++disk) {
      auto it = pointers_.find(disk);
      const auto [first, last] = it == pointers_.end() ? std::pair{0, 0} : it->second;
      text += std::to_string(first) + "\r\n" + std::to_string(last) + "\r\n";
    }
    return text;
  }
  std::string RecordFile() const {
    std::string bytes;
    for (const std::string& r : records_) bytes += r;
    bytes += std::string(static_cast<std::size_t>(spareRecords) * 32, ' ');
    return bytes;
  }

  void WriteTo(const VirtualMachine& vm) const {
    vm.WriteFile("FIUSE.DAT", Settings());
    vm.WriteFile("DSKPRT.DAT", Pointers());
    vm.WriteFile("RFILE.DAT", RecordFile());
  }

 private:
  std::vector<std::string> records_;
  std::map<int, std::pair<int, int>> pointers_;
};

// The record file bytes with record n (from 1) replaced.
inline std::string WithRecord(std::string bytes, int n, std::string_view text32) {
  bytes.replace(static_cast<std::size_t>(n - 1) * 32, 32, Pad(text32, 32));
  return bytes;
}

// Record n of record file bytes.
inline std::string RecordOf(const std::string& bytes, int n) {
  return bytes.substr(static_cast<std::size_t>(n - 1) * 32, 32);
}

// A virtual machine that keeps the screen as it stood each time the program
// asked for a key: wait k shows what the user saw when typing key k.
class WatchedMachine : public VirtualMachine {
 public:
  std::string PollKey(int maxWaitMs) override {
    waits.push_back(Video());
    return VirtualMachine::PollKey(maxWaitMs);
  }
  std::vector<VideoBuffer> waits;

  // Row `row` of the screen at wait k (k < 0 counts from the last wait),
  // trailing blanks removed.
  std::string RowAt(int k, int row) const {
    std::string text = Wait(k).RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  const VideoBuffer& Wait(int k) const {
    return waits.at(static_cast<std::size_t>(k < 0 ? static_cast<int>(waits.size()) + k : k));
  }
};

// The catalogue of one test: the data files loaded as at start-up, and the
// review's screens run on them.
class ReviewRun {
 public:
  // `setUp` runs on the machine before the catalogue opens its files (to
  // wrap the file system, say).
  explicit ReviewRun(const CatalogueBytes& files, const std::function<void(WatchedMachine&)>& setUp = {})
      : bytes(files) {
    files.WriteTo(vm);
    if (setUp) setUp(vm);
    Open();
  }

  // Runs screens from `start` until one hands over to the main menu (true;
  // also when the error trap abandons the feature), or the key script runs
  // out (false).
  bool Run(Screen start) {
    Screen s = start;
    try {
      while (s.run != nullptr && s.run != &MainMenu) s = s.run(*c);
    } catch (const ScriptExhausted&) {
      return false;
    } catch (const AbandonToMenu&) {
      return true;
    }
    return s.run == &MainMenu;
  }

  // The program starts again on the same files with the host's own file
  // system, finishing an interrupted update first, as start-up does.
  void Restart() {
    c.reset();
    vm.SetFileSystem(nullptr);
    Open();
  }
  bool Review() { return Run(Screen{ReviewIndex}); }

  std::string RecordFile() const { return vm.ReadFile("RFILE.DAT"); }

  CatalogueBytes bytes;
  WatchedMachine vm;
  std::unique_ptr<Catalogue> c;

 private:
  void Open() {
    c = std::make_unique<Catalogue>(vm);
    c->console.InstallTrap(c->trap.get());
    c->files.RecoverInterruptedUpdate();
    c->files.LoadSettings();
    c->files.LoadDiskPointers();
    c->files.OpenRecordFile();
    c->console.SetMonitorColours(c->files.settings.monitorCode);
  }
};

}  // namespace korv::review_test
