// Monkey test of KORVANE3 on the virtual machine: catalogues that are sound
// and catalogues that are damaged (random bytes in records, pointers past the
// end of the record file, overlapping and reversed ranges, lastDiskNumber
// above 1000 or negative, record files whose length is no multiple of 32,
// garbage in the settings or the pointer file), driven from start-up by
// random key scripts through every menu feature, with now and then a printer
// fault or a request to end (SIGHUP, SIGTERM). A fixed set of seeds keeps
// it deterministic. Each run ends when its script runs out or the program
// ends; anything else (a crash, a sanitizer report, another exception, a run
// that stops consuming keys) fails the test and names the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/host/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::DiskFile;
using test::DiskSpec;

enum class Damage {
  None,
  RecordBytes,        // random bytes written over used records
  PointersPastEnd,    // ranges beyond the used records or the file
  OverlappingRanges,  // one disk's range runs into another's
  ReversedRanges,     // firstRecord above lastRecord
  LastDiskAbove1000,
  LastDiskNegative,
  RecordFileLength,   // a length that is no multiple of 32
  GarbageSettings,
  GarbagePointers,
  Count,
};

const char* DamageName(Damage d) {
  static const char* names[] = {"none",           "record bytes",     "pointers past end", "overlapping ranges",
                                "reversed ranges", "last disk > 1000", "last disk < 0",     "record file length",
                                "garbage settings", "garbage pointers"};
  return names[static_cast<int>(d)];
}

using Rng = std::mt19937;

int Pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(Rng& rng, int percent) { return Pick(rng, 1, 100) <= percent; }

// Bytes a file name, description or garbage line may hold: mostly letters,
// with some of every kind.
char RandomByte(Rng& rng) {
  static const std::string common = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-_$";
  if (Chance(rng, 80)) return common[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(common.size()) - 1))];
  return static_cast<char>(Pick(rng, 0, 255));
}

std::string RandomText(Rng& rng, int maxLength) {
  std::string text(static_cast<std::size_t>(Pick(rng, 0, maxLength)), ' ');
  for (char& c : text) c = RandomByte(rng);
  return text;
}

// A sound catalogue of a few disks with files, comments and descriptions.
void MakeCatalogue(Rng& rng, test::CatalogueData& data) {
  data.settings.recordCapacity = std::vector<int>{200, 400, 1000, 4000}[static_cast<std::size_t>(Pick(rng, 0, 3))];
  data.settings.readDrive = std::string(1, "ABDE"[Pick(rng, 0, 3)]);
  data.settings.monitorCode = Chance(rng, 70) ? "CLR" : (Chance(rng, 50) ? "BW" : "XX");
  data.settings.printerCode = std::vector<std::string>{"MX-80", "DIABLO", "ANY"}[static_cast<std::size_t>(Pick(rng, 0, 2))];
  data.settings.driveSize = Chance(rng, 50) ? "5.25" : "3.5";
  std::set<int> numbers;
  int disks = Pick(rng, 0, 8);
  while (static_cast<int>(numbers.size()) < disks) numbers.insert(Chance(rng, 85) ? Pick(rng, 1, 20) : Pick(rng, 1, 999));
  for (int number : numbers) {
    DiskSpec disk;
    disk.number = number;
    disk.volume = RandomText(rng, 20);
    disk.freeBytes = std::to_string(Pick(rng, 0, 999999));
    disk.comment = RandomText(rng, 64);
    disk.headerOnly = Chance(rng, 10);
    int files = Pick(rng, 0, Chance(rng, 10) ? 117 : 12);
    for (int i = 0; i < files && !disk.headerOnly; ++i) {
      DiskFile f;
      f.name = RandomText(rng, 8);
      if (f.name.find_first_not_of(' ') == std::string::npos) f.name = "F" + std::to_string(i);
      f.extension = RandomText(rng, 3);
      if (Chance(rng, 40)) f.description = RandomText(rng, 17);
      disk.files.push_back(f);
    }
    if (data.settings.usedRecords + 120 > data.settings.recordCapacity) break;
    data.AddDisk(disk);
  }
}

int SomeDisk(Rng& rng, const test::CatalogueData& data) {
  std::vector<int> in;
  for (int d = 1; d <= kMaxDiskNumber; ++d) {
    if (data.pointers.InIndex(d)) in.push_back(d);
  }
  if (in.empty()) return Pick(rng, 1, 5);
  return in[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(in.size()) - 1))];
}

// The three files' bytes, with the damage done.
struct Files {
  std::string settings, pointers, records;
};

Files Damaged(Rng& rng, test::CatalogueData data, Damage damage) {
  switch (damage) {
    case Damage::PointersPastEnd:
      for (int i = Pick(rng, 1, 3); i > 0; --i) {
        int first = Chance(rng, 50) ? data.settings.usedRecords + Pick(rng, 0, 50) : Pick(rng, 1, 32767);
        int last = Chance(rng, 50) ? first + Pick(rng, 0, 200) : 32767;
        data.pointers.Set(SomeDisk(rng, data), first, std::min(last, 32767));
      }
      if (Chance(rng, 50)) data.settings.usedRecords = Pick(rng, data.settings.recordCapacity, 32767);
      break;
    case Damage::OverlappingRanges: {
      int a = SomeDisk(rng, data), b = Pick(rng, 1, std::max(data.settings.lastDiskNumber, 3));
      int first = std::max(1, data.pointers.firstRecord(a) + Pick(rng, -3, 3));
      data.pointers.Set(b, first, first + Pick(rng, 0, 150));
      data.settings.lastDiskNumber = std::max(data.settings.lastDiskNumber, b);
      break;
    }
    case Damage::ReversedRanges: {
      int d = SomeDisk(rng, data);
      int first = std::max(2, data.pointers.lastRecord(d));
      data.pointers.Set(d, first, Pick(rng, 1, first - 1));
      break;
    }
    case Damage::LastDiskAbove1000:
      data.settings.lastDiskNumber = Chance(rng, 50) ? Pick(rng, 1001, 1100) : 32767;
      break;
    case Damage::LastDiskNegative:
      data.settings.lastDiskNumber = Chance(rng, 50) ? -1 : Pick(rng, -32768, -2);
      break;
    default:
      break;
  }
  // lastDiskNumber outside 1..1000 is written by hand: the fixture writes
  // pairs only for disks the table holds.
  Files f{data.SettingsBytes(Chance(rng, 30)), data.PointerBytes(), data.RecordFileBytes()};
  switch (damage) {
    case Damage::RecordBytes: {
      std::size_t used = std::min<std::size_t>(f.records.size(), static_cast<std::size_t>(std::max(data.settings.usedRecords, 1)) * kRecordSize);
      for (int i = Pick(rng, 1, 200); i > 0 && used > 0; --i) {
        f.records[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(used) - 1))] =
            static_cast<char>(Pick(rng, 0, 255));
      }
      break;
    }
    case Damage::RecordFileLength:
      if (Chance(rng, 50) && f.records.size() > 64) f.records.resize(f.records.size() - static_cast<std::size_t>(Pick(rng, 1, 31)));
      else if (Chance(rng, 50)) f.records.resize(static_cast<std::size_t>(Pick(rng, 1, 31)), 'X');
      else f.records.append(static_cast<std::size_t>(Pick(rng, 1, 31)), '\0');
      if (Chance(rng, 30)) f.records.resize(std::min<std::size_t>(f.records.size(), static_cast<std::size_t>(data.settings.usedRecords) * 16 + 5));
      break;
    case Damage::GarbageSettings: {
      std::string lines;
      for (int i = Pick(rng, 0, 12); i > 0; --i) {
        switch (Pick(rng, 0, 4)) {
          case 0: lines += RandomText(rng, 20); break;
          case 1: lines += std::to_string(Pick(rng, -40000, 40000)); break;
          case 2: lines += "99999999999999999999"; break;
          case 3: lines += " -0 "; break;
          default: lines += std::string(1, "ABCDEZ"[Pick(rng, 0, 5)]); break;
        }
        lines += Chance(rng, 80) ? "\r\n" : "\n";
      }
      f.settings = Chance(rng, 50) ? lines : f.settings.substr(0, static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(f.settings.size())))) + lines;
      break;
    }
    case Damage::GarbagePointers:
      if (Chance(rng, 50)) {
        for (int i = Pick(rng, 1, 50); i > 0 && !f.pointers.empty(); --i) {
          f.pointers[static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(f.pointers.size()) - 1))] = RandomByte(rng);
        }
      } else {
        f.pointers.clear();
        for (int i = Pick(rng, 0, 40); i > 0; --i) f.pointers += std::to_string(Pick(rng, -40000, 40000)) + "\r\n";
      }
      break;
    default:
      break;
  }
  return f;
}

// One random reading: menu keys often, the keys of the screens' prompts and
// entries, and now and then any key at all.
void PressRandomKey(Rng& rng, VirtualMachine& vm) {
  int roll = Pick(rng, 1, 100);
  if (roll <= 18) return vm.Press(keys::F(Pick(rng, 1, 9)));
  if (roll <= 19) return vm.Press(Chance(rng, 50) ? keys::F(10) : keys::kAltF10);
  if (roll <= 36) return vm.Press(keys::kEnter);
  if (roll <= 52) return vm.Type(std::string(1, static_cast<char>('0' + Pick(rng, 0, 9))));
  if (roll <= 66) return vm.Type(std::string(1, "YNAMCSPQEVKFyn"[Pick(rng, 0, 13)]));
  if (roll <= 72) return vm.Press(keys::kEsc);
  if (roll <= 75) return vm.Press(keys::kBackspace);
  if (roll <= 85) {
    static const std::string* moves[] = {&keys::kUp,   &keys::kDown, &keys::kLeft, &keys::kRight, &keys::kHome,
                                         &keys::kEnd,  &keys::kPgUp, &keys::kPgDn, &keys::kIns,   &keys::kDel};
    return vm.Press(*moves[Pick(rng, 0, 9)]);
  }
  if (roll <= 90) return vm.Type(std::string(1, static_cast<char>(Pick(rng, 'A', 'Z'))));
  if (roll <= 93) return vm.Type(" ");
  if (roll <= 95) return Chance(rng, 5) ? vm.Signal(Chance(rng, 50) ? 1 : 15) : vm.NoKey();
  if (roll <= 98) return vm.Press(keys::Extended(Pick(rng, 1, 140)));
  vm.Type(std::string(1, static_cast<char>(Pick(rng, 0, 255))));
}

// Aborts the whole test binary, naming the run, when a run takes far longer
// than a run can (a loop that no longer reads keys).
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { Watch(limit); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Name(const std::string& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = run;
    started_ = std::chrono::steady_clock::now();
  }

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (!done_ && !run_.empty() && std::chrono::steady_clock::now() - started_ > limit) {
        std::fprintf(stderr, "monkey: %s hangs\n", run_.c_str());
        std::abort();
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::string run_;
  std::chrono::steady_clock::time_point started_;
  std::thread thread_;
};

// The floppies the drives point at: A a directory, B a FAT image, D nothing,
// E an image that is not FAT.
struct Floppies {
  Floppies() {
    test::WriteHostFile(dirDrive / "README.TXT", "read me");
    test::WriteHostFile(dirDrive / "GAME.EXE", std::string(3000, 'x'));
    test::WriteHostFile(dirDrive / "notes.txt", "lower case");
    test::WriteHostFile(scratch / "not-fat.img", std::string(20000, '\x5a'));
    test::FatImage image(scratch / "b.img", test::FatFormat::k360K, std::string("MONKEY"));
    image.AddNumbered(5, "DOC", "TXT");
    imagePath = image.path();
  }
  test::ScratchDirectory dirDrive;
  test::ScratchDirectory scratch;
  std::string imagePath;
};

TEST(Monkey, RandomKeysOnSoundAndDamagedCatalogues) {
  constexpr int kSeedsPerDamage = 8;
  constexpr int kKeysPerRun = 300;
  Floppies floppies;
  Watchdog watchdog(std::chrono::seconds(60));
  int runs = 0, ended = 0;
  long keysUsed = 0;
  for (int d = 0; d < static_cast<int>(Damage::Count); ++d) {
    Damage damage = static_cast<Damage>(d);
    for (int s = 0; s < kSeedsPerDamage; ++s) {
      unsigned seed = static_cast<unsigned>(1000 * d + s + 1);
      std::string run = std::string("seed ") + std::to_string(seed) + " (" + DamageName(damage) + ")";
      SCOPED_TRACE(run);
      watchdog.Name(run);
      Rng rng(seed);
      CatalogueFixture f;
      f.vm.drives().Set('A', floppies.dirDrive.path());
      f.vm.drives().Set('B', floppies.imagePath);
      f.vm.drives().Set('E', floppies.scratch / "not-fat.img");
      MakeCatalogue(rng, f.data);
      Files files = Damaged(rng, f.data, damage);
      f.vm.WriteFile("FIUSE.DAT", files.settings);
      f.vm.WriteFile("DSKPRT.DAT", files.pointers);
      f.vm.WriteFile("RFILE.DAT", files.records);
      f.skipDataFiles = true;
      // Now and then the printer fails a few times (fault, out of paper).
      if (Chance(rng, 30)) f.vm.FailPrinter(Chance(rng, 50) ? kPrinterFault : kOutOfPaper, Pick(rng, 1, 4));
      f.vm.Press(keys::kEnter);  // past the status screen
      for (int k = 0; k < kKeysPerRun; ++k) PressRandomKey(rng, f.vm);
      // Then the program once more on the files the first run left behind:
      // what it wrote it must read again.
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
          f.vm.Press(keys::kEnter);
          for (int k = 0; k < kKeysPerRun / 3; ++k) PressRandomKey(rng, f.vm);
        }
        const std::size_t given = f.vm.keysLeft();
        try {
          test::RunResult result = f.RunProgram();
          ended += result.ended;
        } catch (const std::exception& e) {
          ADD_FAILURE() << "pass " << pass + 1 << ": uncaught exception: " << e.what();
        } catch (...) {
          ADD_FAILURE() << "pass " << pass + 1 << ": uncaught exception of another kind";
        }
        keysUsed += static_cast<long>(given - f.vm.keysLeft());
        ++runs;
        while (f.vm.keysLeft() > 0) {  // what the ended program left unread
          try {
            f.vm.PollKey(0);
          } catch (const EndRequested&) {
          }
        }
      }
    }
  }
  std::printf("monkey: %d runs (%d ended by the program, the others by the script), %ld keys read\n", runs, ended,
              keysUsed);
}

}  // namespace
}  // namespace korv
