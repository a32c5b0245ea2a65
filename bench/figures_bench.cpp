// The in-process performance figures, each measured beside its baseline in
// the same run: the features run on the virtual machine (fake clock, so
// waits cost nothing and only the work is timed) over a real data directory
// on the host, against the plain file operation that bounds them.
//
// Each figure is a pair of benchmarks named "<figure>/measured" and
// "<figure>/baseline"; after the run the table of ratios is printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "platform/process.h"
#include "prepare/preparer.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv::bench {
namespace {

using test::CatalogueData;
using test::CatalogueFixture;
using test::DiskFile;
using test::DiskSpec;

constexpr int kFullCapacity = 15000;

// 130 disks of 112 files: 14950 records of a 15000-record file.
void FullCatalogue(CatalogueData& data, int disks = 130, int files = 112) {
  data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= disks; ++d) {
    DiskSpec disk{.number = d, .volume = "VOLUME " + std::to_string(d), .freeBytes = " 12345",
                  .comment = "Comment of disk " + std::to_string(d), .files = {}};
    for (int f = 1; f <= files; ++f) {
      disk.files.push_back({"FILE" + std::to_string(f), f % 3 ? "TXT" : "COM",
                            f % 5 ? std::string(17, '\xB0') : "described file   "});
    }
    data.AddDisk(disk);
  }
}

// One sequential read of a file into memory (from the page cache).
std::string ReadOnce(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string bytes;
  char chunk[65536];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// ------------------------------------------------------------------ search

struct SearchKind {
  const char* name;
  std::string keys;  // after F4: the kind's key, the entry, the printer question
};

const SearchKind kSearchKinds[] = {
    {"volume_comment", keys::F(1) + "NOWHERE\r"}, {"name_screen", keys::F(2) + "ZZZ*\r"},
    {"name_printer", keys::F(3) + "ZZZ*\r\r"},    {"ext_screen", keys::F(4) + "QQQ\r"},
    {"ext_printer", keys::F(5) + "QQQ\r\r"},      {"keyword", keys::F(6) + "NOWHERE\r"},
};

void SearchMeasured(benchmark::State& state) {
  const SearchKind& kind = kSearchKinds[state.range(0)];
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.RunFrom({MainMenu});  // loaded, at the menu, script empty
  for (auto _ : state) {
    f.vm.Press(kind.keys.substr(0, 2));
    f.vm.Type(kind.keys.substr(2));
    f.Continue({SearchMenu});  // runs to the end prompt, where the script ends
  }
  state.SetLabel(kind.name);
}

void SearchBaseline(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  const std::string path = f.vm.dir() + "/RFILE.DAT";
  for (auto _ : state) {
    std::string bytes = ReadOnce(path);
    const void* hit = std::memchr(bytes.data(), '\x01', bytes.size());
    benchmark::DoNotOptimize(hit);
  }
}

// ---------------------------------------------------------------- compress

// The full catalogue with every other disk deleted (blank blocks, pointers 0).
void HalfDeleted(CatalogueFixture& f) {
  FullCatalogue(f.data);
  for (int d = 2; d <= 130; d += 2) {
    int first = f.data.pointers.firstRecord(d), last = f.data.pointers.lastRecord(d);
    for (int n = first; n <= last; ++n) f.data.records[static_cast<std::size_t>(n - 1)] = std::string(32, ' ');
    f.data.pointers.Set(d, 0, 0);
  }
}

void CompressMeasured(benchmark::State& state) {
  CatalogueFixture f;
  HalfDeleted(f);
  for (auto _ : state) {
    state.PauseTiming();
    f.WriteData();
    f.RunFrom({MainMenu});
    state.ResumeTiming();
    f.Continue({CompressAndExit});
  }
}

void CompressBaseline(benchmark::State& state) {
  CatalogueFixture f;
  HalfDeleted(f);
  f.WriteData();
  const std::string from = f.vm.dir() + "/RFILE.DAT", to = f.vm.dir() + "/COPY.DAT";
  for (auto _ : state) {
    std::string bytes = ReadOnce(from);
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);  // the compress leaves its file durable; so does the copy
    ::close(fd);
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

void PrepareBaseline(benchmark::State& state) {
  test::ScratchDirectory dir;
  const std::string blanks(32 * kFullCapacity, ' ');
  const std::string path = dir / "BLANKS.DAT";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, blanks.data(), blanks.size()));
    ::fsync(fd);
    ::close(fd);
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

void AddDiskMeasured(benchmark::State& state) {
  ImageFixture image;
  for (auto _ : state) {
    state.PauseTiming();
    CatalogueFixture f;
    f.data.settings.recordCapacity = kFullCapacity;
    f.vm.drives().Set('A', image.image);
    f.RunFrom({MainMenu});
    // Insert prompt, the offered number, the volume name and comment kept.
    f.vm.Type(" \r\r\r");
    state.ResumeTiming();
    f.Continue({AddDiskDialogue});  // ends at the next insert prompt
    state.PauseTiming();
    if (f.catalogue().files.settings.usedRecords != 115) state.SkipWithError("the disk was not added");
    state.ResumeTiming();
  }
}

void AddDiskBaseline(benchmark::State& state) {
  ImageFixture image;
  for (auto _ : state) {
    ProcessResult r = RunProcess({"mdir", "-i", image.image, "::"}, {"LC_ALL=C", "MTOOLS_SKIP_CHECK=1"});
    benchmark::DoNotOptimize(r.out);
  }
}

// ---------------------------------------------------------------- start-up

void StartUpMeasured(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  for (auto _ : state) f.RunProgram();  // title, load, open, status screen waiting for a key
}

void StartUpBaseline(benchmark::State& state) {
  CatalogueFixture f;
  FullCatalogue(f.data);
  f.WriteData();
  for (auto _ : state) {
    for (const char* name : {"/FIUSE.DAT", "/DSKPRT.DAT", "/RFILE.DAT"}) benchmark::DoNotOptimize(ReadOnce(f.vm.dir() + name));
  }
}

// ------------------------------------------------------------ volume lists

void VolumeListsMeasured(benchmark::State& state) {
  CatalogueFixture f;
  f.data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= 999; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string((d * 7919) % 1000)});
  f.RunFrom({MainMenu});
  for (auto _ : state) {
    // Alphabetical on the screen: the wait the user sees, from the key to
    // the first page (the later pages follow key by key).
    f.vm.Press(keys::F(3));
    f.Continue({VolumeListMenu});
  }
}

void VolumeListsBaseline(benchmark::State& state) {
  CatalogueFixture f;
  f.data.settings.recordCapacity = kFullCapacity;
  for (int d = 1; d <= 999; ++d) f.data.AddDisk({.number = d, .volume = "VOL" + std::to_string(d)});
  f.WriteData();
  for (auto _ : state) {
    std::string bytes = ReadOnce(f.vm.dir() + "/RFILE.DAT");
    std::vector<std::string> table(1001);
    for (int d = 1; d <= 999; ++d) table[static_cast<std::size_t>(d)] = bytes.substr(static_cast<std::size_t>(d - 1) * 3 * 32, 32);
    benchmark::DoNotOptimize(table);
  }
}

BENCHMARK(SearchMeasured)->Name("search/measured")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchBaseline)->Name("search/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(CompressMeasured)->Name("compress/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(CompressBaseline)->Name("compress/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareMeasured)->Name("prepare/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareBaseline)->Name("prepare/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(AddDiskMeasured)->Name("add_disk/measured")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(AddDiskBaseline)->Name("add_disk/baseline")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(StartUpMeasured)->Name("start_up/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpBaseline)->Name("start_up/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(VolumeListsMeasured)->Name("volume_lists/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(VolumeListsBaseline)->Name("volume_lists/baseline")->Unit(benchmark::kMillisecond);

// Collects each run's time per iteration by name while the console shows them.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  std::map<std::string, std::string> errors;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      if (run.error_occurred) errors[name] = run.error_message;
      else seconds[name] = run.GetAdjustedRealTime() * TimeUnitSeconds(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double TimeUnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
};

void PrintTable(const Collector& c) {
  struct Figure { std::string label, measured, baseline; double target; };
  std::vector<Figure> figures;
  for (int k = 0; k < 6; ++k) {
    figures.push_back({std::string("search, ") + kSearchKinds[k].name,
                       "search/measured/" + std::to_string(k), "search/baseline", 3});
  }
  figures.push_back({"compress, 15000 records, half deleted", "compress/measured", "compress/baseline", 5});
  figures.push_back({"FIXDPREP fill, 15000 records", "prepare/measured", "prepare/baseline", 3});
  figures.push_back({"add a disk of 112 files from an image", "add_disk/measured", "add_disk/baseline", 1.5});
  figures.push_back({"start-up on a full catalogue", "start_up/measured", "start_up/baseline", 3});
  figures.push_back({"volume lists, alphabetical, 999 disks", "volume_lists/measured", "volume_lists/baseline", 3});
  // A run's name is its key, or its key followed by "/" and arguments.
  auto find = [&](const std::string& key, double& out, std::string& error) {
    auto matches = [&](const std::string& name) { return name == key || name.rfind(key + "/", 0) == 0; };
    for (const auto& [name, s] : c.seconds)
      if (matches(name)) return out = s, true;
    for (const auto& [name, message] : c.errors)
      if (matches(name)) error = message;
    return false;
  };
  std::printf("\n%-42s %12s %12s %8s %7s  %s\n", "figure", "measured", "baseline", "ratio", "target", "met");
  for (const Figure& fig : figures) {
    double m = 0, b = 0;
    std::string error;
    bool haveM = find(fig.measured, m, error), haveB = find(fig.baseline, b, error);
    if (!haveM || !haveB || b <= 0) {
      std::printf("%-42s %12s %12s %8s %6.1fx  not measured %s\n", fig.label.c_str(), "-", "-", "-", fig.target, error.c_str());
      continue;
    }
    double ratio = m / b;
    std::printf("%-42s %10.3fms %10.3fms %7.2fx %6.1fx  %s\n", fig.label.c_str(), m * 1e3, b * 1e3, ratio, fig.target,
                ratio <= fig.target ? "yes" : "NO");
  }
}

}  // namespace
}  // namespace korv::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  korv::bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  korv::bench::PrintTable(collector);
  benchmark::Shutdown();
  return 0;
}
