// A child process run as the whole-process figures time it: spawned
// directly (no shell, no pipe the bench must drain), its standard output
// into a file (/dev/null by default), its standard input from one when
// given; its exit status, wall time and peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace korv::bench {

struct ChildRun {
  bool started = false;
  int status = -1;   // exit code, or 128 + signal
  double ms = 0;     // from the spawn to the end of the wait
  long peakKiB = 0;  // ru_maxrss of the child
};

struct ChildFiles {
  std::string out = "/dev/null";  // made anew
  std::string in;                 // none: the bench's own
};

// argv[0] is looked up on PATH when it has no slash.
inline ChildRun RunChild(const std::vector<std::string>& argv, const ChildFiles& files = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!files.in.empty()) posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  run.started = true;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKiB = usage.ru_maxrss;
  return run;
}

}  // namespace korv::bench
