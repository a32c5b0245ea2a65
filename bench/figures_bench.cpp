// The in-process performance figures, each measured beside its floor in the
// same run: the features run on the virtual machine (fake clock, so waits
// cost nothing and only the work is timed) over a real data directory on
// the host, against the least work that could give the same result.
//
// Each figure is a pair of Google benchmarks, "<figure>/measured" and
// "<figure>/baseline", run for kRepetitions repetitions in random
// interleaved order; the medians and spreads of the repetitions are printed
// as FIGURE rows (bench/figure_rows.h). The flush counts come from a run on
// the power-cut file system, which counts flushes as the host makes them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figure_rows.h"
#include "catalog/catalogue.h"
#include "store/file_steps.h"
#include "index/prepare_catalogue.h"
#include "platform/drives/host_drives.h"
#include "platform/host/checksums.h"
#include "platform/host/process.h"
#include "prepare/preparer.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"
#include "tests/support/fault_injecting_file_system.h"

namespace korv::bench {
namespace {

using test::CatalogueData;
using test::CatalogueFixture;
using test::DiskSpec;

constexpr int kRepetitions = 7;
constexpr int kFullCapacity = 15000;
constexpr int kDisks = 130;
constexpr int kFilesPerDisk = 112;
// The disk whose files all have the extension EXE.
constexpr int kExeDisk = 7;

// 130 disks of 112 files: 14950 records of a 15000-record file.
void FullCatalogue(CatalogueData& data) {
  data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= kDisks; ++d) {
    DiskSpec disk{.number = d, .volume = "VOLUME " + std::to_string(d), .freeBytes = " 12345",
                  .comment = "Comment of disk " + std::to_string(d), .files = {}};
    for (int f = 1; f <= kFilesPerDisk; ++f) {
      std::string ext = d == kExeDisk ? "EXE" : f % 3 ? "TXT" : "COM";
      disk.files.push_back({"FILE" + std::to_string(f), ext, f % 5 ? std::string(17, '\xB0') : "described file   "});
    }
    data.AddDisk(disk);
  }
}

// Makes what a fixture wrote durable, so that a timed step does not pay
// for flushing the fixture's own files.
void FlushDirectory(const std::string& dir) {
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"}) {
    int fd = ::open((dir + "/" + name).c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(fd);
  ::close(fd);
}

std::string ReadOnce(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string bytes;
  char chunk[65536];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// Writes `bytes` over the file in place, its length then theirs, and flushes
// it: no blocks are freed and made again between the adds.
void PutBackInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), 0));
  benchmark::DoNotOptimize(::ftruncate(fd, static_cast<off_t>(bytes.size())));
  ::fsync(fd);
  ::close(fd);
}

// ------------------------------------------------------------------ search

enum class Hits { None, OneDisk, Every };

struct SearchKind {
  const char* name;
  int function;      // the sub-menu's function key
  const char* entry;  // typed into the entry
  bool printer;       // the printer question follows (answered with Enter)
  Hits hits;
};

// No hit (the whole scan, the headings and the end prompt), then searches
// that find every file of one disk and every record (result lines, paging
// and the printer timed too).
const SearchKind kSearchKinds[] = {
    {"volume/comment, no hit", 1, "NOWHERE", false, Hits::None},
    {"file name, no hit, screen", 2, "ZZZ*", false, Hits::None},
    {"file name, no hit, printer", 3, "ZZZ*", true, Hits::None},
    {"extension, no hit, screen", 4, "QQQ", false, Hits::None},
    {"extension, no hit, printer", 5, "QQQ", true, Hits::None},
    {"description keyword, no hit", 6, "NOWHERE", false, Hits::None},
    {"extension, every file of a disk, screen", 4, "EXE", false, Hits::OneDisk},
    {"file name, every record, printer", 3, "FILE*", true, Hits::Every},
    {"file name, every record, screen", 2, "FILE*", false, Hits::Every},
};

int HitCount(const SearchKind& kind) {
  switch (kind.hits) {
    case Hits::None: return 0;
    case Hits::OneDisk: return kFilesPerDisk;
    case Hits::Every: return kDisks * kFilesPerDisk;
  }
  return 0;
}

// The keys "PRESS ANY KEY TO CONTINUE LISTING" asks for: one a full page of
// 15 result lines on the screen.
int PageKeys(const SearchKind& kind) { return kind.printer ? 0 : HitCount(kind) / 15; }

// From the sub-menu: the kind's key, the entry typed, its Enter, the Enter
// that answers the printer question, then a key at each page. The key that
// starts the search (the last Enter) is marked.
void QueueSearch(VirtualMachine& vm, const SearchKind& kind, bool markStart = true) {
  vm.Press(keys::F(kind.function));
  vm.Type(kind.entry);
  vm.Type("\r");
  if (kind.printer) vm.Type("\r");
  if (markStart) vm.MarkLastReading();
  for (int k = 0, pages = PageKeys(kind); k < pages; ++k) vm.Type(" ");
}

// The measured side times what the user waits for: from the key that
// starts the search (the entry's Enter, or for the printer the Enter that
// answers "PRINTER READY?") to the end prompt's wait for a key, the keys of
// the result pages included. The sub-menu, the entry screen and the typing
// before it are screens of their own, each shown as its key is pressed, so
// they are not timed; nor is the bench's own leaving of the run when the
// script ends. The virtual machine notes the real (steady) time when the
// program reads the marked key and when it asks for one the script does not
// have (Google Benchmark's manual time).
void SearchMeasured(benchmark::State& state) {
  const SearchKind& kind = kSearchKinds[state.range(0)];
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.RunFrom({MainMenu});  // loaded, at the menu, script empty
  for (auto _ : state) {
    QueueSearch(f.vm, kind);
    f.Continue({SearchMenu});  // runs to the end prompt, where the script ends
    state.SetIterationTime(std::chrono::duration<double>(f.vm.scriptRanOut() - f.vm.markedReadingTaken()).count());
    f.vm.ForgetPrinted();
  }
  if (f.Row(23).find("FOUND FILES SHOWN") == std::string::npos) state.SkipWithError("the search did not end");
}

// The floor of a search that finds records: its result lines where the user
// gets them. On the screen each hit's line goes into its row of an 80 x 25
// buffer of cells (character and attribute), 15 to a page; a full page gets
// its prompt and is cleared. On the printer each line (and the headings of
// the pages) is appended to the printed stream, handed to the printer once.
class ResultFloor {
 public:
  ResultFloor(const std::string& records, std::vector<std::size_t> hits, std::string date)
      : records_(records), hits_(std::move(hits)), date_(std::move(date)) {}

  void ToScreen() {
    int row = 6;
    for (std::size_t at : hits_) {
      const char* r = records_.data() + at;
      Cell* out = &screen_[static_cast<std::size_t>(row - 1) * 80];
      Put(out, "   ", 3);
      Put(out + 3, r, 3);
      Put(out + 6, "  ", 2);
      Put(out + 8, r + 3, 12);
      Put(out + 20, "   ", 3);
      Put(out + 23, r + 15, 17);
      if (++row < 21) continue;
      Put(&screen_[22 * 80 + 9], kPagePrompt, std::strlen(kPagePrompt));
      std::fill(&screen_[5 * 80], &screen_[23 * 80], Cell{' ', kAttribute});
      row = 6;
    }
    benchmark::DoNotOptimize(screen_.data());
    benchmark::ClobberMemory();
  }

  void ToPrinter() {
    std::string& s = stream_;
    s.clear();
    s += "\x1b@\r\n\r\n\r\n\r\n    KORVANE SOFTWARE INDEX BY FILE NAME OR EXTENSION   ";
    s += date_;
    s += "\r\n";
    s.append(kRowWidth, '=');
    s += "\r\n       DISK #  NAME    .EXT   DESCRIPTION\r\n       ------  --------.---   -----------------\r\n";
    int lines = 7;
    for (std::size_t at : hits_) {
      const char* r = records_.data() + at;
      s.append(10, ' ');
      s.append(r, 3);
      s += "  ";
      s.append(r + 3, 12);
      s += "   ";
      if (std::memcmp(r + 15, kUnwrittenDescription.data(), 17) != 0) s.append(r + 15, 17);
      s += "\r\n";
      if (++lines < 62) continue;
      s += "\f\r\n\r\n\r\n\r\n       DISK #  NAME    .EXT    DESCRIPTION\r\n";
      s += "       ------  --------.---    -----------------\r\n";
      lines = 6;
    }
    s += "\f\r\n";
    printer_.clear();
    printer_.append(s);
    benchmark::DoNotOptimize(printer_.data());
  }

  // Row `row` of the cells as text, and what the printer got.
  std::string RowText(int row) const {
    std::string text;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(screen_[static_cast<std::size_t>(row - 1) * 80 + c].ch);
    return text;
  }
  const std::string& printed() const { return printer_; }

 private:
  static constexpr Attribute kAttribute = MakeAttribute(14, 1);  // the catalogue's colours
  static constexpr const char* kPagePrompt = "PRESS ANY KEY TO CONTINUE LISTING, `M' FOR MENU";
  // A cell is the character's byte then the attribute's: 16 or 8
  // characters paired with the attribute at a time (SSE2), the rest one by
  // one.
  static void Put(Cell* out, const char* text, std::size_t n) {
    static_assert(sizeof(Cell) == 2);
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i attribute = _mm_set1_epi8(static_cast<char>(kAttribute));
    for (; k + 16 <= n; k += 16) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(t, attribute));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(t, attribute));
    }
    if (k + 8 <= n) {
      const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(t, attribute));
      k += 8;
    }
#endif
    for (; k < n; ++k) out[k] = Cell{static_cast<std::uint8_t>(text[k]), kAttribute};
  }
  const std::string& records_;
  std::vector<std::size_t> hits_;  // the byte offsets of the hit records
  std::string date_;
  std::array<Cell, 25 * 80> screen_{};
  std::string stream_, printer_;
};

// The bytes a search must look at, as the catalogue holds them in memory:
// for a file name the names column (8 bytes a record), for an extension
// the extensions column (4 bytes a record), both made from the records
// before the timing as the program makes its own when the search menu is
// shown; for the volume and comment search the disks' first three records;
// for a description keyword the whole records (the 17 bytes of each
// description are spread over the records' cache lines, so reading them
// reads the records).
struct ScannedBytes {
  std::string names, extensions;  // the two columns, entry k of record k + 1
  std::vector<std::pair<const char*, std::size_t>> ranges;
  ScannedBytes(const std::string& records, const SearchKind& kind, const DiskPointerTable& pointers) {
    const std::size_t count = records.size() / 32;
    for (std::size_t r = 0; r < count; ++r) {
      names.append(records, r * 32 + 3, 8);
      extensions.append(records, r * 32 + 11, 4);
    }
    const std::size_t used = static_cast<std::size_t>(kDisks) * (kFilesPerDisk + 3);
    switch (kind.function) {
      case 1:
        for (int d = 1; d <= kDisks; ++d)
          ranges.emplace_back(records.data() + static_cast<std::size_t>(pointers.firstRecord(d) - 1) * 32, 3 * 32);
        break;
      case 2:
      case 3: ranges.emplace_back(names.data(), used * 8); break;
      case 4:
      case 5: ranges.emplace_back(extensions.data(), used * 4); break;
      default: ranges.emplace_back(records.data(), used * 32); break;
    }
  }
  void Scan() const {
    for (auto [from, length] : ranges) benchmark::DoNotOptimize(std::memchr(from, '\x01', length));
  }
};

const char* ScannedBytesAre(const SearchKind& kind) {
  switch (kind.function) {
    case 1: return "memchr of the disks' first three records";
    case 2:
    case 3: return "memchr of the names column (8 bytes a record)";
    case 4:
    case 5: return "memchr of the extensions column (4 bytes a record)";
    default: return "memchr of the whole records";
  }
}

// The floor: the records are in memory after start-up; a scan of the bytes
// the search must look at (ScannedBytes), and for a search that finds
// records each hit's line placed where the user gets it (ResultFloor).
// Before the timing the floor's result is checked against the program's:
// the same printed bytes, the same lines on the last page.
void SearchBaseline(benchmark::State& state) {
  const SearchKind& kind = kSearchKinds[state.range(0)];
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.RunFrom({MainMenu});
  QueueSearch(f.vm, kind);
  f.Continue({SearchMenu});
  const std::string records = ReadOnce(f.vm.dir() + "/RFILE.DAT");
  const ScannedBytes scanned(records, kind, f.data.pointers);
  std::vector<std::size_t> hits;
  for (int d = 1; d <= kDisks; ++d) {
    if (kind.hits == Hits::None || (kind.hits == Hits::OneDisk && d != kExeDisk)) continue;
    for (int n = f.data.pointers.firstRecord(d) + 3; n <= f.data.pointers.lastRecord(d); ++n)
      hits.push_back(static_cast<std::size_t>(n - 1) * 32);
  }
  ResultFloor floor(records, hits, DateTextOf(f.vm.SystemDate()));
  if (kind.hits != Hits::None) {
    kind.printer ? floor.ToPrinter() : floor.ToScreen();
    bool same = kind.printer ? floor.printed() == f.vm.printed() : true;
    for (int row = 6; row <= 20 && !kind.printer; ++row) same = same && floor.RowText(row) == f.vm.Row(row);
    if (!same) state.SkipWithError("the floor's result is not the program's");
  }
  for (auto _ : state) {
    scanned.Scan();
    if (kind.hits == Hits::None) continue;
    kind.printer ? floor.ToPrinter() : floor.ToScreen();
  }
}

// The first search after start-up: the columns are made when the search
// menu is first shown, so it is timed from the F4 key at the main menu of
// a program just started (its keys all queued: the menu's F4, the
// extension search, its entry and Enter) to the search's end prompt. The
// start-up itself is not timed.
const SearchKind kFirstSearch{"extension, no hit, screen", 4, "QQQ", false, Hits::None};

void FirstSearchMeasured(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  for (auto _ : state) {
    f.RunFrom({MainMenu});  // started, loaded, at the menu
    f.vm.Press(keys::F(4));
    f.vm.MarkLastReading();
    QueueSearch(f.vm, kFirstSearch, false);
    f.Continue({MainMenu});
    state.SetIterationTime(std::chrono::duration<double>(f.vm.scriptRanOut() - f.vm.markedReadingTaken()).count());
    if (f.Row(23).find("FOUND FILES SHOWN") == std::string::npos) state.SkipWithError("the search did not end");
    f.EndRun();
  }
}

// Its floor: the two columns made from the records in memory (8 and 4
// bytes copied out of each record), then the extensions column scanned.
void FirstSearchBaseline(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  const std::string records = ReadOnce(f.vm.dir() + "/RFILE.DAT");
  const std::size_t count = records.size() / 32;
  for (auto _ : state) {
    std::vector<std::uint64_t> names(count);
    std::vector<std::uint32_t> extensions(count);
    for (std::size_t r = 0; r < count; ++r) {
      std::memcpy(&names[r], records.data() + r * 32 + 3, 8);
      std::memcpy(&extensions[r], records.data() + r * 32 + 11, 4);
    }
    benchmark::DoNotOptimize(names.data());
    benchmark::DoNotOptimize(std::memchr(extensions.data(), '\x01', count * 4));
  }
}

// ---------------------------------------------------------------- compress

// The full catalogue with every other disk deleted (blank blocks, pointers 0).
void HalfDeleted(CatalogueData& data) {
  FullCatalogue(data);
  for (int d = 2; d <= kDisks; d += 2) {
    int first = data.pointers.firstRecord(d), last = data.pointers.lastRecord(d);
    for (int n = first; n <= last; ++n) data.records[static_cast<std::size_t>(n - 1)] = std::string(32, ' ');
    data.pointers.Set(d, 0, 0);
  }
}

void CompressMeasured(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<CatalogueFixture>();
    HalfDeleted(f->data);
    f->RunFrom({MainMenu});
    FlushDirectory(f->vm.dir());
    state.ResumeTiming();
    f->Continue({CompressAndExit});
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}

// The two least forms of work a crash-safe compaction of the record file
// must do, measured in the same run; the figure is set against the cheaper.
// Both start from the record file as the compress finds it and end with
// the compacted file in its place; the old file is put back between
// repetitions (not timed). The compacted bytes are the program's own
// (taken from one compress before the timing), so the floors do no
// compaction work at all.
struct CompactionFloor {
  test::ScratchDirectory dir;
  std::string before, after;  // the record file before and after a compress
  std::vector<std::pair<std::size_t, std::size_t>> changed;  // byte runs that differ
  CompactionFloor() {
    CatalogueFixture f;
    HalfDeleted(f.data);
    f.RunFrom({MainMenu});
    before = f.File("RFILE.DAT");
    f.Continue({CompressAndExit});
    after = f.File("RFILE.DAT");
    for (std::size_t at = 0; at < std::max(before.size(), after.size()); at += 32) {
      bool same = at + 32 <= before.size() && at + 32 <= after.size() && std::memcmp(&before[at], &after[at], 32) == 0;
      if (same) continue;
      if (!changed.empty() && changed.back().first + changed.back().second == at) changed.back().second += 32;
      else changed.emplace_back(at, 32);
    }
    PutBack();
    // The journal file is made before the compress (as the program makes
    // its own while the catalogue opens), with room for the moved bytes.
    int fd = ::open((dir / "KORVANE.JNL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::ftruncate(fd, static_cast<off_t>(after.size())));
    ::fsync(fd);
    ::close(fd);
    FlushDirectory(dir.path());
  }
  void PutBack() {
    PutBackInPlace(dir / "RFILE.DAT", before);
    ::unlink((dir / "RFILE.NEW").c_str());
    FlushDirectory(dir.path());
  }
  // A new record file written whole, flushed, renamed over the old one,
  // and the directory flushed.
  void NewFile() {
    int fd = ::open((dir / "RFILE.NEW").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, after.data(), after.size()));
    ::fdatasync(fd);
    ::close(fd);
    benchmark::DoNotOptimize(::rename((dir / "RFILE.NEW").c_str(), (dir / "RFILE.DAT").c_str()));
    int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
  }
  // The moved bytes written into the journal and flushed, then written in
  // place and flushed.
  void JournalledInPlace() {
    int journal = ::open((dir / "KORVANE.JNL").c_str(), O_WRONLY);
    std::size_t offset = 0;
    for (auto [at, length] : changed) {
      benchmark::DoNotOptimize(::pwrite(journal, after.data() + at, length, static_cast<off_t>(offset)));
      offset += length;
    }
    ::fdatasync(journal);
    ::close(journal);
    int fd = ::open((dir / "RFILE.DAT").c_str(), O_WRONLY);
    for (auto [at, length] : changed)
      benchmark::DoNotOptimize(::pwrite(fd, after.data() + at, length, static_cast<off_t>(at)));
    if (after.size() < before.size()) benchmark::DoNotOptimize(::ftruncate(fd, static_cast<off_t>(after.size())));
    ::fdatasync(fd);
    ::close(fd);
  }
};

CompactionFloor& Compaction() {
  static CompactionFloor floor;
  return floor;
}

void CompressNewFileFloor(benchmark::State& state) {
  CompactionFloor& floor = Compaction();
  for (auto _ : state) {
    state.PauseTiming();
    floor.PutBack();
    state.ResumeTiming();
    floor.NewFile();
  }
}

void CompressJournalFloor(benchmark::State& state) {
  CompactionFloor& floor = Compaction();
  for (auto _ : state) {
    state.PauseTiming();
    floor.PutBack();
    state.ResumeTiming();
    floor.JournalledInPlace();
  }
}

// ----------------------------------------------------------------- prepare

void PrepareMeasured(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto vm = std::make_unique<VirtualMachine>();
    // The size menu's 15000 choice, the go-ahead, the closing key.
    vm->Type("4");
    vm->Type("Y");
    vm->Type(" ");
    state.ResumeTiming();
    try {
      RunPreparer(*vm, kFixdPrepTable);
    } catch (const ScriptExhausted&) {
    }
    state.PauseTiming();
    vm.reset();
    state.ResumeTiming();
  }
}

// The floor: the same three files (the pointer file, the settings, 480 KB of
// blank records) written into an empty directory, as the preparer finds
// it, all written and then one fsync each: the least durable writing of
// what the fill makes, without its order and atomicity (temporary files,
// renames and directory flushes) or its lock. (It was the record file
// alone, one of the three.)
void PrepareBaseline(benchmark::State& state) {
  const std::vector<PreparedFile> files = PreparedCatalogueFiles("", "30SEP88", "A", kFullCapacity);
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<test::ScratchDirectory>();
    state.ResumeTiming();
    std::vector<int> fds;
    for (const PreparedFile& file : files) {
      fds.push_back(::open((*dir / file.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
      benchmark::DoNotOptimize(::write(fds.back(), file.bytes.data(), file.bytes.size()));
    }
    for (int fd : fds) {
      ::fsync(fd);
      ::close(fd);
    }
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
}

// --------------------------------------------------------------- add disk

struct ImageFixture {
  test::ScratchDirectory dir;
  std::string image = dir / "disk112.img";
  ImageFixture() {
    test::FatImage fat(image, test::FatFormat::k1440K, std::string("BENCH"));
    fat.AddNumbered(112, "FILE", "DAT");
  }
};

ImageFixture& Image() {
  static ImageFixture image;
  return image;
}


// An empty catalogue at the main menu, drive A on the image, the keys of one
// disk queued (insert prompt, the offered number, volume and comment kept).
// Every add of the run is made in the same catalogue directory, as a user's
// catalogue directory lasts from one add to the next: each finds it as an
// add finds an empty catalogue (the three files put back in place and
// flushed, no FILEDAT, no journal file before its start). A directory made
// anew for each add timed a cost no add in a user's catalogue has: on this
// machine's file system the first file made in a directory made a moment
// before (FILEDAT) took 0.35-1 ms, where one made in a directory that lasts
// takes 40-90 us (the floor makes its FILEDAT in one directory for the run).
CatalogueFixture& AddDiskReady() {
  static std::unique_ptr<CatalogueFixture> fixture;
  if (!fixture) {
    fixture = std::make_unique<CatalogueFixture>();
    fixture->data.settings.recordCapacity = kFullCapacity;
    fixture->skipDataFiles = true;  // put back below
    fixture->vm.drives().Set('A', Image().image);
  }
  CatalogueFixture& f = *fixture;
  f.EndRun();
  const std::string dir = f.vm.dir();
  for (const char* name : {"FILEDAT", "KORVANE.JNL"}) ::unlink((dir + "/" + name).c_str());
  PutBackInPlace(dir + "/FIUSE.DAT", f.data.SettingsBytes());
  PutBackInPlace(dir + "/DSKPRT.DAT", f.data.PointerBytes());
  PutBackInPlace(dir + "/RFILE.DAT", f.data.RecordFileBytes());
  f.RunFrom({MainMenu});
  FlushDirectory(dir);
  f.vm.Type(" \r\r\r");
  return f;
}

void AddDiskMeasured(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CatalogueFixture& f = AddDiskReady();
    state.ResumeTiming();
    f.Continue({AddDiskDialogue});  // ends at the next insert prompt
    state.PauseTiming();
    if (f.catalogue().files.settings.usedRecords != 115) state.SkipWithError("the disk was not added");
    state.ResumeTiming();
  }
}

// What an add must do at the least: read the floppy once with mdir (run as
// the program runs it), its listing into FILEDAT (as "DIR A: > FILEDAT"
// puts it: a new file, not flushed), then the same bytes into the three
// files as the add finds them, all written and then one flush each (no
// journal, not atomic: the least durable commit). An add also keeps the
// floppy's facts in the side store: the floor reads the image once and
// computes its checksums and its files' (CRC32, MD5, SHA-1; XXH3 of the
// image) on one thread, from the files' bytes copied out before the timing
// (so it walks no FAT), and puts the disk's row and its files' rows into a
// database of the store's documented tables and indexes in one
// transaction (SQLite's default journal, every commit flushed), as a
// re-add replaces them. The files are put back as they were
// before each commit (not timed), so every commit starts where the add
// starts: the records blank, the settings and pointers of the empty
// catalogue, no FILEDAT. (The floor once wrote the new settings and
// pointers over files that already held them, and left FILEDAT out.)
struct LeastDurableCommit {
  test::ScratchDirectory dir;
  std::string block, settings, pointers;          // what the add writes
  std::string recordsBefore, settingsBefore, pointersBefore;  // what it finds
  LeastDurableCommit() {
    CatalogueFixture& f = AddDiskReady();
    recordsBefore = f.File("RFILE.DAT");
    settingsBefore = f.File("FIUSE.DAT");
    pointersBefore = f.File("DSKPRT.DAT");
    f.Continue({AddDiskDialogue});
    block = f.File("RFILE.DAT").substr(0, 115 * 32);
    settings = f.File("FIUSE.DAT");
    pointers = f.File("DSKPRT.DAT");
  }
  // In place, so that no blocks are freed and made again between commits.
  void PutBack() {
    for (const auto& [name, bytes] :
         {std::pair{"RFILE.DAT", &recordsBefore}, {"FIUSE.DAT", &settingsBefore}, {"DSKPRT.DAT", &pointersBefore}})
      PutBackInPlace(dir / name, *bytes);
    ::unlink((dir / "FILEDAT").c_str());
    FlushDirectory(dir.path());
  }
  void Commit(const std::string& listing) {
    int fd = ::open((dir / "FILEDAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, listing.data(), listing.size()));
    ::close(fd);
    // Everything written, then one flush a file.
    int fds[3];
    int k = 0;
    for (const auto& [name, bytes] : {std::pair{"RFILE.DAT", &block}, {"FIUSE.DAT", &settings}, {"DSKPRT.DAT", &pointers}}) {
      fd = fds[k++] = ::open((dir / name).c_str(), O_WRONLY);
      benchmark::DoNotOptimize(::pwrite(fd, bytes->data(), bytes->size(), 0));
      if (bytes != &block) benchmark::DoNotOptimize(::ftruncate(fd, static_cast<off_t>(bytes->size())));
    }
    for (int f : fds) {
      ::fdatasync(f);
      ::close(f);
    }
  }
};

// The floor's share of the side store: the image's and its files'
// checksums, and their rows put into a database in one transaction.
class LeastFactsCommit {
 public:
  LeastFactsCommit() {
    // The files' bytes, copied out of the image before the timing.
    ProcessResult r = RunProcess({"mcopy", "-n", "-i", Image().image, "::*", copied_.path()}, MdirEnvironment());
    if (r.exitStatus != 0) throw std::runtime_error("mcopy could not copy the image's files out");
    for (const auto& entry : std::filesystem::directory_iterator(copied_.path())) {
      files_.push_back({entry.path().filename().string(), test::ReadHostFile(entry.path().string())});
    }
    if (files_.size() != 112) throw std::runtime_error("the image does not hold its 112 files");
    if (sqlite3_open((dir_ / "FACTS.DB").c_str(), &db_) != SQLITE_OK) throw std::runtime_error("no database");
    Exec(R"sql(
      CREATE TABLE disk (number INTEGER PRIMARY KEY, names_hash TEXT NOT NULL, source_path TEXT,
        source_size INTEGER, source_mtime INTEGER, image_size INTEGER, image_crc32 TEXT, image_md5 TEXT,
        image_sha1 TEXT, image_xxh3 TEXT, added_at INTEGER NOT NULL, files_total INTEGER NOT NULL);
      CREATE TABLE file (disk INTEGER NOT NULL REFERENCES disk(number) ON DELETE CASCADE, seq INTEGER NOT NULL,
        path TEXT NOT NULL, name TEXT NOT NULL, ext TEXT NOT NULL, is_dir INTEGER NOT NULL, size INTEGER,
        mtime TEXT, attributes INTEGER NOT NULL, crc32 TEXT, md5 TEXT, sha1 TEXT, record INTEGER,
        PRIMARY KEY (disk, seq));
      CREATE INDEX file_sha1 ON file(sha1); CREATE INDEX file_crc32 ON file(crc32);
      CREATE INDEX file_md5 ON file(md5); CREATE INDEX file_size ON file(size);
      CREATE INDEX disk_sha1 ON disk(image_sha1); CREATE INDEX disk_xxh3 ON disk(image_xxh3);
      PRAGMA foreign_keys = ON;)sql");
  }
  ~LeastFactsCommit() { sqlite3_close(db_); }

  void Commit() {
    const std::string image = test::ReadHostFile(Image().image);
    const Checksums imageSums = ChecksumsOfBytes(image, true);
    std::vector<Checksums> sums;
    sums.reserve(files_.size());
    for (const auto& file : files_) sums.push_back(ChecksumsOfBytes(file.second));
    Exec("BEGIN IMMEDIATE; DELETE FROM disk WHERE number = 1");
    sqlite3_stmt* disk = Prepare(
        "INSERT INTO disk VALUES (1, 'names', ?1, ?2, 0, ?2, ?3, ?4, ?5, ?6, 0, ?7)");
    sqlite3_bind_text(disk, 1, Image().image.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(disk, 2, static_cast<sqlite3_int64>(image.size()));
    sqlite3_bind_text(disk, 3, imageSums.crc32.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(disk, 4, imageSums.md5.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(disk, 5, imageSums.sha1.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(disk, 6, imageSums.xxh3.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(disk, 7, static_cast<int>(files_.size()));
    Step(disk);
    sqlite3_finalize(disk);
    sqlite3_stmt* file = Prepare(
        "INSERT INTO file VALUES (1, ?1, ?2, ?2, 'DAT', 0, ?3, '1990-01-01 00:00:00', 32, ?4, ?5, ?6, ?1)");
    for (std::size_t i = 0; i < files_.size(); ++i) {
      sqlite3_bind_int(file, 1, static_cast<int>(i));
      sqlite3_bind_text(file, 2, files_[i].first.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(file, 3, static_cast<sqlite3_int64>(files_[i].second.size()));
      sqlite3_bind_text(file, 4, sums[i].crc32.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(file, 5, sums[i].md5.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(file, 6, sums[i].sha1.c_str(), -1, SQLITE_STATIC);
      Step(file);
      sqlite3_reset(file);
    }
    sqlite3_finalize(file);
    Exec("COMMIT");
  }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("the floor's SQL failed: ") + sqlite3_errmsg(db_));
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("the floor's SQL failed: ") + sqlite3_errmsg(db_));
    return s;
  }
  void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE)
      throw std::runtime_error(std::string("the floor's SQL failed: ") + sqlite3_errmsg(db_));
  }

  test::ScratchDirectory copied_, dir_;
  std::vector<std::pair<std::string, std::string>> files_;
  sqlite3* db_ = nullptr;
};

void AddDiskBaseline(benchmark::State& state) {
  LeastDurableCommit commit;
  LeastFactsCommit facts;
  for (auto _ : state) {
    state.PauseTiming();
    commit.PutBack();
    state.ResumeTiming();
    ProcessResult r = RunProcess({"mdir", "-i", Image().image, "::"}, MdirEnvironment());
    commit.Commit(r.out);
    facts.Commit();
  }
}

// ---------------------------------------------------------------- start-up

// From the end of the title wait to the status screen waiting for a key:
// the update cut short carried out, the settings, pointers and record file
// loaded and checked, the status screen drawn. What comes before it (the
// title, the lock, the journal file with its directory flush in the
// background, the room for the record file) is made while the title is
// shown for its four seconds, which the user waits anyway; it is timed
// apart (the time from the start to the end of the title wait) and shown
// as a line of the run, not set against a floor. The end of the run before
// is not timed.
std::vector<double> gBeforeTitleEnds;  // seconds, every iteration

void StartUpMeasured(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  for (auto _ : state) {
    const double slept = f.vm.sleptSeconds();
    const auto started = VirtualMachine::RealClock::now();
    f.RunProgram();
    if (f.vm.sleptSeconds() - slept < 4) state.SkipWithError("the title wait was not made");
    state.SetIterationTime(std::chrono::duration<double>(f.vm.scriptRanOut() - f.vm.lastSleepEnded()).count());
    gBeforeTitleEnds.push_back(std::chrono::duration<double>(f.vm.lastSleepEnded() - started).count());
    f.EndRun();
  }
}

// The least a start-up after the title must do to give the same result:
// read the three files once.
void StartUpBaseline(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  for (auto _ : state) {
    for (const char* name : {"/FIUSE.DAT", "/DSKPRT.DAT", "/RFILE.DAT"}) benchmark::DoNotOptimize(ReadOnce(f.vm.dir() + name));
  }
}

// ------------------------------------------------------------ volume lists

int VolumeNumber(int d) { return (d * 7919) % 1000; }

void VolumeListsMeasured(benchmark::State& state) {
  CatalogueFixture f;
  f.data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= 999; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string(VolumeNumber(d))});
  f.RunFrom({MainMenu});
  for (auto _ : state) {
    // Alphabetical on the screen: the wait the user sees, from the key to
    // the first page (the later pages follow key by key).
    f.vm.Press(keys::F(3));
    f.Continue({VolumeListMenu});
  }
}

// The floor: the table of 999 volume names built from the records in
// memory, and its keys sorted.
void VolumeListsBaseline(benchmark::State& state) {
  CatalogueFixture f;
  f.data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= 999; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string(VolumeNumber(d))});
  f.WriteData();
  const std::string records = ReadOnce(f.vm.dir() + "/RFILE.DAT");
  for (auto _ : state) {
    std::vector<std::array<char, 20>> keys(999);
    for (int d = 1; d <= 999; ++d)
      std::memcpy(keys[static_cast<std::size_t>(d - 1)].data(), records.data() + static_cast<std::size_t>(d - 1) * 3 * 32 + 3, 20);
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys);
  }
}

// --------------------------------------------------------------- flushes

// The flushes from the key that starts an add (or a compress) to the saved
// files, counted on the power-cut file system.
long FlushesOfAnAdd() {
  auto f = std::make_unique<CatalogueFixture>();
  f->data.settings.recordCapacity = kFullCapacity;
  f->vm.drives().Set('A', Image().image);
  FaultInjectingFileSystem counter(f->vm.HostFiles());
  f->vm.SetFileSystem(std::make_unique<FileSystemWrapper>(static_cast<FileSystem&>(counter)));
  f->RunFrom({MainMenu});
  f->vm.Type(" \r\r\r");
  long before = counter.flushes();
  f->Continue({AddDiskDialogue});
  long flushes = counter.flushes() - before;
  f.reset();
  return flushes;
}

long FlushesOfACompress() {
  auto f = std::make_unique<CatalogueFixture>();
  HalfDeleted(f->data);
  f->WriteData();
  FaultInjectingFileSystem counter(f->vm.HostFiles());
  f->vm.SetFileSystem(std::make_unique<FileSystemWrapper>(static_cast<FileSystem&>(counter)));
  f->RunFrom({MainMenu});
  long before = counter.flushes();
  f->Continue({CompressAndExit});
  long flushes = counter.flushes() - before;
  f.reset();
  return flushes;
}

#define KORV_FIGURE(fn, name) \
  BENCHMARK(fn)->Name(name)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.1)

KORV_FIGURE(SearchMeasured, "search/measured")->DenseRange(0, std::size(kSearchKinds) - 1)->UseManualTime();
KORV_FIGURE(SearchBaseline, "search/baseline")->DenseRange(0, std::size(kSearchKinds) - 1);
KORV_FIGURE(FirstSearchMeasured, "first_search/measured")->UseManualTime();
KORV_FIGURE(FirstSearchBaseline, "first_search/baseline");
KORV_FIGURE(CompressMeasured, "compress/measured");
KORV_FIGURE(CompressNewFileFloor, "compress/new_file");
KORV_FIGURE(CompressJournalFloor, "compress/journal");
KORV_FIGURE(PrepareMeasured, "prepare/measured");
KORV_FIGURE(PrepareBaseline, "prepare/baseline");
KORV_FIGURE(AddDiskMeasured, "add_disk/measured");
KORV_FIGURE(AddDiskBaseline, "add_disk/baseline");
KORV_FIGURE(StartUpMeasured, "start_up/measured")->UseManualTime();
KORV_FIGURE(StartUpBaseline, "start_up/baseline");
KORV_FIGURE(VolumeListsMeasured, "volume_lists/measured");
KORV_FIGURE(VolumeListsBaseline, "volume_lists/baseline");

// Collects each repetition's time per iteration by name, while the console
// shows the runs as they end.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> seconds;
  std::map<std::string, std::string> errors;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      if (run.error_occurred) errors[name] = run.error_message;
      else seconds[name].push_back(run.GetAdjustedRealTime() * UnitSeconds(run.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double UnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
  // The repetitions of `name` in milliseconds.
  Summary Of(const std::string& name) const {
    auto it = seconds.find(name);
    if (it == seconds.end()) return {};
    std::vector<double> ms;
    for (double s : it->second) ms.push_back(s * 1e3);
    return Summarise(ms);
  }
};

void PrintRows(const Collector& c) {
  for (std::size_t k = 0; k < std::size(kSearchKinds); ++k) {
    const SearchKind& kind = kSearchKinds[k];
    std::string arg = "/" + std::to_string(k);
    std::string floor = ScannedBytesAre(kind);
    if (kind.hits != Hits::None)
      floor += kind.printer ? " + each hit's line appended to the printed stream"
                            : " + each hit's line into its row of a page of cells";
    RatioRow(std::string("search of 15000 records, ") + kind.name, c.Of("search/measured" + arg),
             c.Of("search/baseline" + arg), "ms", 5, floor);
  }
  RatioRow("first search after start-up, extension, no hit: F4 at the menu to the end prompt",
           c.Of("first_search/measured"), c.Of("first_search/baseline"), "ms", 5,
           "the names and extensions columns made from the records + memchr of the extensions column");
  {
    // The cheaper of the two crash-safe floors, named in the row.
    Summary newFile = c.Of("compress/new_file"), journal = c.Of("compress/journal");
    bool journalCheaper = journal.median <= newFile.median;
    std::fprintf(stderr, "compress floors: new record file flushed, renamed, directory flushed %.3f ms; "
                         "moved bytes journalled and written in place, a flush each %.3f ms\n",
                 newFile.median, journal.median);
    RatioRow("compress, 15000 records, half deleted", c.Of("compress/measured"), journalCheaper ? journal : newFile,
             "ms", 2,
             journalCheaper ? "the cheaper crash-safe floor: the moved bytes journalled, flushed, written in place, flushed"
                            : "the cheaper crash-safe floor: a new record file written, flushed, renamed, directory flushed");
  }
  RatioRow("FIXDPREP fill, 15000 records", c.Of("prepare/measured"), c.Of("prepare/baseline"), "ms", 3,
           "the three files written new, then one fsync each");
  RatioRow("add a disk of 112 files from an image, key to saved files", c.Of("add_disk/measured"),
           c.Of("add_disk/baseline"), "ms", 1.5,
           "one mdir run into FILEDAT + the bytes into the 3 files as found, one fdatasync each + the image's and its files' checksums on one thread and their rows into SQLite in one transaction");
  RatioRow("start-up on a full catalogue, in-process, title wait to status screen", c.Of("start_up/measured"),
           c.Of("start_up/baseline"), "ms", 3, "read the three files");
  if (!gBeforeTitleEnds.empty()) {
    std::vector<double> ms;
    for (double s : gBeforeTitleEnds) ms.push_back(s * 1e3);
    std::fprintf(stderr, "start-up before the title wait ends (title, lock, journal file, memory; hidden by the wait): median %.3f ms\n",
                 Summarise(ms).median);
  }
  RatioRow("volume lists, alphabetical, 999 disks, to the first page", c.Of("volume_lists/measured"),
           c.Of("volume_lists/baseline"), "ms", 3, "build the table from memory and sort its 999 keys");
  LimitRow("flushes on the critical path of an add", Summarise({static_cast<double>(FlushesOfAnAdd())}), "", 4,
           "file and directory flushes");
  LimitRow("flushes on the critical path of a compress and exit", Summarise({static_cast<double>(FlushesOfACompress())}),
           "", 6, "file and directory flushes");
  for (const auto& [name, message] : c.errors) std::fprintf(stderr, "korv_bench: %s: %s\n", name.c_str(), message.c_str());
}

}  // namespace
}  // namespace korv::bench

int main(int argc, char** argv) {
  // Repetitions of the measured side and its baseline run interleaved, in
  // random order.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  korv::bench::Collector collector;
  // Google Benchmark's own lines go to the error stream; standard output
  // holds only the rows.
  collector.SetOutputStream(&std::cerr);
  collector.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&collector);
  korv::bench::PrintRows(collector);
  benchmark::Shutdown();
  return collector.errors.empty() ? 0 : 1;
}
