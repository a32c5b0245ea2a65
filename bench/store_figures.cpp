// Whole-process figures of the side store's questions over a shelf of
// 10000 disks with 500000 files: twenty catalogues of 500 disks, 50 files
// a disk (a catalogue holds at most 999 disks, and 32767 records hold about
// 500 disks of 50 files), each with its KORVANE.DB, as side_store_fixture.h
// makes them (a third of the contents shared, every 50th disk the same
// image as the one before). Each question is asked of every catalogue in
// turn, once by korvane and once by the sqlite3 shell over the same
// database with the same question in SQL; the figure is the time of the
// twenty runs, the runs of the two interleaved:
//  - dupes --content: files of one size and SHA-1 on several disks;
//  - dupes --disks: disks of one image SHA-1, and pairs of disks whose
//    contents are the same or all on the other;
//  - find --sha1: the files of one content (one of the shared ones);
//  - identify DAT: a DAT file of 700 sets (250 images of disks, 200 sets of
//    a disk's files, 250 of neither) against each catalogue. The shell
//    cannot read XML; its floor is the DAT's roms imported from a CSV file
//    of the same roms (.import), indexed, and joined with the images and
//    the files: the matching without the XML parsing.
// korvane's runs include what the shell's do not: reading the catalogue and
// the fingerprint rule (the facts that count) over every disk, or for find
// over the disks with hits.
//
// Usage: bench_store BIN_DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figure_rows.h"
#include "tests/support/full_catalogue.h"
#include "tests/support/korvane_run.h"
#include "tests/support/side_store_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korv::bench::RatioRow;
using korv::bench::Summarise;

constexpr int kCatalogues = 20;
constexpr int kDisksEach = 500;
constexpr int kFilesEach = 50;
constexpr int kRepetitions = 5;
constexpr double kMostRatio = 3.0;

// Runs argv with `inPath` as its standard input (when given) and its
// output into /dev/null; the wall time in ms.
double Run(const std::vector<std::string>& argv, const std::string& inPath = "") {
  const korv::bench::ChildRun run = korv::bench::RunChild(argv, {"/dev/null", inPath});
  if (!run.started || run.status > 1) {
    std::fprintf(stderr, "bench_store: %s %s failed\n", argv[0].c_str(), argv.size() > 3 ? argv[3].c_str() : "");
    std::exit(1);
  }
  return run.ms;
}

struct Question {
  std::string figure;
  std::vector<std::string> korvane;  // after -C DIR
  std::string sql;                   // for the shell, on its standard input
};

void Ask(const Question& q, const std::string& bin, const std::vector<std::string>& dirs, const std::string& work) {
  const std::string sqlPath = work + "/question.sql";
  std::ofstream(sqlPath) << q.sql;
  auto korvane = [&] {
    double ms = 0;
    for (const std::string& dir : dirs) {
      std::vector<std::string> argv = {bin + "/korvane", "-C", dir};
      argv.insert(argv.end(), q.korvane.begin(), q.korvane.end());
      ms += Run(argv);
    }
    return ms;
  };
  auto shell = [&] {
    double ms = 0;
    for (const std::string& dir : dirs) ms += Run({"sqlite3", "-batch", dir + "/KORVANE.DB"}, sqlPath);
    return ms;
  };
  korvane();  // warm the page cache
  shell();
  std::vector<double> m, b;
  for (int i = 0; i < kRepetitions; ++i) {
    m.push_back(korvane());
    b.push_back(shell());
  }
  RatioRow(q.figure, Summarise(m), Summarise(b), "ms", kMostRatio, "the same question to the sqlite3 shell");
}

std::string Xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The DAT file and the CSV of its roms for the shell.
void WriteDat(const std::vector<korv::test::StoredDisk>& disks, const std::string& datPath, const std::string& csvPath) {
  std::ofstream dat(datPath), csv(csvPath);
  dat << "<?xml version=\"1.0\"?>\n<datafile><header><name>Shelf</name></header>\n";
  auto rom = [&](const std::string& game, const std::string& name, std::int64_t size, const std::string& sha1) {
    dat << "<rom name=\"" << Xml(name) << "\" size=\"" << size << "\" sha1=\"" << sha1 << "\"/>";
    csv << '"' << game << "\",\"" << name << "\"," << size << ",,," << sha1 << "\n";
  };
  for (int k = 0; k < 250; ++k) {
    const korv::test::StoredDisk& d = disks[static_cast<std::size_t>(2 * k)];
    std::string game = "Image " + std::to_string(d.number);
    dat << "<game name=\"" << game << "\">";
    rom(game, "disk" + std::to_string(d.number) + ".img", 1474560, d.imageSha1);
    dat << "</game>\n";
  }
  for (int k = 0; k < 200; ++k) {
    const korv::test::StoredDisk& d = disks[static_cast<std::size_t>(2 * k + 1)];
    std::string game = "Files " + std::to_string(d.number);
    dat << "<game name=\"" << game << "\">";
    for (const korv::test::StoredFile& f : d.files) rom(game, f.name + "." + f.extension, *f.size, f.sha1);
    dat << "</game>\n";
  }
  for (int k = 0; k < 250; ++k) {
    std::string game = "Elsewhere " + std::to_string(k);
    dat << "<game name=\"" << game << "\">";
    rom(game, "other.img", 737280, korv::test::Sha1Like("elsewhere " + std::to_string(k)));
    dat << "</game>\n";
  }
  dat << "</datafile>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_store BIN_DIR\n");
    return 2;
  }
  const std::string bin = argv[1];
  char pattern[] = "/tmp/korv-bench-store-XXXXXX";
  const std::string work = mkdtemp(pattern);
  std::optional<korv::test::CatalogueData> data = korv::test::FullCatalogue(kDisksEach, 32767);
  if (!data) return 1;
  std::vector<korv::test::StoredDisk> facts = korv::test::FactsOfFullCatalogue(*data, kFilesEach);
  std::vector<std::string> dirs;
  for (int c = 0; c < kCatalogues; ++c) {
    std::string dir = work + "/catalogue" + std::to_string(c + 1);
    fs::create_directory(dir);
    korv::test::WriteCatalogueFiles(dir, *data);
    korv::test::WriteSideStore(dir + "/KORVANE.DB", *data, facts);
    dirs.push_back(dir);
  }
  const std::string dat = work + "/shelf.dat", csv = work + "/roms.csv";
  WriteDat(facts, dat, csv);
  // A content on many disks: the most common of the shared ones.
  std::string shared;
  {
    std::map<std::string, int> count;
    for (const auto& d : facts)
      for (const auto& f : d.files) ++count[f.sha1];
    int most = 0;
    for (const auto& [sha1, n] : count)
      if (n > most) most = n, shared = sha1;
  }
  std::printf("shelf: %d catalogues of %d disks, %d files a disk: %d disks, %d files\n", kCatalogues, kDisksEach,
              kFilesEach, kCatalogues * kDisksEach, kCatalogues * kDisksEach * kFilesEach);
  const std::vector<Question> questions = {
      {"store: dupes --content, 10000 disks / 500000 files", {"dupes", "--content"},
       "WITH shared AS (SELECT sha1, size FROM file WHERE is_dir = 0 AND size > 0 AND sha1 IS NOT NULL "
       "GROUP BY sha1, size HAVING count(DISTINCT disk) > 1) "
       "SELECT f.size, f.sha1, f.disk, f.path, f.name, f.ext FROM file f JOIN shared s "
       "ON s.sha1 = f.sha1 AND s.size = f.size ORDER BY f.size DESC, f.sha1, f.disk, f.seq;\n"},
      {"store: dupes --disks, 10000 disks / 500000 files", {"dupes", "--disks"},
       "SELECT image_sha1, group_concat(number, ' ') FROM disk WHERE image_sha1 IS NOT NULL "
       "GROUP BY image_sha1 HAVING count(*) > 1;\n"
       "WITH c AS (SELECT DISTINCT disk, sha1 FROM file WHERE is_dir = 0 AND size > 0 AND sha1 IS NOT NULL), "
       "n AS (SELECT disk, count(*) k FROM c GROUP BY disk), "
       "p AS (SELECT a.disk x, b.disk y, count(*) common FROM c a JOIN c b ON a.sha1 = b.sha1 AND a.disk < b.disk "
       "GROUP BY a.disk, b.disk) "
       "SELECT p.x, p.y, p.common FROM p JOIN n nx ON nx.disk = p.x JOIN n ny ON ny.disk = p.y "
       "WHERE p.common = min(nx.k, ny.k) ORDER BY p.common DESC;\n"},
      {"store: find --sha1, 10000 disks / 500000 files", {"find", "--sha1", shared},
       "SELECT disk, path, name, ext, size, mtime, crc32, md5, sha1 FROM file WHERE is_dir = 0 AND sha1 = '" + shared +
           "' ORDER BY disk, seq;\n"},
      {"store: identify (700 sets), 10000 disks / 500000 files", {"identify", dat},
       "CREATE TEMP TABLE rom (game TEXT, name TEXT, size INTEGER, crc TEXT, md5 TEXT, sha1 TEXT);\n"
       ".import --csv " + csv + " rom\n"
       "CREATE INDEX temp.rom_sha1 ON rom(sha1);\n"
       "SELECT d.number, r.game, r.name FROM disk d JOIN rom r ON r.sha1 = d.image_sha1;\n"
       "SELECT f.disk, r.game, count(*) FROM file f JOIN rom r ON r.sha1 = f.sha1 WHERE f.is_dir = 0 "
       "GROUP BY f.disk, r.game;\n"},
  };
  for (const Question& q : questions) Ask(q, bin, dirs, work);
  fs::remove_all(work);
  return 0;
}
