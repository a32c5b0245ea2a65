// Whole-process figures of the korvane tool on a full catalogue (999 disks
// in 32767 records), each beside its baseline in the same run, the runs of
// the two interleaved:
//  - `korvane find --name WS*` against `grep -ci ws` over the catalogue's
//    CSV export, the obvious other way to search it;
//  - `korvane export -o FILE` in each form (HTML, JSON, CSV), the way the
//    README uses it: the tool writes a temporary file beside the name,
//    flushes it and renames it, so the file is whole or not there at all.
//    The floor is the least work for that result: the same bytes (the
//    export's own, made before the timing) copied by a process of this
//    program into a temporary file, flushed and renamed, as `cp` and a
//    flush would (bench_cli --write-like-output SRC DST). Peak memory of
//    the JSON export is set against the same export of a catalogue of one
//    disk: it must not grow with the catalogue;
//  - `korvane check` against `wc -l` of the three data files (reading them
//    once and looking at every byte);
//  - `korvane dupes` against the same question put to the sqlite3 shell
//    over a database of the same files (GROUP BY name and extension,
//    disks counted), the other way a user would ask it.
// The catalogue is left to settle (three seconds) before the first figure,
// so that every run reads it once, as a catalogue at rest is read. The
// keystroke filter of the exported page is measured in the browser test
// (tests/browser), where a browser is.
//
// Usage: bench_cli BIN_DIR
#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_run.h"
#include "bench/figure_rows.h"
#include "tests/support/full_catalogue.h"
#include "tests/support/korvane_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korv::bench::RatioRow;
using korv::bench::Summarise;

constexpr int kRepetitions = 21;

struct RunResult {
  double ms = 0;
  long peakKib = 0;  // the child's peak resident memory
};

// Runs argv with its standard output into `outPath`; the wall time in ms
// and the peak memory of the child.
RunResult Run(const std::vector<std::string>& argv, const std::string& outPath) {
  const korv::bench::ChildRun run = korv::bench::RunChild(argv, {outPath, ""});
  if (!run.started || run.status > 1) {
    std::fprintf(stderr, "bench_cli: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {run.ms, run.peakKiB};
}

double TimedRun(const std::vector<std::string>& argv, const std::string& outPath) { return Run(argv, outPath).ms; }

// The floor of `-o`: SRC's bytes written into a temporary file beside DST,
// flushed, and renamed to DST.
int WriteLikeOutput(const char* source, const char* destination) {
  std::ifstream in(source, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  const std::string temporary = std::string(destination) + ".floor-tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  for (std::size_t at = 0; at < text.size();) {
    ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return 1;
    at += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return 1;
  return std::rename(temporary.c_str(), destination) == 0 ? 0 : 1;
}

// The two commands run in turns, so that the machine's moods fall on both.
void Figure(const std::string& figure, const std::vector<std::string>& measured, const std::vector<std::string>& baseline,
            const std::string& outPath, double maxRatio, const std::string& baselineIs) {
  TimedRun(measured, outPath);  // warm the page cache
  TimedRun(baseline, outPath);
  std::vector<double> m, b;
  for (int i = 0; i < kRepetitions; ++i) {
    m.push_back(TimedRun(measured, outPath));
    b.push_back(TimedRun(baseline, outPath));
  }
  RatioRow(figure, Summarise(m), Summarise(b), "ms", maxRatio, baselineIs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-like-output") return WriteLikeOutput(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_cli BIN_DIR\n");
    return 2;
  }
  const std::string bin = argv[1];
  const std::string korvane = bin + "/korvane";
  const std::string self = bin + "/bench_cli";
  fs::path work = fs::temp_directory_path() / ("korv-bench-cli-" + std::to_string(getpid()));
  fs::create_directories(work / "catalogue");
  const std::string catalogue = (work / "catalogue").string();
  const std::string out = (work / "out").string();
  korv::test::WriteCatalogueFiles(catalogue, *korv::test::FullCatalogue());
  const std::string csv = (work / "catalogue.csv").string();
  TimedRun({korvane, "-C", catalogue, "export", "--format", "csv", "-o", csv}, out);
  // The catalogue at rest, as a user's is between its changes: a reader
  // takes a catalogue changed within the last three seconds only when two
  // readings agree (its files' times may not show a change yet), and the
  // figures that followed the writing within those seconds (the find, the
  // exports, the check, by the machine's speed) timed some of their runs
  // with two readings and the rest with one.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));

  Figure("korvane find --name (32767 records)", {korvane, "-C", catalogue, "find", "--name", "WS*"},
         {"grep", "-ci", "ws", csv}, out, 2.0, "grep -ci over the CSV export");

  // The exports with -o, each against its own bytes written the same way.
  struct Form {
    const char* format;
    double maxRatio;
  };
  for (const Form form : {Form{"html", 3.0}, Form{"json", 3.0}, Form{"csv", 2.0}}) {
    const std::string made = (work / (std::string("made.") + form.format)).string();
    const std::string target = (work / (std::string("export.") + form.format)).string();
    const std::string copy = (work / (std::string("copy.") + form.format)).string();
    TimedRun({korvane, "-C", catalogue, "export", "--format", form.format, "-o", made}, out);
    std::printf("export --format %s of the full catalogue: %ju bytes\n", form.format,
                static_cast<std::uintmax_t>(fs::file_size(made)));
    Figure(std::string("korvane export --format ") + form.format + " -o FILE (999 disks)",
           {korvane, "-C", catalogue, "export", "--format", form.format, "-o", target},
           {self, "--write-like-output", made, copy}, out, form.maxRatio,
           "the same bytes written to a temporary file, flushed and renamed");
  }

  // Peak memory of the JSON export: the full catalogue against one disk.
  {
    const std::string small = (work / "small").string();
    fs::create_directories(small);
    korv::test::WriteCatalogueFiles(small, *korv::test::FullCatalogue(1, 40));
    std::vector<double> fullKib, smallKib;
    for (int i = 0; i < 5; ++i) {
      fullKib.push_back(static_cast<double>(
          Run({korvane, "-C", catalogue, "export", "--format", "json", "-o", (work / "m.json").string()}, out).peakKib));
      smallKib.push_back(static_cast<double>(
          Run({korvane, "-C", small, "export", "--format", "json", "-o", (work / "s.json").string()}, out).peakKib));
    }
    RatioRow("peak memory, export --format json -o, 999 disks", Summarise(fullKib), Summarise(smallKib), "KiB", 1.5,
             "the same export of a catalogue of one disk");
  }

  Figure("korvane check (999 disks, 32767 records)", {korvane, "-C", catalogue, "check"},
         {"wc", "-l", catalogue + "/FIUSE.DAT", catalogue + "/DSKPRT.DAT", catalogue + "/RFILE.DAT"}, out, 2.0,
         "wc -l of the three data files");

  // dupes against sqlite3's GROUP BY over a database of the same files.
  {
    const std::string database = (work / "files.db").string();
    const std::string load = (work / "load.sql").string();
    std::ofstream(load) << ".mode csv\n.import " << csv << " files\n"
                        << "CREATE INDEX byname ON files(name, extension);\n";
    TimedRun({"sqlite3", "-batch", database, ".read " + load}, out);
    Figure("korvane dupes (999 disks)", {korvane, "-C", catalogue, "dupes"},
           {"sqlite3", "-batch", database,
            "SELECT name, extension, count(DISTINCT disk) AS n, group_concat(DISTINCT disk) FROM files "
            "GROUP BY name, extension HAVING n > 1 ORDER BY n DESC, name, extension;"},
           out, 1.5, "sqlite3: GROUP BY name and extension over the same files");
  }

  // Commentary: how much of a run is the start of the program alone (the
  // loading of its shared libraries), beside a program that does nothing.
  std::vector<double> start, nothing;
  for (int i = 0; i < kRepetitions; ++i) {
    start.push_back(TimedRun({korvane, "--version"}, out));
    nothing.push_back(TimedRun({"true"}, out));
  }
  std::printf("start of korvane alone (--version): %.2f ms; of true: %.2f ms (medians)\n", Summarise(start).median,
              Summarise(nothing).median);

  fs::remove_all(work);
  return 0;
}
