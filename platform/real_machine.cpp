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
#include <utility>

#include "platform/host/dos_error.h"
#include "platform/host/host_clock.h"
#include "platform/host/program_files.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_look.h"

namespace korv {

namespace {

std::string PrinterSetting() {
  const char* value = std::getenv("KORVANE_PRINTER");
  return value ? value : "";
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// How long to wait in the kernel for a wait that has `left` seconds to
// run. poll lets a timeout run late by a thousandth of its length (the
// title's four seconds by four milliseconds): a long wait is cut short by
// more than that, and the caller waits for the rest again, which runs late
// by microseconds only.
double KernelWait(double left) { return left > 0.05 ? left - left / 500 : left; }

}  // namespace

RealMachine::RealMachine(std::string programName)
    : programName_(std::move(programName)),
      drives_(DriveMap::FromEnvironment()),
      files_(std::make_unique<HostFileSystem>(drives_)),
      hostDrives_(std::make_unique<HostDrives>(drives_, *files_)),
      printer_(std::make_unique<HostPrinter>(PrinterSetting(), drives_.currentDirectory())) {}

RealMachine::~RealMachine() {
  // The last screen stays on the normal screen, as the PC left it, and the
  // reports go below it.
  if (terminal_) terminal_->Restore();
  std::string last = LastScreenUtf8(video_);
  std::fwrite(last.data(), 1, last.size(), stdout);
  std::fflush(stdout);
  if (!report_.empty()) {
    if (report_.back() != '\n') report_ += '\n';
    std::string report = ReportForTerminal(report_);
    std::fwrite(report.data(), 1, report.size(), stderr);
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

void RealMachine::ReportAtExit(const std::string& text) {
  std::string prefix = programName_.empty() ? std::string() : programName_ + ": ";
  if (!prefix.empty() && text.compare(0, prefix.size(), prefix) != 0) report_ += prefix;
  report_ += text;
}

bool RealMachine::HasTerminal() {
  if (terminal_) return terminal_->ok();
  std::string problem = Terminal::Unavailable();
  if (problem.empty()) return true;
  ReportAtExit(problem + "\n");
  return false;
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
    double wait = -1;
    if (maxWaitMs >= 0) {
      double left = start + maxWaitMs / 1000.0 - now;
      if (left <= 0) return "";
      wait = KernelWait(left);
    }
    double pending = decoder_.SecondsUntilResolved(now);
    if (pending >= 0 && (wait < 0 || pending < wait)) wait = pending;
    TakeInput(t, wait);
  }
}

// A key typed while the terminal is too small is dropped with a beep: it
// would act on a screen the user cannot see (held back, it would still act
// on screens that went by unseen).
void RealMachine::TakeInput(Terminal& t, double waitSeconds) {
  for (const Terminal::Input& in : t.Read(waitSeconds)) {
    double at = Now();
    if (in.tooSmall && in.kind != Terminal::Input::Resized) {
      t.Bell();
      continue;
    }
    switch (in.kind) {
      case Terminal::Input::Character: decoder_.FeedCharacter(in.character, at); break;
      case Terminal::Input::KeyCode: decoder_.FeedKeyCode(in.code, at); break;
      case Terminal::Input::Resized: t.Draw(video_); break;
    }
  }
}

void RealMachine::Beep() { terminal().Bell(); }

// The terminal has no speaker of its own: a tone is the bell.
void RealMachine::Tone(int, int) { terminal().Bell(); }

std::string RealMachine::SystemDate() { return HostDateText(); }

double RealMachine::SecondsSinceMidnight() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  localtime_r(&t.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + t.tv_nsec / 1e9;
}

double RealMachine::MonotonicSeconds() { return Now(); }

// The wait ends early when the program is asked to end (a signal, the
// terminal closed). Keys typed meanwhile are kept for the next key reading,
// as the PC's keyboard buffer kept them; a resize redraws. The time the
// screen takes to be drawn counts in the wait.
void RealMachine::Sleep(double seconds) {
  const double end = Now() + seconds;
  Present();
  if (seconds <= 0) return;
  Terminal& t = terminal();
  for (;;) {
    if (t.ok()) {
      if (int sig = t.TakeEndSignal()) throw EndRequested{sig};
    }
    double left = end - Now();
    if (left <= 0) return;
    if (!t.ok()) {
      timespec span{};
      span.tv_sec = static_cast<time_t>(left);
      span.tv_nsec = static_cast<long>((left - static_cast<double>(span.tv_sec)) * 1e9);
      nanosleep(&span, nullptr);
      continue;
    }
    TakeInput(t, KernelWait(left));
  }
}

void RealMachine::RunCommand(const std::string& commandLine) { hostDrives_->RunCommand(commandLine, video_); }

std::string RealMachine::ReadProgramFile(const std::string& name) {
  return ReadProgramFileFrom(ProgramFileDirectories(), name);
}

}  // namespace korv
