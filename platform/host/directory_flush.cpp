// The directory flush on a thread of its own.
#include "platform/host/directory_flush.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/host/dos_error.h"

namespace korv {

namespace {

// fsync of the directory; 0 when it worked or the file system cannot flush
// a directory, else the errno.
int FlushDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  if (rc == 0 || err == EINVAL || err == ENOTSUP) return 0;
  return err;
}

// fdatasync of a file, its failure dropped.
void FlushFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  (void)fdatasync(fd);
  close(fd);
}

}  // namespace

void SyncDirectory(const std::string& dir, const std::string& what) {
  if (int err = FlushDirectory(dir)) ThrowErrno(err, what);
}

DirectoryFlush::DirectoryFlush(std::string dir, std::string what, std::string file)
    : dir_(std::move(dir)), what_(std::move(what)), file_(std::move(file)) {
  // The thread takes no signal: the program's handlers stay on the thread
  // that waits for keys.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { error_ = Flush(); });
  } catch (const std::system_error&) {
    error_ = Flush();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

DirectoryFlush::~DirectoryFlush() {
  if (thread_.joinable()) thread_.join();
}

// The file's flush is a saving for whoever writes over its bytes later
// (their own flush then has less to do, and reports its own failure), so
// only the directory's failure counts.
int DirectoryFlush::Flush() const {
  if (!file_.empty()) FlushFile(file_);
  return FlushDirectory(dir_);
}

void DirectoryFlush::Finish() {
  if (done_) return;
  if (thread_.joinable()) thread_.join();
  if (error_ != 0) {
    error_ = Flush();
    if (error_ != 0) ThrowErrno(error_, what_);
  }
  done_ = true;
}

}  // namespace korv
