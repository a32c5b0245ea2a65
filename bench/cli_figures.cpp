// Whole-process figures of the korvane tool on a full catalogue (999 disks
// in 32767 records), each beside its baseline in the same run, the runs of
// the two interleaved:
//  - `korvane find --name WS*` against `grep -ci ws` over the catalogue's
//    CSV export, the obvious other way to search it;
//  - `korvane export --format html` into a file against writing the same
//    number of bytes into a file (head -c of /dev/zero). Both write to
//    their standard output, opened on the same file: the page goes out in
//    chunks as it is made, head's bytes likewise, and neither flushes. With
//    -o the tool writes a temporary file beside the name, flushes it and
//    renames it (the file is then whole or not there at all); that flush is
//    a guarantee -o keeps and the baseline does not give, so the figure
//    times the form that does the same work as its baseline.
// The keystroke filter of the exported page is measured in the browser
// test (tests/browser), where a browser is.
//
// Usage: bench_cli BIN_DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figure_rows.h"
#include "tests/support/full_catalogue.h"
#include "tests/support/korvane_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korv::bench::RatioRow;
using korv::bench::Summarise;

constexpr int kRepetitions = 21;

// Runs argv with its standard output into `outPath`; the wall time in ms.
double TimedRun(const std::vector<std::string>& argv, const std::string& outPath) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "bench_cli: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return ms;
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
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_cli BIN_DIR\n");
    return 2;
  }
  const std::string bin = argv[1];
  const std::string korvane = bin + "/korvane";
  fs::path work = fs::temp_directory_path() / ("korv-bench-cli-" + std::to_string(getpid()));
  fs::create_directories(work / "catalogue");
  const std::string catalogue = (work / "catalogue").string();
  const std::string out = (work / "out").string();
  korv::test::WriteCatalogueFiles(catalogue, *korv::test::FullCatalogue());
  const std::string csv = (work / "catalogue.csv").string();
  TimedRun({korvane, "-C", catalogue, "export", "--format", "csv", "-o", csv}, out);

  Figure("korvane find --name (32767 records)", {korvane, "-C", catalogue, "find", "--name", "WS*"},
         {"grep", "-ci", "ws", csv}, out, 2.0, "grep -ci over the CSV export");

  const std::string html = (work / "catalogue.html").string();
  TimedRun({korvane, "-C", catalogue, "export", "--format", "html", "-o", html}, out);
  const std::string bytes = std::to_string(fs::file_size(html));
  std::printf("HTML page of the full catalogue: %s bytes\n", bytes.c_str());
  Figure("korvane export --format html (999 disks)", {korvane, "-C", catalogue, "export", "--format", "html"},
         {"head", "-c", bytes, "/dev/zero"}, out, 3.0, "head -c of as many bytes into a file");

  // Commentary: the same page with -o, whole or not at all (a temporary
  // file flushed and renamed), beside the figure's form.
  std::vector<double> withFile;
  for (int i = 0; i < 7; ++i)
    withFile.push_back(TimedRun({korvane, "-C", catalogue, "export", "--format", "html", "-o", html}, out));
  std::printf("export --format html -o FILE (flushed, renamed): %.2f ms (median of 7)\n", Summarise(withFile).median);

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
