// The output file: through a temporary file and a rename, or straight into
// a FIFO or a device.
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/tool.h"
#include "index/catalogue_file_list.h"
#include "platform/host/kept_off_files.h"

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

// The bytes in a temporary file beside `path`, flushed; its name, or a
// ToolFailure naming `path`.
std::string WriteTemporary(const std::string& path, std::string_view bytes) {
  std::string temporary;
  int fd = OpenTemporary(path, temporary);
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written) return temporary;
  unlink(temporary.c_str());
  Fail(path, err);
}

// Gives the temporary file its name unless the name is taken: 0, EEXIST or
// the error. A rename that refuses to replace; where the file system cannot
// do that, a hard link.
int NameWithoutReplacing(const std::string& temporary, const std::string& path) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(temporary.c_str(), path.c_str()) != 0) return errno;
  unlink(temporary.c_str());
  return 0;
}

}  // namespace

std::vector<std::string> WriteNewOutputFiles(const std::string& dir, const std::string& stem,
                                             const std::string& extension, const std::vector<std::string>& files) {
  auto nameOf = [&](const std::string& s, std::size_t k) {
    std::string name = files.size() == 1 ? s : s + "-" + std::to_string(k + 1);
    return (std::filesystem::path(dir) / (name + "." + extension)).string();
  };
  std::vector<std::string> temporaries;
  for (std::size_t k = 0; k < files.size(); ++k) {
    try {
      temporaries.push_back(WriteTemporary(nameOf(stem, k), files[k]));
    } catch (...) {
      for (const std::string& t : temporaries) unlink(t.c_str());
      throw;
    }
  }
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string s = attempt == 1 ? stem : stem + "_" + std::to_string(attempt);
    std::vector<std::string> named;
    int err = 0;
    for (std::size_t k = 0; k < files.size() && err == 0; ++k) {
      err = NameWithoutReplacing(temporaries[k], nameOf(s, k));
      if (err == 0) named.push_back(nameOf(s, k));
    }
    if (err == 0) return named;
    // Taken or failed: the set goes back to its temporary names.
    for (std::size_t k = 0; k < named.size(); ++k) std::rename(named[k].c_str(), temporaries[k].c_str());
    if (err != EEXIST) {
      for (const std::string& t : temporaries) unlink(t.c_str());
      Fail(nameOf(s, named.size()), err);
    }
  }
  for (const std::string& t : temporaries) unlink(t.c_str());
  Fail(nameOf(stem, 0), EEXIST);
}

void RefuseCatalogueFile(const std::string& path) {
  std::string kept = KeptOffFileAt(path, ".", CatalogueFileNames());
  if (kept.empty()) return;
  throw ToolFailure(kExitUsage, "refused to write " + path + ": it is the catalogue's file " + kept +
                                    ", never written over (nothing was written)");
}

void WriteOutputFile(const std::string& path, std::string_view bytes, std::ostream* notices) {
  OutputFile file(path, notices);
  file.Write(bytes);
  file.Commit();
}

OutputFile::OutputFile(const std::string& path, std::ostream* notices) : path_(path), target_(path) {
  if (path.empty()) Fail(path, ENOENT);
  RefuseCatalogueFile(path);
  struct stat named {};
  const bool isLink = lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(path, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // A FIFO, a device, a terminal: the bytes go into it, as with `>`.
      // Opening a FIFO waits for its reader, as the shell does.
      fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) Fail(path, errno);
      straight_ = true;
      if (KeptOffFileAt(path, ".", CatalogueFileNames(), fd_).empty()) return;
      close(fd_);
      fd_ = -1;
      RefuseCatalogueFile(path);
      Fail(path, EPERM);
    }
    if (isLink) {
      // The file the link reaches is replaced; the link stays.
      char* real = realpath(path.c_str(), nullptr);
      if (!real) Fail(path, errno);
      target_ = real;
      std::free(real);
    }
  } else if (errno != ENOENT) {
    Fail(path, errno);
  } else if (isLink) {
    target_ = PathLinksFollowed(path);  // a dangling link: its target is made
    struct stat end {};
    if (lstat(target_.c_str(), &end) == 0 && S_ISLNK(end.st_mode)) Fail(path, ELOOP);
  }
  if (isLink && notices) {
    *notices << "korvane: " << path << " is a symbolic link: writing the file it points to, " << target_ << "\n";
  }
  fd_ = OpenTemporary(target_, temporary_);
}
OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) Fail(path_, EBADF);
  if (WriteAll(fd_, bytes)) return;
  int err = errno;
  close(fd_);
  fd_ = -1;
  Fail(path_, err);
}

void OutputFile::Commit() {
  if (fd_ < 0) Fail(path_, EBADF);
  // A pipe or a terminal has nothing to flush.
  bool flushed = fsync(fd_) == 0 || (straight_ && (errno == EINVAL || errno == EROFS));
  int err = errno;
  if (close(fd_) != 0 && flushed) {
    flushed = false;
    err = errno;
  }
  fd_ = -1;
  if (!flushed) Fail(path_, err);
  if (straight_) return;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(path_, errno);
  temporary_.clear();
}

}  // namespace korv::cli
