// Child processes through posix_spawn, with pipes for the three standard
// streams and a time limit.
#include "platform/host/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

extern char** environ;

namespace korv {

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void CloseRead() { if (fd[0] >= 0) close(fd[0]); fd[0] = -1; }
  void CloseWrite() { if (fd[1] >= 0) close(fd[1]); fd[1] = -1; }
  ~Pipe() { CloseRead(); CloseWrite(); }
};

// The file posix_spawnp would run for a bare program name: the first
// executable regular file of that name in PATH's directories (those of the
// default path without one). Found once per name and PATH, since a run over
// a shelf of images starts the same program hundreds of times and each
// search tries every directory before the right one. Empty for a name not
// found, or when a relative directory comes before it on PATH (what it
// holds can change between two runs): those are left to posix_spawnp.
class ProgramsFound {
 public:
  std::string Find(const std::string& name) {
    const char* pathVariable = getenv("PATH");
    std::string path = pathVariable ? pathVariable : "/bin:/usr/bin";
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = found_.find(name);
    if (it != found_.end() && it->second.path == path) return it->second.file;
    std::string file = Search(name, path);
    found_[name] = {path, file};
    return file;
  }
  // The file found is gone or changed: the next run searches again.
  void Forget(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    found_.erase(name);
  }

 private:
  static std::string Search(const std::string& name, const std::string& path) {
    for (std::size_t from = 0; from <= path.size();) {
      std::size_t to = path.find(':', from);
      if (to == std::string::npos) to = path.size();
      std::string dir = path.substr(from, to - from);
      from = to + 1;
      // What a relative directory holds depends on the current directory
      // at the run.
      if (dir.empty() || dir[0] != '/') return {};
      std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    return {};
  }

  struct Found {
    std::string path;  // the PATH it was found on
    std::string file;
  };
  std::mutex mutex_;
  std::map<std::string, Found> found_;
};

ProgramsFound& Programs() {
  static ProgramsFound programs;
  return programs;
}

}  // namespace

namespace {

// Set from a signal handler on one thread, read by the waits of readings
// on others (the source reader's thread): a lock-free atomic, which both a
// handler and another thread may touch (a volatile sig_atomic_t is safe
// for the handler's own thread only).
std::atomic<bool> gChildWaitsEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void EndChildWaits() { gChildWaitsEnded.store(true); }

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& input, std::chrono::milliseconds limit, std::uint64_t maxFileBytes,
                         OutputKept output, WaitEnds ends) {
  ProcessResult result;
  if (argv.empty()) return result;

  Pipe in, out, err;
  if (!in.Open() || !out.Open() || !err.Open()) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  // Output nobody reads (a converter's progress lines) goes to /dev/null,
  // not through a pipe this program would have to drain.
  if (output == OutputKept::Kept) posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // A process group of its own: a Ctrl-C typed at the terminal is the
  // program's to act on (the tool's add stops after the disk being read),
  // not a kill of the floppy reading in progress. The child's streams are
  // pipes, so it never touches the terminal.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool overridden = false;
    for (const auto& extra : env) {
      auto eq = extra.find('=');
      if (entry.compare(0, eq + 1, extra, 0, eq + 1) == 0) overridden = true;
    }
    if (!overridden) envStrings.push_back(entry);
  }
  for (const auto& extra : env) envStrings.push_back(extra);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  // posix_spawn has no resource limits of its own: the child inherits the
  // one set here for the moment of the spawn.
  // The limit is the process's own for that moment: spawns with limits on
  // several threads at once take turns, so that each puts back the limit
  // it found and none puts back another's lowered one.
  static std::mutex fileLimitTurn;
  std::unique_lock<std::mutex> fileLimitHeld(fileLimitTurn, std::defer_lock);
  if (maxFileBytes > 0) fileLimitHeld.lock();
  rlimit oldFileLimit{};
  bool fileLimitSet = false;
  if (maxFileBytes > 0 && getrlimit(RLIMIT_FSIZE, &oldFileLimit) == 0) {
    rlimit lowered = oldFileLimit;
    if (lowered.rlim_max == RLIM_INFINITY || lowered.rlim_max > maxFileBytes) lowered.rlim_cur = maxFileBytes;
    fileLimitSet = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  pid_t pid = -1;
  const bool bareName = argv[0].find('/') == std::string::npos;
  const std::string found = bareName ? Programs().Find(argv[0]) : std::string();
  int rc = found.empty() ? posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data())
                         : posix_spawn(&pid, found.c_str(), &actions, &attr, argp.data(), envp.data());
  if (!found.empty() && rc != 0) {
    Programs().Forget(argv[0]);
    rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  }
  if (fileLimitSet) setrlimit(RLIMIT_FSIZE, &oldFileLimit);
  if (fileLimitHeld.owns_lock()) fileLimitHeld.unlock();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return result;
  result.started = true;

  in.CloseRead();
  out.CloseWrite();
  if (output == OutputKept::Dropped) out.CloseRead();
  err.CloseWrite();
  fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

  // A child that stops reading its input must not end this program with
  // SIGPIPE: the signal is blocked while the input is written (the write then
  // fails with EPIPE) and a pending one is taken before the mask is restored.
  sigset_t pipeSignal, oldMask;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);

  std::size_t written = 0;
  if (input.empty()) in.CloseWrite();
  auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[65536];
  const bool endsOnRequest = ends == WaitEnds::OnRequestToEnd;
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    if (endsOnRequest && gChildWaitsEnded.load()) {
      result.ended = true;
      kill(pid, SIGKILL);
      break;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int n = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (out.fd[0] >= 0) { outIndex = n; fds[n++] = {out.fd[0], POLLIN, 0}; }
    if (err.fd[0] >= 0) { errIndex = n; fds[n++] = {err.fd[0], POLLIN, 0}; }
    if (in.fd[1] >= 0) { inIndex = n; fds[n++] = {in.fd[1], POLLOUT, 0}; }
    int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
    // A signal wakes the poll of the thread that takes it; a reading thread
    // that takes none looks again a few times a second.
    if (endsOnRequest) wait = std::min(wait, 200);
    int ready = poll(fds, n, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    auto drain = [&](int index, Pipe& p, std::string& sink) {
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(p.fd[0], buf, sizeof buf);
      if (got > 0) sink.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR) p.CloseRead();
    };
    drain(outIndex, out, result.out);
    drain(errIndex, err, result.err);
    if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in.fd[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN && errno != EINTR) in.CloseWrite();
      if (written >= input.size()) in.CloseWrite();
    }
  }
  in.CloseWrite();
  timespec noWait{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitStatus = 128 + WTERMSIG(status);
  return result;
}

}  // namespace korv
