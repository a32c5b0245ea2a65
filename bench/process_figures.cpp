// The whole-process figures of KORVANE3, measured on the real program in a
// pseudo-terminal: CPU used while idle (main menu, a typed entry, a timed
// wait), bytes sent to the terminal to draw the main menu, reads of the
// floppy per captured disk, and peak memory during a compress.
//
// Usage: bench_process BIN_DIR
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

#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace fs = std::filesystem;
using korv::test::CatalogueData;

namespace {

const std::string kF2 = "\x1bOQ", kF5 = "\x1b[15~", kF10 = "\x1b[21~";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The catalogue program running in a pseudo-terminal of 80 x 25.
class Session {
 public:
  Session(const std::string& program, const std::string& dir, const std::vector<std::string>& env) {
    struct winsize size = {25, 80, 0, 0};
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
  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  // Reads what the program sends until it has been quiet for `quietMs`.
  std::string Drain(int quietMs = 400, int limitMs = 20000) {
    std::string out;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      int r = poll(&p, 1, quietMs);
      if (r <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) break;
    }
    return out;
  }
  // CPU seconds (user + system) used so far, from /proc.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Waits for the end; the peak resident size in KiB.
  long Wait() {
    int status = 0;
    struct rusage usage = {};
    for (int i = 0; i < 200; ++i) {
      Drain(50, 100);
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
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

void Row(const char* figure, const std::string& measured, const std::string& baseline, const std::string& ratio,
         const std::string& target, bool met) {
  std::printf("%-42s %12s %12s %8s %9s  %s\n", figure, measured.c_str(), baseline.c_str(), ratio.c_str(),
              target.c_str(), met ? "yes" : "NO");
}

std::string Fixed(double v, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f%s", v, unit);
  return buf;
}

// The visible (non-blank) characters of the main menu.
int MenuVisibleCharacters() {
  const char* rows[] = {
      "KORVANE MENU OF OPTIONS", "F1  =  DISPLAY FLOPPY DISK DIRECTORY", "F2  =  ADD / CHANGE DISK IN INDEX",
      "F3  =  REVIEW OR COMMENT DISK INDEX FILE", "F4  =  SEARCH FOR VOLUME / COMMENT / EXT / KEYWORD",
      "F5  =  DELETE DISK FROM INDEX", "F6  =  PRINT DISK LABEL", "F7  =  PRINT FILES BY DISK",
      "F8  =  LIST DISKS BY VOLUME NAME", "F9  =  CHANGE HARDWARE CONFIGURATION", "F10  =  NORMAL PROGRAM EXIT",
      "ALT F10  =  COMPRESS AND EXIT", "PRESS FUNCTION KEY FOR SELECTION"};
  int count = 80 + 79;  // the two rules
  for (const char* row : rows)
    for (const char* p = row; *p; ++p) count += *p != ' ';
  return count;
}

void WriteCatalogue(const CatalogueData& data, const std::string& dir) {
  WriteFile(dir + "/FIUSE.DAT", data.SettingsBytes());
  WriteFile(dir + "/DSKPRT.DAT", data.PointerBytes());
  WriteFile(dir + "/RFILE.DAT", data.RecordFileBytes());
}

CatalogueData FullCatalogue(bool halfDeleted) {
  CatalogueData data;
  data.settings.recordCapacity = 15000;
  for (int d = 1; d <= 130; ++d) {
    korv::test::DiskSpec disk{.number = d, .volume = "VOLUME " + std::to_string(d), .freeBytes = " 12345",
                              .comment = "Comment", .files = {}};
    for (int f = 1; f <= 112; ++f) disk.files.push_back({"FILE" + std::to_string(f), "TXT"});
    data.AddDisk(disk);
  }
  if (halfDeleted) {
    for (int d = 2; d <= 130; d += 2) {
      for (int n = data.pointers.firstRecord(d); n <= data.pointers.lastRecord(d); ++n)
        data.records[static_cast<std::size_t>(n - 1)] = std::string(32, ' ');
      data.pointers.Set(d, 0, 0);
    }
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_process BIN_DIR\n");
    return 2;
  }
  const std::string program = fs::absolute(std::string(argv[1]) + "/KORVANE3").string();
  korv::test::ScratchDirectory scratch;
  std::printf("%-42s %12s %12s %8s %9s  %s\n", "figure", "measured", "baseline", "ratio", "target", "met");

  // Idle CPU: at the main menu, at a typed entry, during a timed wait.
  {
    fs::create_directories(scratch / "idle");
    WriteCatalogue(FullCatalogue(false), scratch / "idle");
    Session s(program, scratch / "idle", {});
    s.Drain(1500);  // title (4 s wait) and status screen
    std::this_thread::sleep_for(std::chrono::seconds(4));
    s.Drain(500);
    s.Send(" ");
    std::string menu = s.Drain(500);
    double before = s.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double menuCpu = s.CpuSeconds() - before;
    Row("idle CPU at the main menu, 10 s", Fixed(menuCpu, "s"), "0", "-", "<0.05s", menuCpu < 0.05);

    int visible = MenuVisibleCharacters();
    double ratio = static_cast<double>(menu.size()) / visible;
    Row("bytes to draw the main menu", std::to_string(menu.size()), std::to_string(visible), Fixed(ratio, "x"),
        "2.0x", ratio <= 2.0);

    s.Send(kF5);  // the delete screen's typed entry
    s.Drain(500);
    before = s.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double entryCpu = s.CpuSeconds() - before;
    Row("idle CPU at a typed entry, 10 s", Fixed(entryCpu, "s"), "0", "-", "<0.05s", entryCpu < 0.05);

    s.Send("999\r");  // not on file: a 3-second wait
    before = s.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2900));
    double waitCpu = s.CpuSeconds() - before;
    Row("CPU during a 3 s wait", Fixed(waitCpu, "s"), "0", "-", "<0.05s", waitCpu < 0.05);
    s.Send("0\r");
    s.Drain(500);
    s.Send(kF10);
    s.Wait();
  }

  // Reads of the floppy per captured disk: mdir runs counted by a shim.
  {
    fs::create_directories(scratch / "add");
    fs::create_directories(scratch / "shim");
    CatalogueData empty;
    empty.settings.recordCapacity = 4000;
    WriteCatalogue(empty, scratch / "add");
    korv::test::FatImage image(scratch / "disk.img", korv::test::FatFormat::k1440K, std::string("BENCH"));
    image.AddNumbered(112);
    const std::string log = scratch / "mdir.log";
    const char* realMdir = "/usr/bin/mdir";
    WriteFile(scratch / "shim/mdir", "#!/bin/sh\necho run >> '" + log + "'\nexec " + realMdir + " \"$@\"\n");
    chmod((scratch / "shim/mdir").c_str(), 0755);
    std::string path = "PATH=" + (scratch / "shim") + ":" + std::getenv("PATH");
    Session s(program, scratch / "add", {path, "KORVANE_DRIVE_A=" + (scratch / "disk.img")});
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
    Row(added ? "floppy reads per captured disk" : "floppy reads per captured disk (NOT ADDED)", std::to_string(runs),
        "1", "-", "1", runs == 1 && added);
  }

  // Peak memory during a compress of 15000 records.
  {
    fs::create_directories(scratch / "compress");
    WriteCatalogue(FullCatalogue(true), scratch / "compress");
    Session s(program, scratch / "compress", {});
    std::this_thread::sleep_for(std::chrono::seconds(5));
    s.Drain(500);
    s.Send(" ");
    s.Drain(500);
    s.Send("\x1b[21;3~");  // ALT F10
    long kib = s.Wait();
    Row("peak memory, compress of 15000 records", std::to_string(kib / 1024) + "MiB", "-", "-", "<16MiB",
        kib > 0 && kib < 16 * 1024);
  }
  return 0;
}
