// The real machine: the terminal for screen, keyboard and speaker, the
// host's clock, and the files, drives and printer as the environment wires
// them.
#include "platform/real_machine.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/terminal.h"
#include "platform/terminal_look.h"

#ifndef KORV_DATA_DIR
#define KORV_DATA_DIR "/usr/local/share/korvane"
#endif

namespace korv {

namespace {

std::string PrinterSetting() {
  const char* value = std::getenv("KORVANE_PRINTER");
  return value ? value : "";
}

// The file `name` in `dir`, whatever its letter case, as on a FAT disk.
std::optional<std::filesystem::path> FindCaseless(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::path exact = dir / name;
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) return std::nullopt;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (entry.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(entry[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowErrno(errno ? errno : EACCES, path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

RealMachine::RealMachine()
    : drives_(DriveMap::FromEnvironment()),
      files_(std::make_unique<HostFileSystem>(drives_)),
      hostDrives_(std::make_unique<HostDrives>(drives_, *files_)),
      printer_(std::make_unique<HostPrinter>(PrinterSetting(), drives_.currentDirectory())) {}

RealMachine::~RealMachine() {
  // The last screen stays on the normal screen, as the PC left it, and the
  // reports go below it.
  bool shown = terminal_ && terminal_->ok();
  if (terminal_) terminal_->Restore();
  if (shown) {
    std::string last = LastScreenUtf8(video_);
    std::fwrite(last.data(), 1, last.size(), stdout);
    std::fflush(stdout);
  }
  if (!report_.empty()) {
    if (report_.back() != '\n') report_ += '\n';
    std::fwrite(report_.data(), 1, report_.size(), stderr);
    std::fflush(stderr);
  }
}

Terminal& RealMachine::terminal() {
  if (!terminal_) {
    terminal_ = std::make_unique<Terminal>();
    if (!terminal_->ok()) ReportAtExit(terminal_->problem() + "\n");
  }
  return *terminal_;
}

void RealMachine::Present() { terminal().Draw(video_); }

std::string RealMachine::PollKey(int maxWaitMs) {
  Terminal& t = terminal();
  // Without a terminal there is no keyboard: the program ends as when the
  // terminal is closed.
  if (!t.ok()) throw EndRequested{SIGHUP};
  t.Draw(video_);
  const double start = Now();
  for (;;) {
    if (int sig = t.TakeEndSignal()) throw EndRequested{sig};
    double now = Now();
    while (auto key = decoder_.Next(now)) {
      if (!key->refused) return key->reading;
      Beep();  // a character code page 437 has no byte for
    }
    int waitMs = -1;
    if (maxWaitMs >= 0) {
      double left = start + maxWaitMs / 1000.0 - now;
      if (left <= 0) return "";
      waitMs = static_cast<int>(left * 1000.0 + 0.999);
    }
    double pending = decoder_.SecondsUntilResolved(now);
    if (pending >= 0) {
      int pendingMs = static_cast<int>(pending * 1000.0 + 0.999);
      if (waitMs < 0 || pendingMs < waitMs) waitMs = pendingMs;
    }
    for (const Terminal::Input& in : t.Read(waitMs)) {
      double at = Now();
      switch (in.kind) {
        case Terminal::Input::Character: decoder_.FeedCharacter(in.character, at); break;
        case Terminal::Input::KeyCode: decoder_.FeedKeyCode(in.code, at); break;
        case Terminal::Input::Resized: t.Draw(video_); break;
      }
    }
  }
}

void RealMachine::Beep() { terminal().Bell(); }

// The terminal has no speaker of its own: a tone is the bell.
void RealMachine::Tone(int, int) { terminal().Bell(); }

std::string RealMachine::SystemDate() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

double RealMachine::SecondsSinceMidnight() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  localtime_r(&t.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + t.tv_nsec / 1e9;
}

double RealMachine::MonotonicSeconds() { return Now(); }

void RealMachine::Sleep(double seconds) {
  Present();
  if (seconds <= 0) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void RealMachine::RunCommand(const std::string& commandLine) { hostDrives_->RunCommand(commandLine, video_); }

std::string RealMachine::ReadProgramFile(const std::string& name) {
  if (files_->Exists(name)) return files_->ReadWhole(name);
  std::vector<std::filesystem::path> places;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) places.push_back(self.parent_path());
  places.emplace_back(KORV_DATA_DIR);
  for (const auto& dir : places)
    if (auto path = FindCaseless(dir, name)) return ReadHostFile(*path);
  throw DosError(kFileNotFound, name);
}

}  // namespace korv
