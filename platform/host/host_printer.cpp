// The printer port on a file, a device or a print command.
#include "platform/host/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/dos_error.h"
#include "platform/host/kept_off_files.h"
#include "platform/host/process.h"

namespace korv {

namespace {

int CodeForOpenError(int err) {
  switch (err) {
    case ENXIO: case ENODEV: case EBUSY: case EAGAIN: case ETIMEDOUT: return kPrinterTimeout;
    case ENOSPC: case EDQUOT: return kOutOfPaper;
    default: return kPrinterFault;
  }
}

int CodeForWriteError(int err) {
  switch (err) {
    case ENOSPC: case EDQUOT: case EFBIG: return kOutOfPaper;
    case ETIMEDOUT: case EAGAIN: return kPrinterTimeout;
    default: return kPrinterFault;
  }
}

// The first lines of a command's messages, for the error's text.
std::string Messages(const std::string& err) {
  std::string text = err.substr(0, 300);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.empty() ? std::string() : ": " + text;
}

}  // namespace

std::string HostPrinter::KeptOffFile(int fd) const {
  return KeptOffFileAt(destination_, currentDirectory_, keptOff_, fd);
}

HostPrinter::HostPrinter(std::string setting, std::string currentDirectory)
    : currentDirectory_(currentDirectory) {
  if (!setting.empty() && setting[0] == '|') {
    piped_ = true;
    destination_ = setting.substr(1);
  } else if (!setting.empty()) {
    destination_ = std::move(setting);
  } else {
    destination_ = currentDirectory.empty() ? "LPT1.PRN" : currentDirectory + "/LPT1.PRN";
  }
}

HostPrinter::~HostPrinter() {
  // A job still waiting when the program ends is printed all the same; a
  // failure can no longer be reported to anyone.
  try {
    if (piped_ && !jobFailed_) RunJob();
  } catch (const DosError&) {
  }
  if (fd_ >= 0) ::close(fd_);
}

void HostPrinter::Open() {
  // A printer that names one of the catalogue's files would write printer
  // bytes into it: refused before the file is opened (or made), and again
  // by identity once it is open.
  std::string kept = KeptOffFile(-1);
  if (kept.empty()) {
    // Non-blocking, so a device that takes nothing (printer off) times out
    // instead of hanging the program; a FIFO with no reader fails at once.
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) {
      int err = errno;
      throw DosError(CodeForOpenError(err), "printer " + destination_ + " (" + std::strerror(err) + ")");
    }
    kept = KeptOffFile(fd_);
    if (kept.empty()) return;
    ::close(fd_);
    fd_ = -1;
  }
  throw DosError(kPrinterFault, "printer " + destination_ + " (the catalogue's file " + kept + ", never printed into)");
}

void HostPrinter::Close() {
  if (fd_ < 0) return;
  int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) {
    int err = errno;
    throw DosError(CodeForWriteError(err), "printer " + destination_ + " (" + std::strerror(err) + ")");
  }
}

void HostPrinter::Write(std::string_view bytes) {
  if (piped_) {
    if (jobFailed_) {
      job_.clear();
      jobFailed_ = false;
    }
    job_.append(bytes);
    return;
  }
  if (fd_ < 0) Open();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    int err = put == 0 ? EIO : errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() > 0) {
        pollfd p{fd_, POLLOUT, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      }
      err = ETIMEDOUT;
    }
    // Opened again on the retry.
    ::close(fd_);
    fd_ = -1;
    throw DosError(CodeForWriteError(err), "printer " + destination_ + " (" + std::strerror(err) + ")");
  }
}

void HostPrinter::RunJob() {
  if (job_.empty()) return;
  std::string what = "printer command \"" + destination_ + "\"";
  if (destination_.find_first_not_of(" \t") == std::string::npos) {
    jobFailed_ = true;
    throw DosError(kPrinterFault, what + " (no command after |)");
  }
  ProcessResult run = RunProcess({"/bin/sh", "-c", destination_}, {}, job_, timeout);
  if (!run.started) {
    jobFailed_ = true;
    throw DosError(kPrinterFault, what + " (cannot run /bin/sh)");
  }
  if (run.timedOut) {
    jobFailed_ = true;
    throw DosError(kPrinterTimeout, what + " (still running after " + std::to_string(timeout.count()) + " ms)");
  }
  if (run.exitStatus != 0) {
    jobFailed_ = true;
    throw DosError(kPrinterFault, what + " (exit status " + std::to_string(run.exitStatus) + Messages(run.err) + ")");
  }
  job_.clear();
  jobFailed_ = false;
}

void HostPrinter::EndJob() {
  if (piped_) RunJob();
  else Close();
}

}  // namespace korv
