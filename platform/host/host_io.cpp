// Host descriptors and whole reads and writes on them.
#include "platform/host/host_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/dos_error.h"

namespace korv {

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Marking the owner empty makes a second Reset, or the destructor after it, harmless.
  fd_ = -1;
}

void UniqueFd::Close(const std::string& what) {
  if (fd_ < 0) return;
  // Ownership is given up before closing, so a throw below cannot lead the destructor to close a
  // number that another thread may have been given meanwhile.
  int fd = Release();
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, what);
}

namespace {

// The loop of a write: `put` writes from the given point, returning what
// write(2) or pwrite(2) returns.
template <typename Put>
int WriteLoop(std::string_view bytes, Put put) {
  // Counts what has gone out, so each retry starts after it: if 4 of 10 bytes are taken, the next
  // put gets offset 4 and the remaining 6. An interrupted call repeats from the same offset, and
  // empty input makes no call.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = put(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Zero from `get` is the end of the file and gives a short count: asking 100 of a 30-byte file
// returns 30. An error returns -1 even after some bytes arrived, so the count of those already in
// the buffer is lost.
template <typename Get>
ssize_t ReadLoop(std::size_t n, Get get) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = get(done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

int TryWriteAll(int fd, std::string_view bytes) {
  return WriteLoop(bytes, [&](std::size_t done) { return ::write(fd, bytes.data() + done, bytes.size() - done); });
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  if (int err = TryWriteAll(fd, bytes)) ThrowErrno(err, what);
}

// pwrite leaves the descriptor's own position alone, so the offset must advance by `done` on each
// pass.
int TryWriteAllAt(int fd, std::uint64_t offset, std::string_view bytes) {
  return WriteLoop(bytes, [&](std::size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
  });
}

void WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes, const std::string& what) {
  if (int err = TryWriteAllAt(fd, offset, bytes)) ThrowErrno(err, what);
}

ssize_t TryReadAll(int fd, char* out, std::size_t n) {
  return ReadLoop(n, [&](std::size_t done) { return ::read(fd, out + done, n - done); });
}

std::size_t ReadAll(int fd, char* out, std::size_t n, const std::string& what) {
  ssize_t got = TryReadAll(fd, out, n);
  if (got < 0) ThrowErrno(errno, what);
  return static_cast<std::size_t>(got);
}

std::size_t ReadAllAt(int fd, std::uint64_t offset, char* out, std::size_t n, const std::string& what) {
  ssize_t got = ReadLoop(n, [&](std::size_t done) {
    return ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
  });
  if (got < 0) ThrowErrno(errno, what);
  return static_cast<std::size_t>(got);
}

void WriteHostFileWhole(const std::string& path, int openFlags, std::string_view bytes, const std::string& what) {
  // The mode applies only when the file is created; an existing one keeps its own.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, 0600));
  if (!fd.valid()) ThrowErrno(errno, what);
  WriteAll(fd.get(), bytes, what);
  // Closed by hand because UniqueFd's destructor would drop an error that close reports. If
  // WriteAll throws first, the destructor closes the file and what was written so far remains.
  if (::close(fd.Release()) != 0) ThrowErrno(errno, what);
}

}  // namespace korv
