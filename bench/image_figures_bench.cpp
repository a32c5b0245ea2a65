// The figures of disk images, each measured beside its floor in the same
// run, the repetitions of the two sides in turns (in both orders), the
// medians and spreads reported:
// - converting an archival floppy image (ImageDisk, TeleDisk) through the
//   drive layer, from the source file to the raw view mtools reads, against
//   dsktrans converting the same file alone with its output (a progress
//   line per sector) sent to /dev/null;
// - `korvane add` of a shelf of 200 images of 1.44M with 50 files each,
//   start to end, against reading each image once with mdir;
// - `korvane add` of a shelf of 200 ImageDisk images of the same kind
//   against the loop a shell user would write: dsktrans of each (output to
//   /dev/null) into a raw image, then mdir of that.
//
// Each run of korvane gets a fresh catalogue, written and flushed before
// the timing starts, so that the program's first flush is of its own
// writes, not of the fixture's. The floors run mdir as the program runs
// it: in the drive layer's environment (MdirEnvironment: the pinned
// layout, code page 437), through RunProcess, which finds mdir on PATH
// once, as a shell loop does.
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

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One conversion through the drive layer; the time in ms.
double ConvertOnce(DriveImages& images, const std::string& source) {
  auto start = Clock::now();
  images.Forget(source);
  ImageView view = images.View(source, "bench");
  double ms = MsSince(start);
  if (view.mtoolsPath.empty()) {
    std::fprintf(stderr, "bench_images: %s was not converted\n", source.c_str());
    std::exit(1);
  }
  return ms;
}

// dsktrans alone, its progress lines to /dev/null; the time in ms.
double DsktransOnce(const std::string& source, const char* type, const std::string& out) {
  auto start = Clock::now();
  ProcessResult run = RunProcess({"dsktrans", "-itype", type, "-otype", "raw", source, out}, {}, {},
                                 std::chrono::seconds(30), 0, OutputKept::Dropped);
  double ms = MsSince(start);
  if (run.exitStatus != 0) {
    std::fprintf(stderr, "bench_images: dsktrans failed on %s\n", source.c_str());
    std::exit(1);
  }
  return ms;
}

// Runs `measured` and `baseline` `repetitions` times each, in turns (in
// both orders, so that neither side always follows the other), after one
// run of each that warms the page cache.
template <typename M, typename B>
void InTurns(int repetitions, M measured, B baseline, std::vector<double>& m, std::vector<double>& b) {
  measured();
  baseline();
  for (int i = 0; i < repetitions; ++i) {
    if (i % 2 == 0) {
      m.push_back(measured());
      b.push_back(baseline());
    } else {
      b.push_back(baseline());
      m.push_back(measured());
    }
  }
}

constexpr int kConvertRepetitions = 21;

void ConvertFigures() {
  struct Kind {
    const char* label;
    const char* file;
    const char* type;
  };
  for (const Kind kind : {Kind{"convert a 1.44M ImageDisk image", "disk.imd", "imd"},
                          Kind{"convert a 1.44M TeleDisk image", "disk.td0", "tele"}}) {
    const std::string source = TheShelf().scratch / kind.file;
    const std::string out = TheShelf().scratch / "baseline.raw";
    DriveImages images;
    std::vector<double> m, b;
    InTurns(
        kConvertRepetitions, [&] { return ConvertOnce(images, source); },
        [&] { return DsktransOnce(source, kind.type, out); }, m, b);
    RatioRow(kind.label, Summarise(m), Summarise(b), "ms", 2, "dsktrans alone, its output to /dev/null");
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

// The file (or directory) flushed to the disk.
void FlushHostFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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
  std::vector<double> m, b;
  InTurns(
      kShelfRepetitions, [&] { return AddShelfOnce(shelf); }, [&] { return ReadShelfOnce(shelf); }, m, b);
  RatioRow("korvane add, 200 images of 50 files", Summarise(m), Summarise(b), "ms", 1.5, "one mdir run of each image");
}

// The same 200 floppies as ImageDisk images (made once, before the timing).
struct ImdShelf {
  ImdShelf() {
    BigShelf& raw = TheBigShelf();
    std::filesystem::create_directory(dir());
    for (std::size_t i = 0; i < raw.images.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/disk%03zu.imd", i);
      test::MakeArchivalImage(raw.images[i], ArchivalFormat::kImageDisk, dir() + name);
      images.push_back(dir() + name);
    }
  }
  std::string dir() const { return TheBigShelf().scratch / "imdshelf"; }
  std::vector<std::string> images;
};

// One `korvane add` of the ImageDisk shelf into a fresh catalogue.
double AddImdShelfOnce(const ImdShelf& shelf) {
  BigShelf& big = TheBigShelf();
  std::string dir = big.scratch / "catalogue";
  big.FreshCatalogue(dir);
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", "."}) FlushHostFile(dir + "/" + name);
  auto start = Clock::now();
  ProcessResult run = RunProcess({KORV_BIN_DIR "/korvane", "-C", dir, "add", "--quiet", shelf.dir()}, {}, {},
                                 std::chrono::minutes(10));
  double ms = MsSince(start);
  if (run.exitStatus != 0 || run.out.find("added 200 disks") == std::string::npos) {
    std::fprintf(stderr, "bench_images: korvane add of the ImageDisk shelf failed: %s%s\n", run.out.c_str(),
                 run.err.c_str());
    std::exit(1);
  }
  return ms;
}

// The shell loop: dsktrans of each image (output to /dev/null), then mdir.
double ConvertAndReadImdShelfOnce(const ImdShelf& shelf) {
  const std::string raw = TheBigShelf().scratch / "loop.raw";
  auto start = Clock::now();
  for (const std::string& image : shelf.images) {
    DsktransOnce(image, "imd", raw);
    ProcessResult run = RunProcess({"mdir", "-i", raw, "::"}, MdirEnvironment());
    if (run.exitStatus != 0) {
      std::fprintf(stderr, "bench_images: mdir failed on %s\n", raw.c_str());
      std::exit(1);
    }
  }
  return MsSince(start);
}

void AddImdShelfFigure() {
  ImdShelf shelf;
  std::vector<double> m, b;
  InTurns(
      kShelfRepetitions, [&] { return AddImdShelfOnce(shelf); }, [&] { return ConvertAndReadImdShelfOnce(shelf); }, m,
      b);
  RatioRow("korvane add, 200 ImageDisk images of 50 files", Summarise(m), Summarise(b), "ms", 1.2,
           "for each image: dsktrans to a raw image (output to /dev/null), then mdir");
}

}  // namespace
}  // namespace korv::bench

int main() {
  korv::bench::ConvertFigures();
  korv::bench::AddShelfFigure();
  korv::bench::AddImdShelfFigure();
  return 0;
}
