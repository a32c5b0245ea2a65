// The whole-process figures: KORVANE3 itself in a pseudo-terminal, the way a
// user meets it, set against trivial programs in the same kind of terminal.
// - key to screen: from the Enter that starts a search of a full catalogue
//   (32767 records) to the last byte of its first result screen, against a
//   key's round trip through a program that echoes it, each key sent after
//   the same quiet wait;
// - start-up: from exec to the status screen, the 4-second title wait
//   taken off, against exec to the first screen of a minimal ncurses program;
// - wakeups per second at every kind of prompt (context switches of the
//   idle process);
// - bytes and write calls per key typed into an entry, against the least a
//   frame that assumes nothing of the terminal sends: the glyph with the
//   attributes reset and the entry's colours set (from terminfo), one write;
// - CPU during a timed wait, bytes to draw the main menu against its
//   visible characters (counted from the virtual machine's screen), floppy
//   reads per captured disk, and peak memory during a compress.
// Figures are printed as FIGURE rows (bench/figure_rows.h).
//
// Usage: bench_process BIN_DIR
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_rows.h"
#include "bench/terminfo_floor.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace fs = std::filesystem;
using korv::bench::LimitRow;
using korv::bench::RatioRow;
using korv::bench::Summarise;
using korv::bench::Summary;
using korv::test::CatalogueData;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRepetitions = 7;
// The key to the first result screen is a fraction of a millisecond on a
// shared machine: more repetitions steady its median.
constexpr int kKeyToScreenRepetitions = 25;
const std::string kF2 = "\x1bOQ", kF4 = "\x1bOS", kF5 = "\x1b[15~", kF8 = "\x1b[19~", kF10 = "\x1b[21~";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A program running in a pseudo-terminal of 80 x 25.
class Session {
 public:
  Session(const std::string& program, const std::string& dir, const std::vector<std::string>& env) {
    struct winsize size = {25, 80, 0, 0};
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(master_);
  }
  Clock::time_point started() const { return started_; }
  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  // Reads what the program sends until it has been quiet for `quietMs` (or
  // `limitMs` have passed; 0: the first reading only); `last` receives the
  // time the last byte came.
  std::string Drain(int quietMs = 400, Clock::time_point* last = nullptr, int limitMs = 20000) {
    std::string out;
    auto start = Clock::now();
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      if (last) *last = Clock::now();
      out.append(buf, static_cast<std::size_t>(n));
      if (Clock::now() - start >= std::chrono::milliseconds(limitMs)) break;
    }
    return out;
  }
  // Reads until `text` has come; the time it came.
  Clock::time_point WaitFor(const std::string& text, int limitMs = 20000) {
    std::string seen;
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(limitMs)) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
      if (seen.find(text) != std::string::npos) return Clock::now();
    }
    return Clock::now();
  }
  // CPU seconds (user + system) used so far, from /proc.
  double CpuSeconds() const {
    std::string text = Proc("stat");
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Context switches of all the process's threads so far: each is a wakeup.
  long ContextSwitches() const {
    long total = 0;
    std::string dir = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : fs::directory_iterator(dir)) {
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          total += std::stol(line.substr(line.find(':') + 1));
      }
    }
    return total;
  }
  // Write system calls made so far (/proc/PID/io).
  long WriteCalls() const {
    std::istringstream io(Proc("io"));
    for (std::string line; std::getline(io, line);)
      if (line.rfind("syscw:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }
  // Waits for the end; the peak resident size in KiB.
  long Wait() {
    int status = 0;
    struct rusage usage = {};
    for (int i = 0; i < 200; ++i) {
      Drain(50, nullptr, 100);
      pid_t r = wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) {
        ended_ = true;
        return usage.ru_maxrss;
      }
    }
    kill(pid_, SIGKILL);
    wait4(pid_, &status, 0, &usage);
    ended_ = true;
    return -1;
  }

 private:
  std::string Proc(const char* name) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  Clock::time_point started_;
};

void WriteCatalogue(const CatalogueData& data, const std::string& dir) {
  fs::create_directories(dir);
  WriteFile(dir + "/FIUSE.DAT", data.SettingsBytes());
  WriteFile(dir + "/DSKPRT.DAT", data.PointerBytes());
  WriteFile(dir + "/RFILE.DAT", data.RecordFileBytes());
}

// `disks` disks of 112 files; the last one also holds LASTFILE.TXT.
CatalogueData Catalogue(int disks, int capacity, bool halfDeleted = false) {
  CatalogueData data;
  data.settings.recordCapacity = capacity;
  for (int d = 1; d <= disks; ++d) {
    korv::test::DiskSpec disk{.number = d, .volume = "VOLUME " + std::to_string(d), .freeBytes = " 12345",
                              .comment = "Comment", .files = {}};
    for (int f = 1; f <= (d == disks ? 111 : 112); ++f) disk.files.push_back({"FILE" + std::to_string(f), "TXT"});
    if (d == disks) disk.files.push_back({"LASTFILE", "TXT"});
    data.AddDisk(disk);
  }
  if (halfDeleted) {
    for (int d = 2; d <= disks; d += 2) {
      for (int n = data.pointers.firstRecord(d); n <= data.pointers.lastRecord(d); ++n)
        data.records[static_cast<std::size_t>(n - 1)] = std::string(32, ' ');
      data.pointers.Set(d, 0, 0);
    }
  }
  return data;
}

// 284 disks of 112 files fill 32660 of the file's 32767 records.
CatalogueData FullestCatalogue() { return Catalogue(284, 32767); }

// The visible (non-blank) characters of the main menu, read off the
// virtual machine's screen.
int MenuVisibleCharacters() {
  korv::test::CatalogueFixture f;
  f.RunFrom({korv::MainMenu});
  int count = 0;
  for (char ch : f.ScreenText()) count += ch != ' ' && ch != '\n';
  return count;
}

// The echo program's round trip of one key sent after the same 200 ms of
// quiet as the search's Enter, the mean of three. A key after a quiet wait
// finds both programs asleep and their memory out of the caches; keys sent
// back to back (as this floor was first measured, the mean of 20) find
// them awake and warm, and take about half as long: that set a cold path
// against a warm one.
double EchoRoundTripAfterQuiet(Session& echo) {
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    echo.Drain(200);
    auto sent = Clock::now();
    echo.Send("x");
    Clock::time_point back = sent;
    echo.Drain(20, &back);
    total += Seconds(back - sent);
  }
  return total / 3;
}

// Idle for `seconds` at the current prompt: wakeups per second.
double WakeupsPerSecond(Session& s, double seconds = 3) {
  s.Drain(300);
  long before = s.ContextSwitches();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return static_cast<double>(s.ContextSwitches() - before) / seconds;
}

void StartUpFigure(const std::string& program, const std::string& minimal, const fs::path& scratch) {
  WriteCatalogue(FullestCatalogue(), scratch / "start");
  std::vector<double> korvane, curses;
  for (int r = 0; r < 5; ++r) {
    {
      Session s(program, scratch / "start", {});
      Clock::time_point last = s.started();
      s.Drain(1500, &last);  // the title, then the wait
      s.Drain(6000, &last, 0);  // the status screen: the first bytes after the wait
      s.Drain(300, &last);
      korvane.push_back((Seconds(last - s.started()) - 4.0) * 1e3);
      s.Send(" ");
      s.Drain(300);
      s.Send(kF10);
      s.Wait();
    }
    {
      Session s(minimal, scratch / "start", {});
      Clock::time_point last = s.started();
      s.Drain(300, &last);
      curses.push_back(Seconds(last - s.started()) * 1e3);
      s.Send("q");
      s.Wait();
    }
  }
  RatioRow("start-up, exec to status screen (title wait taken off)", Summarise(korvane), Summarise(curses), "ms", 2,
           "exec to first screen of a minimal ncurses program");
}

// Prompts, typed entry, key to screen: one session walking through them.
void PromptFigures(const std::string& program, const std::string& echoProgram,
                   const fs::path& scratch) {
  WriteCatalogue(FullestCatalogue(), scratch / "prompts");
  Session s(program, scratch / "prompts", {});
  s.Drain(1500);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  std::vector<std::pair<std::string, double>> wakeups;
  wakeups.emplace_back("status screen", WakeupsPerSecond(s));
  s.Send(" ");
  std::string menu = s.Drain(500);
  wakeups.emplace_back("main menu", WakeupsPerSecond(s));

  int visible = MenuVisibleCharacters();
  RatioRow("bytes to draw the main menu", Summarise({static_cast<double>(menu.size())}),
           Summarise({static_cast<double>(visible)}), "bytes", 2, "its visible characters, from the screen");

  s.Send(kF4);
  wakeups.emplace_back("search menu", WakeupsPerSecond(s));
  s.Send(kF2);
  wakeups.emplace_back("typed entry", WakeupsPerSecond(s));

  // Bytes and write calls per key typed into the entry.
  std::vector<double> bytes, writes;
  for (char ch : std::string("FILE1")) {
    long before = s.WriteCalls();
    s.Send(std::string(1, ch));
    bytes.push_back(static_cast<double>(s.Drain(150).size()));
    writes.push_back(static_cast<double>(s.WriteCalls() - before));
  }
  // The floor: the glyph, sent with the look a frame sets when it assumes
  // nothing of the terminal's attributes (another program may have written
  // its own): the attributes reset, the entry's colours (bright yellow on
  // blue), as the terminal's own terminfo entry spells them, in one write.
  const double floorBytes = korv::bench::GlyphWithLookBytes("xterm-256color", 11, 4);
  RatioRow("bytes sent per key typed into an entry", Summarise(bytes), Summarise({floorBytes}), "bytes", 1,
           "the glyph with the look a frame that assumes nothing sets: sgr0, setaf, setab of the entry's colours");
  RatioRow("write calls per key typed into an entry", Summarise(writes), Summarise({1}), "calls", 1,
           "one write");

  s.Send("*\r");  // every FILE1* of every disk: pages of results
  s.WaitFor("CONTINUE");
  wakeups.emplace_back("results page prompt", WakeupsPerSecond(s));
  s.Send("M");
  s.Drain(300);

  // Key to first result screen: LASTFILE is on the last disk, so the whole
  // file is scanned before the first result is shown. The Enter comes after
  // 200 ms of quiet. Interleaved with the echo program's round trips, each
  // after the same quiet.
  Session echo(echoProgram, scratch / "prompts", {});
  echo.Drain(200);
  std::vector<double> search, round;
  s.Send(kF4);
  for (int r = 0; r < kKeyToScreenRepetitions; ++r) {
    s.Send(kF2);
    s.Drain(200);
    s.Send("LASTFILE");
    s.Drain(200);
    auto sent = Clock::now();
    s.Send("\r");
    Clock::time_point last = sent;
    s.Drain(300, &last);
    search.push_back(Seconds(last - sent) * 1e3);
    round.push_back(EchoRoundTripAfterQuiet(echo) * 1e3);
    if (r == 0) wakeups.emplace_back("search end prompt", WakeupsPerSecond(s));
    s.Send("+");
    s.Drain(200);
  }
  echo.Send("q");
  RatioRow("key to first result screen, search of 32767 records", Summarise(search), Summarise(round), "ms", 2,
           "a key's round trip through an echoing program, after the same quiet");

  s.Send("\x1b[18~");  // F7: back to the main menu
  s.Drain(300);
  s.Send(kF8);
  wakeups.emplace_back("volume list menu", WakeupsPerSecond(s));
  s.Send("\x1b[15~");  // F5: back to the main menu
  s.Drain(300);

  // A timed wait: the delete screen's "Disk not found!" for 3 seconds.
  s.Send(kF5);
  s.Drain(300);
  s.Send("999\r");
  double before = s.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(2900));
  LimitRow("CPU during a 3 s timed wait", Summarise({s.CpuSeconds() - before}), "s", 0.05);
  s.Drain(500);
  s.Send("0\r");
  s.Drain(500);
  s.Send(kF10);
  s.Wait();
  for (const auto& [prompt, rate] : wakeups)
    LimitRow("wakeups per second idle at the " + prompt, Summarise({rate}), "1/s", 1, "context switches over 3 s");
}

// Reads of the floppy per captured disk: mdir runs counted by a shim.
void FloppyReadsFigure(const std::string& program, const fs::path& scratch) {
  fs::create_directories(scratch / "shim");
  WriteCatalogue(Catalogue(0, 4000), scratch / "add");
  korv::test::FatImage image(scratch / "disk.img", korv::test::FatFormat::k1440K, std::string("BENCH"));
  image.AddNumbered(112);
  const std::string log = scratch / "mdir.log";
  WriteFile(scratch / "shim/mdir", "#!/bin/sh\necho run >> '" + log + "'\nexec /usr/bin/mdir \"$@\"\n");
  chmod((scratch / "shim/mdir").c_str(), 0755);
  std::string path = "PATH=" + (scratch / "shim").string() + ":" + std::getenv("PATH");
  Session s(program, scratch / "add", {path, "KORVANE_DRIVE_A=" + (scratch / "disk.img").string()});
  std::this_thread::sleep_for(std::chrono::seconds(5));
  s.Drain(500);
  s.Send(" ");
  s.Drain(500);
  s.Send(kF2);
  s.Drain(500);
  for (const char* key : {" ", "\r", "\r", "\r"}) {
    s.Send(key);
    s.Drain(800);
  }
  s.Send("m");
  s.Drain(500);
  s.Send(kF10);
  s.Wait();
  std::ifstream in(log);
  int runs = 0;
  for (std::string line; std::getline(in, line);) ++runs;
  // The disk must really have been added (line 3 of the settings: 1).
  std::ifstream settings(scratch / "add/FIUSE.DAT");
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(settings, line);
  bool added = line.rfind("1", 0) == 0;
  LimitRow(added ? "floppy reads per captured disk" : "floppy reads per captured disk (NOT ADDED)",
           Summarise({added ? static_cast<double>(runs) : 99.0}), "mdir", 1);
}

void PeakMemoryFigure(const std::string& program, const fs::path& scratch) {
  WriteCatalogue(Catalogue(130, 15000, true), scratch / "compress");
  Session s(program, scratch / "compress", {});
  std::this_thread::sleep_for(std::chrono::seconds(5));
  s.Drain(500);
  s.Send(" ");
  s.Drain(500);
  s.Send("\x1b[21;3~");  // ALT F10
  long kib = s.Wait();
  LimitRow("peak memory, compress of 15000 records", Summarise({kib > 0 ? static_cast<double>(kib) / 1024 : 999}),
           "MiB", 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_process BIN_DIR\n");
    return 2;
  }
  auto bin = [&](const char* name) { return fs::absolute(fs::path(argv[1]) / name).string(); };
  korv::test::ScratchDirectory scratch;
  std::fprintf(stderr, "whole-process figures: KORVANE3 in a pseudo-terminal (about two minutes)\n");
  StartUpFigure(bin("KORVANE3"), bin("bench_minimal_curses"), scratch.path());
  PromptFigures(bin("KORVANE3"), bin("bench_key_echo"), scratch.path());
  FloppyReadsFigure(bin("KORVANE3"), scratch.path());
  PeakMemoryFigure(bin("KORVANE3"), scratch.path());
  return 0;
}
