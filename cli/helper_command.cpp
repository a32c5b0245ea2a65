// The stand-in for a helper command in korvane: parsed for --help and for
// choosing it, then the whole command line is handed to korvane-full, which
// replaces this process (an argument vector, never a shell), so its output,
// its exit status and its signals are the command's own.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "cli/command.h"

namespace korv::cli {

namespace {

constexpr const char* kHelperProgram = "korvane-full";

// The directory of the running program, or "" when it cannot be told.
std::filesystem::path ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return std::filesystem::path(path).parent_path();
}

// Where korvane-full is looked for: beside korvane (the build's bin/), then
// in the libexec directory of the installed tree.
std::vector<std::filesystem::path> HelperPlaces() {
  std::filesystem::path dir = ProgramDirectory();
  if (dir.empty()) return {};
  return {dir / kHelperProgram, (dir / KORV_HELPER_DIR_FROM_BIN / kHelperProgram).lexically_normal()};
}

[[noreturn]] void RunHelper(const std::vector<std::string>& args) {
  std::string looked;
  int failure = ENOENT;
  for (const std::filesystem::path& place : HelperPlaces()) {
    std::string path = place.string();
    std::vector<char*> argv{path.data()};
    std::vector<std::string> words = args;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    if (errno != ENOENT) failure = errno;
    looked += (looked.empty() ? "" : ", ") + path;
  }
  throw ToolFailure(kExitNothingOrProblem, std::string("cannot run ") + kHelperProgram + " (looked for " +
                                               (looked.empty() ? "it beside korvane" : looked) +
                                               "): " + std::strerror(failure));
}

}  // namespace

Command AddHelperCommand(CommandLine& korvane, const HelperSummary& helper, const std::vector<std::string>& args) {
  CommandLine command = korvane.AddCommand(helper.name, helper.summary);
  // Its options, --help included, are korvane-full's to read.
  command.TakeEverythingAfter();
  return {command, {}, [&args] { RunHelper(args); return kExitNothingOrProblem; }};
}

}  // namespace korv::cli
