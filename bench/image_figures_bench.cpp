// The figures of disk images, each measured beside its baseline in the same
// run: converting an archival floppy image (ImageDisk, TeleDisk) through the
// drive layer, from the source file to the raw view mtools reads, against
// dsktrans converting the same file alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive_images.h"
#include "platform/process.h"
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
      if (!run.error_occurred) seconds[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e-3;  // in ms
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintTable(const Collector& c) {
  struct Figure {
    std::string label, key;
    double target;
  };
  const Figure figures[] = {
      {"convert a 1.44M ImageDisk image", "convert_imd", 2},
      {"convert a 1.44M TeleDisk image", "convert_td0", 2},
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
