// Whole-process figures of `korvane add` over large shelves, with every
// checksum the side store keeps (CRC32, MD5 and SHA-1 of each image and of
// each file on it, XXH3-128 of the image):
//
// - 2000 raw 1.44M images of 50 files each (about 900 KB of files an
//   image), catalogued as a user catalogues a shelf larger than one
//   catalogue: four catalogues of 500, one `korvane add` of a folder of 500
//   images each; the figure is the four runs, one after the other. Its
//   floor is the least work that gives the same checksums: one process
//   reading every image's bytes once and computing the same checksums over
//   them, the image's and each file's, with the same libraries, on one
//   thread (where each file's bytes lie is found before the timing, so the
//   floor walks no FAT). The images are in the page cache for both (a run
//   of each before the timed ones); the two sides run in turns.
// - 10000 such images (twenty catalogues of 500): the peak memory of each
//   run (ru_maxrss of the finished child), the largest of the twenty, set
//   against the peak of an add of 100 images: the memory of an add must
//   not grow with the shelf. Memory is measured, not hashing: the images
//   hold little (50 small files) and are written sparse, so the 10000 take
//   a few hundred MB of disk.
//
// The images are made from a few dozen distinct ones (mformat and mcopy
// through tests/support/fat_images.h), each copy with bytes of its own
// changed in one file, so that every image and that file checksum
// differently. Everything is made under one scratch directory and removed
// at the end.
//
// Usage: bench_shelf BIN_DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/child_run.h"
#include "bench/figure_rows.h"
#include "platform/host/checksums.h"
#include "platform/host/process.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korv::bench::RatioRow;
using korv::bench::Summarise;
using korv::bench::Summary;
using Clock = std::chrono::steady_clock;

std::string gSelf;  // this program, as /proc/self/exe names it

constexpr int kDistinctImages = 64;
constexpr int kFilesEach = 50;
constexpr int kDisksPerCatalogue = 500;
constexpr int kChecksumImages = 2000;
constexpr int kMemoryImages = 10000;
constexpr int kSmallShelf = 100;
constexpr int kRepetitions = 3;
constexpr std::size_t kImageBytes = 1474560;
constexpr std::size_t kBlock = 4096;  // of a sparse file
// Marks the bytes of each copy's own in its first file.
constexpr std::string_view kCopyMark = "COPY#00000#";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_shelf: %s\n", why.c_str());
  std::exit(1);
}

// Runs argv, its output into /dev/null; its exit status, its peak memory
// in KiB (ru_maxrss of the child, from wait4) and its wall time in ms.
struct Finished {
  int status = -1;
  long peakKiB = 0;
  double ms = 0;
};

// A child's ru_maxrss counts the memory of the process it was spawned
// from until its exec (the bench holds the originals, about 100 MB): the
// adds whose memory is measured are spawned by a small process of their
// own (this program run again as `bench_shelf --peak-of ARGV...`), which
// prints what it waited for.
int PeakOf(char** argv) {
  std::vector<std::string> args;
  for (char** a = argv; *a != nullptr; ++a) args.emplace_back(*a);
  const korv::bench::ChildRun run = korv::bench::RunChild(args);
  if (!run.started) return 1;
  std::printf("%d %ld\n", run.status, run.peakKiB);
  return 0;
}

Finished Run(const std::vector<std::string>& argv) {
  const korv::bench::ChildRun run = korv::bench::RunChild(argv);
  if (!run.started) Fail("cannot run " + argv[0]);
  Finished f;
  f.ms = run.ms;
  f.status = run.status;
  f.peakKiB = run.peakKiB;
  return f;
}

// argv run through `bench_shelf --peak-of`: its status and peak memory
// (the time includes the small process's start).
Finished RunForPeak(const std::vector<std::string>& argv) {
  std::vector<std::string> through = {gSelf, "--peak-of"};
  through.insert(through.end(), argv.begin(), argv.end());
  const auto start = Clock::now();
  korv::ProcessResult run = korv::RunProcess(through, {}, {}, std::chrono::minutes(10));
  Finished f;
  f.ms = MsSince(start);
  if (run.exitStatus != 0 || std::sscanf(run.out.c_str(), "%d %ld", &f.status, &f.peakKiB) != 2)
    Fail("cannot run " + argv[0] + " for its peak memory");
  return f;
}

// A catalogue with room for 500 disks of 50 files (32767 records), flushed
// to the disk, so that the add's first flush is of its own writes.
void FreshCatalogue(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directory(dir);
  korv::test::WriteHostFile(dir + "/FIUSE.DAT", "01JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n32767\r\n5.25\r\n");
  korv::test::WriteHostFile(dir + "/DSKPRT.DAT", "0\r\n0\r\n");
  korv::test::WriteHostFile(dir + "/RFILE.DAT", std::string(32767 * 32, ' '));
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", ""}) {
    int fd = open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
}

// A few pseudo-random bytes, the same for the same seed.
std::string Bytes(std::size_t n, std::uint64_t seed) {
  std::string out(n, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

// Where a file's bytes lie in an image: its pieces (offset, length).
using Extents = std::vector<std::pair<std::size_t, std::size_t>>;

std::uint32_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

// The root's files of a 1.44M FAT12 image as mformat lays it out, and where
// their bytes lie (the floor's list, made before the timing).
std::vector<Extents> FilesOf(const std::string& image) {
  const std::size_t sector = Le16(image, 11), reserved = Le16(image, 14), fats = static_cast<std::uint8_t>(image[16]);
  const std::size_t rootEntries = Le16(image, 17), fatSectors = Le16(image, 22);
  const std::size_t cluster = sector * static_cast<std::uint8_t>(image[13]);
  const std::size_t fat = reserved * sector, root = fat + fats * fatSectors * sector;
  const std::size_t data = root + (rootEntries * 32 + sector - 1) / sector * sector;
  std::vector<Extents> files;
  for (std::size_t at = root; at < root + rootEntries * 32; at += 32) {
    const auto first = static_cast<std::uint8_t>(image[at]);
    if (first == 0) break;
    const auto attributes = static_cast<std::uint8_t>(image[at + 11]);
    if (first == 0xE5 || (attributes & 0x18) || (attributes & 0x0F) == 0x0F) continue;
    std::size_t left = Le16(image, at + 28) | static_cast<std::size_t>(Le16(image, at + 30)) << 16;
    Extents extents;
    for (std::uint32_t c = Le16(image, at + 26); left > 0 && c >= 2 && c < 0xFF8;) {
      const std::size_t n = std::min(left, cluster);
      if (!extents.empty() && extents.back().first + extents.back().second == data + (c - 2) * cluster)
        extents.back().second += n;
      else
        extents.emplace_back(data + (c - 2) * cluster, n);
      left -= n;
      const std::uint32_t v = Le16(image, fat + c * 3 / 2);
      c = (c & 1) ? v >> 4 : v & 0xFFF;
    }
    files.push_back(std::move(extents));
  }
  return files;
}

// The distinct images: 50 files of 8 to 31 KB (about 900 KB), bytes of
// their own, the first file beginning with the copy mark.
struct Originals {
  korv::test::ScratchDirectory scratch;
  std::vector<std::string> bytes;        // each image's bytes
  std::vector<std::size_t> markAt;       // where its copy mark is
  std::vector<std::vector<Extents>> files;
  std::vector<std::vector<std::size_t>> blocksHeld;  // its 4 KB blocks not all zeros
  explicit Originals(bool small) {
    for (int d = 0; d < kDistinctImages; ++d) {
      const std::string path = scratch / ("original" + std::to_string(d) + ".img");
      korv::test::FatImage image(path, korv::test::FatFormat::k1440K, "SHELF" + std::to_string(100 + d));
      std::vector<korv::test::FatFile> list;
      for (int i = 0; i < kFilesEach; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FILE%04d.DAT", i + 1);
        const std::size_t size = small ? 200 + 10 * static_cast<std::size_t>(i) : 8000 + 600 * static_cast<std::size_t>(i % 40);
        std::string content = Bytes(size, static_cast<std::uint64_t>(d * 1000 + i));
        if (i == 0) content.replace(0, kCopyMark.size(), kCopyMark);
        list.emplace_back(name, std::move(content));
      }
      image.Add(list);
      bytes.push_back(korv::test::ReadHostFile(path));
      if (bytes.back().size() != kImageBytes) Fail("an original image is not of 1.44M");
      markAt.push_back(bytes.back().find(kCopyMark));
      if (markAt.back() == std::string::npos) Fail("no copy mark in an original image");
      files.push_back(FilesOf(bytes.back()));
      if (files.back().size() != static_cast<std::size_t>(kFilesEach)) Fail("an original image lost files");
      blocksHeld.emplace_back();
      for (std::size_t at = 0; at < kImageBytes; at += kBlock) {
        const char* block = bytes.back().data() + at;
        if (std::any_of(block, block + std::min(kBlock, kImageBytes - at), [](char c) { return c != 0; }))
          blocksHeld.back().push_back(at);
      }
    }
  }
  // Copy `n`'s bytes: its original's with the number in the mark.
  std::string Copy(int n) const {
    std::string out = bytes[static_cast<std::size_t>(n % kDistinctImages)];
    char mark[16];
    std::snprintf(mark, sizeof mark, "COPY#%05d#", n);
    out.replace(markAt[static_cast<std::size_t>(n % kDistinctImages)], kCopyMark.size(), mark);
    return out;
  }
};

// Writes `bytes` to `path` as a sparse file: only the 4 KB blocks in
// `written` (those not all zeros), the rest holes.
void WriteSparse(const std::string& path, const std::string& bytes, const std::vector<std::size_t>& written) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot write " + path);
  for (std::size_t at : written) {
    const std::size_t n = std::min(kBlock, bytes.size() - at);
    if (pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) Fail("cannot write " + path);
  }
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) Fail("cannot write " + path);
  close(fd);
}

// A shelf of `count` copies in folders of 500 (part1, part2, ...).
std::vector<std::string> MakeShelf(const Originals& originals, const std::string& dir, int count, bool sparse) {
  std::vector<std::string> parts;
  for (int n = 0; n < count; ++n) {
    if (n % kDisksPerCatalogue == 0) {
      parts.push_back(dir + "/part" + std::to_string(parts.size() + 1));
      fs::create_directories(parts.back());
    }
    char name[32];
    std::snprintf(name, sizeof name, "/disk%05d.img", n);
    if (sparse)
      WriteSparse(parts.back() + name, originals.Copy(n), originals.blocksHeld[static_cast<std::size_t>(n % kDistinctImages)]);
    else korv::test::WriteHostFile(parts.back() + name, originals.Copy(n));
  }
  return parts;
}

// The page cache of a folder's images given back: the 14 GB that the
// 10000 sparse images read as are not kept at once on a shared machine.
void DropFromCache(const std::string& dir) {
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    int fd = open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

// The adds of a shelf's parts, one catalogue each, one after the other:
// the time of all, and the largest peak memory of one.
Finished AddShelf(const std::string& bin, const std::vector<std::string>& parts, const std::string& work,
                  bool measureMemory = false, bool dropAfter = false) {
  Finished all;
  all.status = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string catalogue = work + "/catalogue" + std::to_string(p + 1);
    FreshCatalogue(catalogue);
    Finished f = measureMemory ? RunForPeak({bin + "/korvane", "-C", catalogue, "add", "--quiet", parts[p]})
                               : Run({bin + "/korvane", "-C", catalogue, "add", "--quiet", parts[p]});
    if (f.status != 0) Fail("korvane add of " + parts[p] + " ended with status " + std::to_string(f.status));
    all.ms += f.ms;
    all.peakKiB = std::max(all.peakKiB, f.peakKiB);
    if (dropAfter) DropFromCache(parts[p]);
  }
  for (std::size_t p = 0; p < parts.size(); ++p) fs::remove_all(work + "/catalogue" + std::to_string(p + 1));
  return all;
}

// The floor: every image read once into memory (one buffer for all) and
// its checksums and its files' computed, on this one thread.
double HashShelf(const Originals& originals, const std::vector<std::string>& parts, int count) {
  std::string buffer(kImageBytes, '\0');
  std::size_t checked = 0;
  const auto start = Clock::now();
  for (int n = 0; n < count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/disk%05d.img", n);
    const std::string path = parts[static_cast<std::size_t>(n / kDisksPerCatalogue)] + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot read " + path);
    std::size_t size = 0;
    for (ssize_t got; size < buffer.size() && (got = read(fd, buffer.data() + size, buffer.size() - size)) > 0;)
      size += static_cast<std::size_t>(got);
    close(fd);
    const std::string_view image(buffer.data(), size);
    korv::Checksums sums = korv::ChecksumsOfBytes(image, true);
    checked += sums.sha1.size();
    for (const Extents& file : originals.files[static_cast<std::size_t>(n % kDistinctImages)]) {
      korv::ChecksumsOf fileSums;
      for (const auto& [at, length] : file) fileSums.Add(image.substr(at, length));
      checked += fileSums.Finish().md5.size();
    }
  }
  const double ms = MsSince(start);
  if (checked == 0) Fail("nothing was checksummed");
  return ms;
}

void ChecksumFigure(const std::string& bin, const std::string& work) {
  Originals originals(false);
  const std::vector<std::string> parts = MakeShelf(originals, work + "/shelf", kChecksumImages, false);
  std::printf("shelf: %d images of 1.44M, %d files each, in %zu catalogues of %d\n", kChecksumImages, kFilesEach,
              parts.size(), kDisksPerCatalogue);
  std::fflush(stdout);
  std::vector<double> m, b;
  auto add = [&] { return AddShelf(bin, parts, work).ms; };
  auto floor = [&] { return HashShelf(originals, parts, kChecksumImages); };
  add();  // the page cache warmed, for both
  floor();
  for (int i = 0; i < kRepetitions; ++i) {
    if (i % 2 == 0) {
      m.push_back(add());
      b.push_back(floor());
    } else {
      b.push_back(floor());
      m.push_back(add());
    }
  }
  RatioRow("korvane add, all checksums, 2000 images (4 catalogues)", Summarise(m), Summarise(b), "ms",
           2, "one process reading each image once, checksumming it and each file on it (CRC32, MD5, SHA-1, XXH3)");
  fs::remove_all(work + "/shelf");
}

void MemoryFigure(const std::string& bin, const std::string& work) {
  Originals originals(true);
  const std::vector<std::string> parts = MakeShelf(originals, work + "/shelf", kMemoryImages, true);
  std::printf("shelf: %d sparse images of 1.44M, %d small files each, in %zu catalogues of %d\n", kMemoryImages,
              kFilesEach, parts.size(), kDisksPerCatalogue);
  std::fflush(stdout);
  // The small shelf: the first 100 images of the first part.
  const std::string small = work + "/small";
  fs::create_directory(small);
  for (int n = 0; n < kSmallShelf; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/disk%05d.img", n);
    fs::copy_file(parts[0] + name, small + name);
  }
  std::vector<double> smallPeaks;
  for (int i = 0; i < kRepetitions; ++i)
    smallPeaks.push_back(static_cast<double>(AddShelf(bin, {small}, work, true).peakKiB));
  const Finished whole = AddShelf(bin, parts, work, true, true);
  std::printf("add of %d images in %zu catalogues: %.0f ms\n", kMemoryImages, parts.size(), whole.ms);
  Summary measured;
  measured.median = static_cast<double>(whole.peakKiB);
  measured.repetitions = 1;
  RatioRow("peak memory, korvane add of 10000 images (largest run)", measured,
           Summarise(smallPeaks), "KiB", 1.25,
           "korvane add of 100 images (sparse images of 50 small files: memory, not hashing)");
  fs::remove_all(work + "/shelf");
  fs::remove_all(small);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0) return PeakOf(argv + 2);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_shelf BIN_DIR\n");
    return 2;
  }
  const std::string bin = argv[1];
  gSelf = fs::read_symlink("/proc/self/exe").string();
  korv::test::ScratchDirectory work;
  ChecksumFigure(bin, work.path());
  MemoryFigure(bin, work.path());
  return 0;
}
