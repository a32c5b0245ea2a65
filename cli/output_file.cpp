// The output file through a temporary file and a rename.
#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/tool.h"

namespace korv::cli {

namespace {

[[noreturn]] void Fail(const std::string& path, int err) {
  throw ToolFailure(kExitNothingOrProblem, "cannot write " + path + ": " + std::strerror(err));
}

// A new file beside `path`, made exclusively so that nothing already there
// is followed or truncated. The mode is 0666 less the umask, as for a file
// the shell makes with `>`.
int OpenTemporary(const std::string& path, std::string& temporary) {
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + target.filename().string() + ".korvane-" + std::to_string(getpid()) + "-" +
                       std::to_string(attempt);
    temporary = (dir.empty() ? std::filesystem::path(name) : dir / name).string();
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) Fail(path, errno);
  }
  Fail(path, EEXIST);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) Fail(path, ENOENT);
  std::string temporary;
  int fd = OpenTemporary(path, temporary);
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return;
  if (written) err = errno;
  unlink(temporary.c_str());
  Fail(path, err);
}

}  // namespace korv::cli
