// Views of image files for mtools, kept per source and made again when the
// source's identity or time stamps change. The source is opened read-only
// and read once; archival formats are converted from a private copy of
// those bytes, so detection and conversion see the same image and no
// converter ever opens the source itself.
#include "platform/drives/drive_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"
#include "platform/drives/image_unpack.h"

namespace korv {

namespace {

constexpr const char* kViewName = "disk.img";
constexpr const char* kSourceName = "source";
// A .zip of a .gz of an image is still an image; deeper nesting is not.
constexpr int kMaxNesting = 4;

std::string StampOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mode) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

// A source that is not there is an empty drive; other failures by the
// errno table.
[[noreturn]] void ThrowSourceError(int err, const std::string& what) {
  if (err == ENOENT || err == ENOTDIR || err == ELOOP) throw DosError(kDriveNotReady, what + " (no such image)");
  ThrowErrno(err, what);
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) ThrowErrno(errno, path);
  return std::string(cwd) + "/" + path;
}

// Reads up to `max` bytes from `fd`; false when the file holds more.
bool ReadUpTo(int fd, std::uint64_t max, std::string& out, const std::string& what) {
  out.clear();
  char buffer[65536];
  for (;;) {
    std::size_t n = ReadAll(fd, buffer, sizeof buffer, what);
    if (out.size() + n > max) return false;
    out.append(buffer, n);
    if (n < sizeof buffer) return true;
  }
}

void WriteNewFile(const std::string& path, std::string_view bytes, const std::string& what) {
  WriteHostFileWhole(path, O_EXCL | O_NOFOLLOW, bytes, what);
}


}  // namespace

ImageView DriveImages::View(const std::string& sourcePath, const std::string& what) {
  struct stat st {};
  if (stat(sourcePath.c_str(), &st) != 0) ThrowSourceError(errno, what);
  std::string stamp = StampOf(st);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->source != sourcePath) continue;
    entries_.splice(entries_.begin(), entries_, it);
    break;
  }
  if (entries_.empty() || entries_.front().source != sourcePath) {
    Entry fresh;
    fresh.source = sourcePath;
    entries_.push_front(std::move(fresh));
    while (entries_.size() > std::max<std::size_t>(capacity, 1)) {
      Retire(entries_.back());
      entries_.pop_back();
    }
  }
  Entry& entry = entries_.front();
  if (entry.built && entry.stamp == stamp) return entry.view;
  try {
    Build(entry, what);
  } catch (...) {
    Retire(entries_.front());
    entries_.pop_front();
    throw;
  }
  return entry.view;
}

void DriveImages::Forget(const std::string& sourcePath) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->source != sourcePath) {
      ++it;
      continue;
    }
    Retire(*it);
    it = entries_.erase(it);
  }
}

void DriveImages::Retire(Entry& entry) {
  if (!entry.directory) return;
  entry.directory->Clear();
  if (spare_.size() < 2) spare_.push_back(std::move(entry.directory));
  entry.directory.reset();
}

void DriveImages::TakeDirectory(Entry& entry) {
  if (entry.directory) return;
  if (!spare_.empty()) {
    entry.directory = std::move(spare_.back());
    spare_.pop_back();
  } else {
    entry.directory = std::make_unique<PrivateDirectory>(avoid_);
  }
  entry.view.mtoolsPath = entry.directory->File(kViewName);
}

void DriveImages::Build(Entry& entry, const std::string& what) {
  entry.built = false;
  if (entry.directory) entry.directory->Clear();
  entry.view = ImageView{};
  if (entry.directory) entry.view.mtoolsPath = entry.directory->File(kViewName);

  UniqueFd fd(open(entry.source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid()) {
    // A device that cannot be opened now (no floppy in the drive) is left
    // to mtools, which answers as a drive would.
    if (errno != ENOENT && stat(entry.source.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      entry.stamp = StampOf(st);
    } else {
      ThrowSourceError(errno, what);
    }
  } else if (fstat(fd.get(), &st) != 0) {
    ThrowErrno(errno, what);
  }
  // A FIFO would have mtools wait for a writer that never comes; a
  // character device or a socket holds no floppy either.
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const char* kind = S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISSOCK(st.st_mode) ? "a socket" : "no file";
    throw DosError(kDriveNotReady,
                   what + " (" + kind + ": not a floppy image, a folder or a floppy's block device)");
  }
  entry.stamp = StampOf(st);

  std::string head;
  if (fd.valid() && S_ISREG(st.st_mode)) {
    char buffer[512];
    ssize_t n = pread(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0) ThrowErrno(errno, what);
    head.assign(buffer, static_cast<std::size_t>(n));
  }
  ImageFormat format = SniffImageFormat(head);
  if (format == ImageFormat::Raw && fd.get() >= 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kLargestFloppyImageBytes) {
    throw DosError(kMediaError, what + " (a raw image of " + std::to_string(st.st_size) +
                                    " bytes, larger than any floppy format: 2949120 bytes at most)");
  }
  if (format == ImageFormat::Raw) {
    // A raw image (or a floppy device) is read and written where it is:
    // under its own path when that is plain, else through a link.
    std::string source = Absolute(entry.source);
    entry.view.formats = ImageFormatName(format);
    if (PlainPath(source)) {
      entry.view.mtoolsPath = source;
    } else {
      TakeDirectory(entry);
      if (symlink(source.c_str(), entry.view.mtoolsPath.c_str()) != 0) ThrowErrno(errno, what);
    }
    entry.built = true;
    return;
  }
  std::string bytes;
  if (!ReadUpTo(fd.get(), kMaxUnpackedImageBytes, bytes, what))
    throw DosError(kMediaError, what + " (too large for a floppy image)");
  TakeDirectory(entry);
  ConvertBytes(entry, std::move(bytes), format, what);
  entry.built = true;
}

void DriveImages::ConvertBytes(Entry& entry, std::string bytes, ImageFormat format, const std::string& what) {
  entry.view.readOnly = true;
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    if (!entry.view.formats.empty()) entry.view.formats += ", ";
    entry.view.formats += ImageFormatName(format);
    if (IsCompressedFormat(format)) {
      bytes = UnpackOneImage(bytes, what).bytes;
      format = SniffImageFormat(bytes);
      continue;
    }
    const std::string& raw = entry.view.mtoolsPath;
    if (IsArchivalFormat(format)) {
      std::string source = entry.directory->File(kSourceName);
      WriteNewFile(source, bytes, what);
      bytes.clear();
      ConvertToRawImage(source, format, raw, entry.directory->path(), conversion, what);
      unlink(source.c_str());
    } else {
      WriteNewFile(raw, bytes, what);
    }
    chmod(raw.c_str(), 0400);
    ++conversions_;
    return;
  }
  throw DosError(kMediaError, what + " (archives nested too deep)");
}

}  // namespace korv
