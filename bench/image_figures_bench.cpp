// The figures of disk images, each measured beside its baseline in the same
// run: converting an archival floppy image (ImageDisk, TeleDisk) through the
// drive layer, from the source file to the raw view mtools reads, against
// dsktrans converting the same file alone; and `korvane add` of a shelf of
// 200 images of 1.44M with 50 files each, start to end, against reading
// each image once with mdir.
//
// The shelf: 7 repetitions of each side, in turns, the median reported.
// Each run of korvane gets a fresh catalogue, written and flushed before
// the timing starts, so that the program's first flush is of its own
// writes, not of the fixture's. The baseline runs mdir as the program runs
// it: in the drive layer's environment (MdirEnvironment: the pinned
// layout, code page 437), through RunProcess, which finds mdir on PATH
// once, as a shell loop does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/figure_rows.h"
#include "platform/drives/drive_images.h"
#include "platform/drives/host_drives.h"
#include "platform/host/process.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

namespace korv::bench {
namespace {

using test::ArchivalFormat;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

// A 1.44M floppy of 50 files of a few kilobytes, as ImageDisk and TeleDisk.
struct Shelf {
  Shelf() {
    FatImage image(scratch / "disk.img", FatFormat::k1440K, "BENCH");
    std::vector<test::FatFile> files;
    for (int i = 0; i < 50; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "FILE%04d.DAT", i);
      files.emplace_back(name, std::string(static_cast<std::size_t>(1000 + 400 * i), static_cast<char>('a' + i % 26)));
    }
    image.Add(files);
    test::MakeArchivalImage(image.path(), ArchivalFormat::kImageDisk, scratch / "disk.imd");
    test::MakeArchivalImage(image.path(), ArchivalFormat::kTeleDisk, scratch / "disk.td0");
  }
  ScratchDirectory scratch;
};

Shelf& TheShelf() {
  static Shelf shelf;
  return shelf;
}

void ConvertMeasured(benchmark::State& state, const char* file) {
  std::string source = TheShelf().scratch / file;
  DriveImages images;
  for (auto _ : state) {
    images.Forget(source);
    ImageView view = images.View(source, "bench");
    benchmark::DoNotOptimize(view.mtoolsPath);
  }
}

void ConvertBaseline(benchmark::State& state, const char* file, const char* type) {
  std::string source = TheShelf().scratch / file;
  std::string out = TheShelf().scratch / "baseline.raw";
  for (auto _ : state) {
    ProcessResult run = RunProcess({"dsktrans", "-itype", type, "-otype", "raw", source, out});
    if (run.exitStatus != 0) state.SkipWithError("dsktrans failed");
  }
}

// 200 raw 1.44M images of 50 files each, and an empty catalogue with room.
struct BigShelf {
  static constexpr int kImages = 200;
  BigShelf() {
    std::filesystem::create_directory(scratch / "shelf");
    FatImage first(scratch / "shelf/disk000.img", FatFormat::k1440K, "SHELF000");
    first.AddNumbered(50, "FILE", "DAT");
    std::string bytes = test::ReadHostFile(first.path());
    for (int i = 1; i < kImages; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "shelf/disk%03d.img", i);
      // Each image its own bytes (the label differs), as on a real shelf.
      std::string copy = bytes;
      std::string label = "SHELF" + std::to_string(1000 + i).substr(1);
      auto at = copy.find("SHELF000");
      if (at != std::string::npos) copy.replace(at, 8, label);
      test::WriteHostFile(scratch / name, copy);
      images.push_back(scratch / name);
    }
    images.insert(images.begin(), first.path());
  }
  // A catalogue of 12000 empty records in `dir`.
  void FreshCatalogue(const std::string& dir) const {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    test::WriteHostFile(dir + "/FIUSE.DAT", "01JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n12000\r\n5.25\r\n");
    test::WriteHostFile(dir + "/DSKPRT.DAT", "0\r\n0\r\n");
    test::WriteHostFile(dir + "/RFILE.DAT", std::string(12000 * 32, ' '));
  }
  ScratchDirectory scratch;
  std::vector<std::string> images;
};

BigShelf& TheBigShelf() {
  static BigShelf shelf;
  return shelf;
}

using Clock = std::chrono::steady_clock;

// The file (or directory) flushed to the disk.
void FlushHostFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One `korvane add` of the shelf into a fresh catalogue; the time in ms.
double AddShelfOnce(BigShelf& shelf) {
  std::string dir = shelf.scratch / "catalogue";
  shelf.FreshCatalogue(dir);
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", "."}) FlushHostFile(dir + "/" + name);
  auto start = Clock::now();
  ProcessResult run = RunProcess({KORV_BIN_DIR "/korvane", "-C", dir, "add", "--quiet", shelf.scratch / "shelf"}, {},
                                 {}, std::chrono::minutes(10));
  double ms = MsSince(start);
  if (run.exitStatus != 0 || run.out.find("added 200 disks") == std::string::npos) {
    std::fprintf(stderr, "bench_images: korvane add failed: %s%s\n", run.out.c_str(), run.err.c_str());
    std::exit(1);
  }
  return ms;
}

// One mdir run of each image, as the drive layer runs it; the time in ms.
double ReadShelfOnce(BigShelf& shelf) {
  auto start = Clock::now();
  for (const std::string& image : shelf.images) {
    ProcessResult run = RunProcess({"mdir", "-i", image, "::"}, MdirEnvironment());
    if (run.exitStatus != 0) {
      std::fprintf(stderr, "bench_images: mdir failed on %s\n", image.c_str());
      std::exit(1);
    }
  }
  return MsSince(start);
}

constexpr int kShelfRepetitions = 7;

void AddShelfFigure() {
  BigShelf& shelf = TheBigShelf();
  AddShelfOnce(shelf);  // the page cache warmed for both
  ReadShelfOnce(shelf);
  std::vector<double> measured, baseline;
  for (int i = 0; i < kShelfRepetitions; ++i) {
    // Turns in both orders, so that neither side always follows the other.
    if (i % 2 == 0) {
      measured.push_back(AddShelfOnce(shelf));
      baseline.push_back(ReadShelfOnce(shelf));
    } else {
      baseline.push_back(ReadShelfOnce(shelf));
      measured.push_back(AddShelfOnce(shelf));
    }
  }
  Summary m = Summarise(measured), b = Summarise(baseline);
  std::printf("%-42s %10.3fms %10.3fms %7.2fx %6.1fx  %s\n", "korvane add, 200 images of 50 files", m.median,
              b.median, m.median / b.median, 1.5, m.median / b.median <= 1.5 ? "yes" : "NO");
  RatioRow("korvane add, 200 images of 50 files", m, b, "ms", 1.5, "one mdir run of each image");
}

BENCHMARK_CAPTURE(ConvertMeasured, imd, "disk.imd")->Name("convert_imd/measured")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBaseline, imd, "disk.imd", "imd")->Name("convert_imd/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertMeasured, td0, "disk.td0")->Name("convert_td0/measured")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBaseline, td0, "disk.td0", "tele")->Name("convert_td0/baseline")->Unit(benchmark::kMillisecond);

// Collects each run's time per iteration by name while the console shows them.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The name without the arguments Google Benchmark appends ("/iterations:3").
      std::string name = run.benchmark_name();
      if (auto at = name.find("/iterations:"); at != std::string::npos) name.resize(at);
      if (!run.error_occurred) seconds[name] = run.GetAdjustedRealTime() * 1e-3;  // in ms
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintTable(const Collector& c) {
  struct Figure {
    std::string label, key;
    double target;
    std::string baselineIs;
  };
  const Figure figures[] = {
      {"convert a 1.44M ImageDisk image", "convert_imd", 2, "dsktrans alone"},
      {"convert a 1.44M TeleDisk image", "convert_td0", 2, "dsktrans alone"},
  };
  std::printf("\n%-42s %12s %12s %8s %7s  %s\n", "figure", "measured", "baseline", "ratio", "target", "met");
  for (const Figure& fig : figures) {
    auto m = c.seconds.find(fig.key + "/measured");
    auto b = c.seconds.find(fig.key + "/baseline");
    if (m == c.seconds.end() || b == c.seconds.end() || b->second <= 0) {
      std::printf("%-42s %12s %12s %8s %6.1fx  not measured\n", fig.label.c_str(), "-", "-", "-", fig.target);
      continue;
    }
    double ratio = m->second / b->second;
    std::printf("%-42s %10.3fms %10.3fms %7.2fx %6.1fx  %s\n", fig.label.c_str(), m->second * 1e3, b->second * 1e3,
                ratio, fig.target, ratio <= fig.target ? "yes" : "NO");
    // The same as a row of the whole table (one timing of each side: the
    // mean over Google Benchmark's iterations).
    RatioRow(fig.label, Summary{m->second * 1e3, 0, 1}, Summary{b->second * 1e3, 0, 1}, "ms", fig.target,
             fig.baselineIs);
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
  korv::bench::AddShelfFigure();
  return 0;
}
