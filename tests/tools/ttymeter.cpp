// ttymeter: runs a program on a pseudo-terminal of its own and measures
// what the user's terminal pays for it: the bytes and write calls the
// program sends for one keystroke, and how often it wakes up while it waits
// with nothing to do. For the figures of bench/ and the end-to-end tests.
//
//   ttymeter [--size COLSxROWS] [--settle MS] STEP... -- PROGRAM [ARG...]
//
// Steps run in order once the program's first screen has settled:
//   send:KEYS      sends KEYS (C escapes: \e \r \n \t \\ \xHH) and waits
//                  until the output settles
//   sleep:SECONDS  waits
//   idle:SECONDS   counts the program's wakeups (voluntary context
//                  switches) over SECONDS and prints "idle_wakeups_per_second"
//   latency:KEYS   sends KEYS and prints "latency_ms", the time until the
//                  first byte of the answer, then waits until it settles
//   key:KEYS:N     sends KEYS N times, each time waiting for the output to
//                  settle, and prints "bytes_per_key" (what the terminal
//                  received), "writes_per_key" (the program's write calls)
//                  and "cpu_us_per_key" (processor time the program used)
// The output settles when nothing has come for the settle time (200 ms).
// The program is ended with SIGTERM at the end.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int gMaster = -1;
pid_t gChild = -1;
int gSettleMs = 200;
long long gReceived = 0;  // bytes read from the terminal's side

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 < text.size()) {
          out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: out += c;
    }
  }
  return out;
}

// Reads what the program sends until nothing has come for the settle time
// (or for at most 30 s).
void Settle() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  for (;;) {
    pollfd p{gMaster, POLLIN, 0};
    int ready = poll(&p, 1, gSettleMs);
    if (ready <= 0) return;
    ssize_t n = read(gMaster, buffer, sizeof buffer);
    if (n <= 0) return;
    gReceived += n;
    if (std::chrono::steady_clock::now() > deadline) return;
  }
}

long long ProcField(const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(gChild) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) == 0) return std::atoll(line.c_str() + name.size());
  }
  return -1;
}

long long Wakeups() { return ProcField("status", "voluntary_ctxt_switches:"); }
long long WriteCalls() { return ProcField("io", "syscw:"); }

// Nanoseconds the program has run on a processor.
long long CpuNanoseconds() {
  std::ifstream in("/proc/" + std::to_string(gChild) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

void Send(const std::string& keys) {
  if (write(gMaster, keys.data(), keys.size()) < 0) std::perror("ttymeter: write");
}

int Usage() {
  std::fprintf(stderr, "usage: ttymeter [--size COLSxROWS] [--settle MS] STEP... -- PROGRAM [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int cols = 80, rows = 25;
  std::vector<std::string> steps;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &cols, &rows) != 2) return Usage();
    } else if (arg == "--settle" && i + 1 < argc) {
      gSettleMs = std::atoi(argv[++i]);
    } else {
      steps.push_back(arg);
    }
  }
  if (i + 1 >= argc) return Usage();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  gChild = forkpty(&gMaster, nullptr, nullptr, &size);
  if (gChild < 0) {
    std::perror("ttymeter: forkpty");
    return 1;
  }
  if (gChild == 0) {
    execvp(argv[i + 1], argv + i + 1);
    std::perror("ttymeter: exec");
    _exit(127);
  }
  Settle();
  for (const std::string& step : steps) {
    if (step.rfind("send:", 0) == 0) {
      Send(Unescape(step.substr(5)));
      Settle();
    } else if (step.rfind("sleep:", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(step.c_str() + 6)));
      Settle();
    } else if (step.rfind("idle:", 0) == 0) {
      double seconds = std::atof(step.c_str() + 5);
      long long before = Wakeups();
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      long long after = Wakeups();
      std::printf("idle_wakeups_per_second %.2f\n", static_cast<double>(after - before) / seconds);
    } else if (step.rfind("latency:", 0) == 0) {
      auto sent = std::chrono::steady_clock::now();
      Send(Unescape(step.substr(8)));
      pollfd p{gMaster, POLLIN, 0};
      if (poll(&p, 1, 10000) > 0) {
        std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - sent;
        std::printf("latency_ms %.1f\n", waited.count());
      } else {
        std::printf("latency_ms none\n");
      }
      Settle();
    } else if (step.rfind("key:", 0) == 0) {
      std::size_t colon = step.rfind(':');
      int times = colon > 4 ? std::atoi(step.c_str() + colon + 1) : 1;
      if (times < 1) times = 1;
      std::string keys = Unescape(step.substr(4, colon > 4 ? colon - 4 : std::string::npos));
      long long bytesBefore = gReceived, writesBefore = WriteCalls(), cpuBefore = CpuNanoseconds();
      for (int k = 0; k < times; ++k) {
        Send(keys);
        Settle();
      }
      std::printf("bytes_per_key %.1f\n", static_cast<double>(gReceived - bytesBefore) / times);
      std::printf("writes_per_key %.1f\n", static_cast<double>(WriteCalls() - writesBefore) / times);
      std::printf("cpu_us_per_key %.1f\n", static_cast<double>(CpuNanoseconds() - cpuBefore) / 1000.0 / times);
    } else {
      std::fprintf(stderr, "ttymeter: unknown step %s\n", step.c_str());
      kill(gChild, SIGTERM);
      return Usage();
    }
    std::fflush(stdout);
  }
  kill(gChild, SIGTERM);
  // Drain while the program ends, so it never blocks writing its last screen.
  for (;;) {
    pollfd p{gMaster, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    char buffer[4096];
    if (read(gMaster, buffer, sizeof buffer) <= 0) break;
  }
  int status = 0;
  waitpid(gChild, &status, 0);
  return 0;
}
