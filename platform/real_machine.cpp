// Placeholder, replaced by the terminal backend.
#include "platform/real_machine.h"
#include "platform/dos_error.h"

namespace korv {
class Terminal {};
RealMachine::RealMachine() {}
RealMachine::~RealMachine() = default;
void RealMachine::Present() {}
std::string RealMachine::PollKey(int) { return {}; }
void RealMachine::Beep() {}
void RealMachine::Tone(int, int) {}
std::string RealMachine::SystemDate() { return "01-01-1989"; }
double RealMachine::SecondsSinceMidnight() { return 0; }
double RealMachine::MonotonicSeconds() { return 0; }
void RealMachine::Sleep(double) {}
void RealMachine::RunCommand(const std::string&) {}
std::string RealMachine::ReadProgramFile(const std::string& n) { throw DosError(kFileNotFound, n); }
Terminal& RealMachine::terminal() { return *terminal_; }
}  // namespace korv
