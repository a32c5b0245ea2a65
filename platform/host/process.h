// Child processes, always from an argument vector and never through a shell
// (the one exception is the user's own `|command` printer setting).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korv {

struct ProcessResult {
  bool started = false;    // false when the program could not be run at all
  bool timedOut = false;   // killed after the time limit
  bool ended = false;      // killed because the program was asked to end (EndChildWaits)
  int exitStatus = -1;     // exit code, or 128 + signal
  std::string out;         // standard output
  std::string err;         // standard error
};

// Runs argv[0] (searched on PATH, once for each name while PATH stays the
// same) with `argv`, the extra environment entries
// `env` ("NAME=value") added, `input` on standard input, and waits at most
// `limit`; a child that is still running then is killed. With
// `maxFileBytes` the child cannot write a file larger than that (a write
// beyond fails, or ends it with SIGXFSZ).
// Whether the child's standard output is collected (ProcessResult::out) or
// sent to /dev/null.
enum class OutputKept { Kept, Dropped };

// Whether the wait ends early when the program is asked to end: a reading
// (of a drive, say) does; a write that a save depends on runs to its end.
enum class WaitEnds { AtTheLimit, OnRequestToEnd };

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         const std::string& input = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(30),
                         std::uint64_t maxFileBytes = 0,
                         OutputKept output = OutputKept::Kept,
                         WaitEnds ends = WaitEnds::AtTheLimit);

// The program is asked to end (SIGHUP, SIGTERM, Ctrl-C): every wait of
// RunProcess with WaitEnds::OnRequestToEnd, running now or later, kills its
// child and returns with `ended`. Async-signal-safe: for signal handlers.
void EndChildWaits();

}  // namespace korv
