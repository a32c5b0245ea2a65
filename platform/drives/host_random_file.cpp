// The host's random-access file.
#include "platform/drives/host_random_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/directory_flush.h"
#include "platform/host/dos_error.h"

namespace korv::host_directory {

namespace {

// A random-access file on the host: pread and pwrite on one descriptor.
class HostRandomFile : public RandomFile {
 public:
  HostRandomFile(UniqueFd fd, bool writable, std::string what)
      : fd_(std::move(fd)), writable_(writable), what_(std::move(what)) {}
  ~HostRandomFile() override {
    if (fd_.valid() && dirty_) fdatasync(fd_.get());
  }

  bool OpenedForWriting() const override { return writable_; }

  std::uint64_t Size() override {
    CheckOpen();
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) ThrowErrno(errno, what_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    CheckOpen();
    return ReadAllAt(fd_.get(), offset, out, n, what_);
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckOpen();
    if (!writable_) throw DosError(kPermissionDenied, what_ + " (opened read-only)");
    WriteAllAt(fd_.get(), offset, bytes, what_);
    dirty_ = true;
  }

  void CutTo(std::uint64_t size) override {
    CheckOpen();
    if (size >= Size()) return;
    if (!writable_) throw DosError(kPermissionDenied, what_ + " (opened read-only)");
    if (ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) ThrowErrno(errno, what_);
    dirty_ = true;
  }

  void StartSync() override {
    if (fd_.valid() && dirty_) sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // fdatasync: the data and the size needed to read it back; the times
  // that fsync would write as well are not needed.
  void Sync() override {
    CheckOpen();
    Flush();
  }

  // The file stays open while its flush fails, so the step can be retried
  // (a transient I/O error must not leave a file that can never be closed).
  // Once the descriptor is released, closing again has nothing left to do.
  void Close() override {
    if (!fd_.valid()) return;
    Flush();
    fd_.Close(what_);
  }

 private:
  void CheckOpen() const {
    if (!fd_.valid()) throw DosError(kDeviceIoError, what_ + " (file is closed)");
  }
  // Once a flush through this descriptor has succeeded, another with
  // nothing written since is not made; the first one always is (what it
  // finds may have been written before the file was opened).
  void Flush() {
    if (!writable_ || (flushed_ && !dirty_)) return;
    if (fdatasync(fd_.get()) != 0 && errno != EINVAL) ThrowErrno(errno, what_);
    dirty_ = false;
    flushed_ = true;
  }
  UniqueFd fd_;
  bool writable_;
  bool dirty_ = false;
  bool flushed_ = false;
  std::string what_;
};

}  // namespace

std::unique_ptr<RandomFile> HostRandomFileOn(UniqueFd fd, bool writable, const std::string& what) {
  return std::make_unique<HostRandomFile>(std::move(fd), writable, what);
}

std::unique_ptr<RandomFile> OpenInDirectory(const HostPlace& place, const std::string& what) {
  std::string path = place.path();
  if (IsLink(place)) ThrowLink(what);
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  bool writable = true;
  if (!fd.valid() && place.exists && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A read-only file can still be read; writing it then reports 70.
    fd = UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    writable = false;
  }
  if (!fd.valid() && errno == ELOOP) ThrowLink(what);
  if (!fd.valid()) ThrowErrno(errno, what);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) ThrowErrno(S_ISDIR(st.st_mode) ? EISDIR : errno, what);
  // The new directory entry must survive a crash as the file's data will.
  if (!place.exists) SyncDirectory(place.dir, what);
  return std::make_unique<HostRandomFile>(std::move(fd), writable, what);
}

}  // namespace korv::host_directory
