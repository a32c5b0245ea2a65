// Host descriptors and whole reads and writes on them: the loops over
// short transfers and interrupted calls that every reader and writer of a
// host file needs, once, and one owner of a descriptor that closes it on
// every path (an error thrown included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korv {

// An open descriptor, closed when it goes unless released or closed before.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes quietly (an error of close is not told).
  void Reset();
  // Closes and tells close's error as DosError naming `what`; an
  // interrupted close has closed the descriptor all the same.
  void Close(const std::string& what);

 private:
  int fd_ = -1;
};

// Writes all of `bytes` at the descriptor's position (or at `offset`),
// retrying short writes and interrupted calls; DosError naming `what`.
void WriteAll(int fd, std::string_view bytes, const std::string& what);
void WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes, const std::string& what);
// Reads into `out` until `n` bytes are read or the file ends (at the
// descriptor's position, or at `offset`); the number read. DosError
// naming `what`.
std::size_t ReadAll(int fd, char* out, std::size_t n, const std::string& what);
std::size_t ReadAllAt(int fd, std::uint64_t offset, char* out, std::size_t n, const std::string& what);

// The same loops, telling a failure by its errno instead (for callers that
// report errors in their own words): 0 when all was written, else the errno.
int TryWriteAll(int fd, std::string_view bytes);
int TryWriteAllAt(int fd, std::uint64_t offset, std::string_view bytes);
// The number read (fewer only at the end), or -1 with errno set.
ssize_t TryReadAll(int fd, char* out, std::size_t n);

// Creates (or, with O_TRUNC in `openFlags`, replaces) the host file `path`
// with mode 0600, writes `bytes` into it and closes it, on every path.
// `openFlags` are added to O_WRONLY | O_CREAT | O_CLOEXEC.
void WriteHostFileWhole(const std::string& path, int openFlags, std::string_view bytes, const std::string& what);

}  // namespace korv
