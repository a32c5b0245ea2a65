// Writing bytes to host files whole.
#include "platform/host/host_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/dos_error.h"

namespace korv {

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted call has written nothing, so `done` stays and the same range is tried
      // again.
      if (errno == EINTR) continue;
      ThrowErrno(errno, what);
    }
    // If 60 of 100 bytes are taken, the next call starts at offset 60 with 40 left.
    done += static_cast<std::size_t>(n);
  }
}

void WriteHostFileWhole(const std::string& path, int openFlags, std::string_view bytes, const std::string& what) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, 0600);
  if (fd < 0) ThrowErrno(errno, what);
  try {
    WriteAll(fd, bytes, what);
  } catch (...) {
    close(fd);
    throw;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (close(fd) != 0) ThrowErrno(errno, what);
}

}  // namespace korv
