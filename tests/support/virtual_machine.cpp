// The virtual machine: scripted keys, fake clock, captured printer, and a
// temporary working directory on the host.
#include "tests/support/virtual_machine.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/host/dos_error.h"

namespace korv {

namespace fs = std::filesystem;

// The directory must exist before the drive map is pointed at it, and the map must be set up
// before the file system and drive reader that are built on it.
VirtualMachine::VirtualMachine() {
  // mkdtemp overwrites the six X's in place, so it needs this writable string, which then holds
  // the real path.
  std::string pattern = (fs::temp_directory_path() / "korv-vm-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  dir_ = pattern;
  drives_.SetCurrentDirectory(dir_);
  // Unset drives of a test machine must never reach the host's real floppy.
  for (char d : {'A', 'B', 'D', 'E'}) drives_.Set(d, (fs::path(dir_) / (std::string("no-drive-") + d)).string());
  hostFiles_ = std::make_unique<HostFileSystem>(drives_);
  files_ = hostFiles_.get();
  hostDrives_ = std::make_unique<HostDrives>(drives_, *hostFiles_);
}

VirtualMachine::~VirtualMachine() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void VirtualMachine::Type(std::string_view text) {
  for (char c : text) script_.push_back({Reading::Key, std::string(1, c), 0, false});
}

void VirtualMachine::Press(const std::string& reading) { script_.push_back({Reading::Key, reading, 0, false}); }
void VirtualMachine::NoKey() { script_.push_back({Reading::Empty, "", 0, false}); }
void VirtualMachine::Signal(int signal) { script_.push_back({Reading::Signal, "", signal, false}); }

// Never waits: the limit is only counted. Both counters rise before the script is checked, so the
// poll that ends the run with ScriptExhausted is counted too.
std::string VirtualMachine::PollKey(int maxWaitMs) {
  if (maxWaitMs >= 0) ++timedKeyPolls_;
  if (escAtOnce_) ++escAtOncePolls_;
  if (script_.empty()) {
    ranOut_ = RealClock::now();
    throw ScriptExhausted{};
  }
  Reading r = std::move(script_.front());
  script_.pop_front();
  if (r.marked) markedTaken_ = RealClock::now();
  // The reading is already off the queue, so a program that catches EndRequested and polls again
  // gets the next one.
  if (r.kind == Reading::Signal) throw EndRequested{r.signal};
  return std::move(r.key);
}

void VirtualMachine::MarkLastReading() {
  if (!script_.empty()) script_.back().marked = true;
}

void VirtualMachine::SetDate(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

void VirtualMachine::SetTime(double secondsSinceMidnight) { time_ = secondsSinceMidnight; }

std::string VirtualMachine::SystemDate() {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month_, day_, year_);
  return text;
}

// Advances the fake clocks without real delay; zero or negative waits change nothing and leave the
// WhileNextWait action pending.
void VirtualMachine::Sleep(double seconds) {
  if (seconds <= 0) return;
  // The member is emptied before the action runs, so an action that itself sleeps or sets a new
  // action does not run twice.
  if (whileWaiting_) std::exchange(whileWaiting_, nullptr)();
  slept_ += seconds;
  monotonic_ += seconds;
  // Wraps at midnight: 86390 plus 20 seconds gives 10. The date stays as set, while monotonic_
  // keeps growing.
  time_ = std::fmod(time_ + seconds, 86400.0);
  sleepEnded_ = RealClock::now();
}

// The working directory wins over the program directory, which is skipped while unset.
std::string VirtualMachine::ReadProgramFile(const std::string& name) {
  for (const std::string& d : {dir_, programDir_}) {
    if (d.empty()) continue;
    std::ifstream in(fs::path(d) / name, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }
  throw DosError(kFileNotFound, name);
}

// Passing nullptr returns to the host file system. References obtained earlier from Files() to a
// wrapper, or from Drives(), are invalid afterwards.
void VirtualMachine::SetFileSystem(std::unique_ptr<FileSystem> files) {
  wrappedFiles_ = std::move(files);
  files_ = wrappedFiles_ ? wrappedFiles_.get() : hostFiles_.get();
  // The DIR command writes FILEDAT through the same file system, so a
  // wrapped one sees (and can fail) that write too.
  hostDrives_ = std::make_unique<HostDrives>(drives_, *files_);
}

// A missing file reads as an empty string; HasFile tells the two apart.
std::string VirtualMachine::ReadFile(const std::string& name) const {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void VirtualMachine::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(fs::path(dir_) / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool VirtualMachine::HasFile(const std::string& name) const { return fs::exists(fs::path(dir_) / name); }

void VirtualMachine::CapturePrinter::Write(std::string_view data) {
  // A failing write captures nothing: with failTimes 2, two writes throw and the third is stored.
  if (failTimes > 0) {
    --failTimes;
    throw DosError(failCode, "LPT1");
  }
  bytes.append(data);
}

}  // namespace korv
