// The host's files by path, on Linux.
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/host/host_io.h"
#include "platform/host/kept_off_files.h"

namespace korv {

namespace {

[[noreturn]] void ThrowSystem(int err, const std::string& path) {
  throw std::system_error(err, std::generic_category(), path);
}

// Owns one descriptor opened for writing, whether a new file from MakeNew or an existing stream
// from OpenStream; stream_ only changes how Sync treats errors. Once Close has run, Write and Sync
// throw EBADF.
class HostOutputFile : public HostOutput {
 public:
  HostOutputFile(UniqueFd fd, std::string path, bool stream = false)
      : fd_(std::move(fd)), path_(std::move(path)), stream_(stream) {}
  int fd() const { return fd_.get(); }
  void Write(std::string_view bytes) override {
    if (!fd_.valid()) ThrowSystem(EBADF, path_);
    if (int err = TryWriteAll(fd_.get(), bytes)) ThrowSystem(err, path_);
  }
  // EINVAL and EROFS from fsync are passed over only when stream_ is set; for a file from MakeNew
  // they are thrown like other errors.
  void Sync() override {
    if (!fd_.valid()) ThrowSystem(EBADF, path_);
    // A pipe or a terminal has nothing to make durable.
    if (fsync(fd_.get()) != 0 && !(stream_ && (errno == EINVAL || errno == EROFS))) ThrowSystem(errno, path_);
  }
  void Close() override {
    if (!fd_.valid()) return;
    // The descriptor is released before the result is looked at, so when close fails and this
    // throws, the destructor does not close the same number again. A second Close does nothing.
    if (close(fd_.Release()) != 0) ThrowSystem(errno, path_);
  }

 private:
  UniqueFd fd_;
  std::string path_;
  bool stream_;
};

}  // namespace

std::unique_ptr<HostOutput> HostFiles::OpenStream(const std::string& path) { ThrowSystem(ENOTSUP, path); }

// Asks lstat about the name itself first, then stat about what it reaches: the first tells a link,
// the second the kind. A name that is missing, or a link to a missing file, stays kPlain.
HostFiles::OutputPlace RealHostFiles::PlaceOfOutput(const std::string& path) {
  OutputPlace place{OutputPlace::kPlain, false, path};
  struct stat named {};
  place.link = lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) place.kind = OutputPlace::kDirectory;
    else if (!S_ISREG(st.st_mode)) place.kind = OutputPlace::kStream;
    else if (place.link) {
      // The file the link reaches is replaced; the link stays.
      char* real = realpath(path.c_str(), nullptr);
      if (!real) ThrowSystem(errno, path);
      place.target = real;
      std::free(real);
    }
    return place;
  }
  // Only ENOENT means a name that can be made; another error, such as a directory that may not be
  // searched, is thrown rather than taken for a new file.
  if (errno != ENOENT) ThrowSystem(errno, path);
  if (place.link) {
    // A dangling link: its target is made, as opening it would make it.
    place.target = PathLinksFollowed(path);
    struct stat end {};
    // If following the links still ends on a link, no file name was reached, so the path is
    // refused.
    if (lstat(place.target.c_str(), &end) == 0 && S_ISLNK(end.st_mode)) ThrowSystem(ELOOP, path);
  }
  return place;
}

std::unique_ptr<HostOutput> RealHostFiles::OpenStream(const std::string& path) {
  // Without O_CREAT the path must already exist, and O_NOCTTY keeps a terminal opened here from
  // becoming the process's controlling one.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) ThrowSystem(errno, path);
  return std::make_unique<HostOutputFile>(std::move(fd), path, true);
}

std::string RealHostFiles::KeptOffFile(const std::string& path, const std::string& dir,
                                       const std::vector<std::string>& names, HostOutput* output) {
  // The cast gives null both for no output and for another HostOutput class; -1 then stands for no
  // open descriptor.
  auto* opened = dynamic_cast<HostOutputFile*>(output);
  return KeptOffFileAt(path, dir, names, opened ? opened->fd() : -1);
}

HostPathKind KindOfHostPath(const std::string& path) {
  struct stat st {};
  // Any failure of stat counts as Missing, a path that permissions hide included.
  if (stat(path.c_str(), &st) != 0) return HostPathKind::Missing;
  return S_ISREG(st.st_mode) ? HostPathKind::RegularFile : HostPathKind::Other;
}

std::unique_ptr<HostOutput> RealHostFiles::MakeNew(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  // Under O_EXCL a symbolic link counts as a taken name even when it dangles.
  if (!fd.valid() && errno == EEXIST) return nullptr;
  if (!fd.valid()) ThrowSystem(errno, path);
  return std::make_unique<HostOutputFile>(std::move(fd), path);
}

void RealHostFiles::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowSystem(errno, to);
}

bool RealHostFiles::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // These errors can mean that the kernel or file system lacks RENAME_NOREPLACE, so the hard link
  // is tried; link also fails with EEXIST rather than replace `to`.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) ThrowSystem(errno, to);
  if (link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    ThrowSystem(errno, to);
  }
  // Until here the file has both names. The result is not looked at, so true promises only that
  // `to` now names the file.
  unlink(from.c_str());
  return true;
}

void RealHostFiles::Remove(const std::string& path) { unlink(path.c_str()); }

std::string RealHostFiles::ReadWhole(const std::string& path) {
  UniqueFd opened;
  // Standard input is borrowed as a plain number, never put in `opened`, so it stays open after
  // the read.
  int fd = STDIN_FILENO;
  if (!path.empty()) {
    opened = UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened.valid()) ThrowSystem(errno, path);
    fd = opened.get();
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = TryReadAll(fd, buffer, sizeof buffer);
    if (n < 0) ThrowSystem(errno, path);
    bytes.append(buffer, static_cast<std::size_t>(n));
    // TryReadAll stops short only at the end, so a partly filled buffer finishes the loop. A file
    // of exactly 65536 bytes takes a second pass that reads 0.
    if (static_cast<std::size_t>(n) < sizeof buffer) return bytes;
  }
}

bool RealHostFiles::ReadRegularFileInParts(const std::string& path,
                                           const std::function<void(std::string_view)>& part) {
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the fstat
  // on this same descriptor then turns it away.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Blocks that stay in the processor's cache between the read and their use.
  static thread_local std::vector<char> block(256 * 1024);
  for (;;) {
    ssize_t n = TryReadAll(fd.get(), block.data(), block.size());
    if (n < 0) return false;
    // The view points into a block that the thread's later calls reuse: `part` must copy what it
    // keeps and must not call this function again from inside. An empty file never calls it.
    if (n > 0) part(std::string_view(block.data(), static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) < block.size()) return true;
  }
}

}  // namespace korv
