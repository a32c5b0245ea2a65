// Files on FAT images and floppies through mtools. Every run gets an
// argument vector (never a shell) and a time limit; a drive that does not
// answer in time counts as not ready.
#include "platform/drives/mtools_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/host/ascii_case.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"
#include "platform/drives/mtools_messages.h"
#include "platform/host/private_directory.h"
#include "platform/host/process.h"

namespace korv {

namespace {

const std::vector<std::string> kMtoolsEnvironment = {
    "LC_ALL=C",
    // Images made by other tools may have a geometry mtools would refuse.
    "MTOOLS_SKIP_CHECK=1",
    // Files are written under their 8.3 names only, as DOS writes them.
    "MTOOLS_NO_VFAT=1",
};

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// The name a new copy is written under before it is renamed into place.
std::string TemporaryName(const std::string& name) {
  auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return base + (ext == "$$$" ? ".$$~" : ".$$$");
}

// A private directory on the host for the local copy of one file.
class LocalDirectory {
 public:
  std::string File() { return directory_.File("copy"); }

 private:
  PrivateDirectory directory_;
};

void WriteHostFile(const std::string& path, std::string_view bytes) { WriteHostFileWhole(path, O_TRUNC, bytes, path); }

// What mdir says about one name: a file (with its size), a directory, or
// nothing.
struct Entry {
  enum Kind { None, File, Directory } kind = None;
  std::uint64_t size = 0;
};

Entry EntryFromMdir(std::string_view out, const std::string& name) {
  Entry entry;
  std::size_t pos = 0;
  bool inRoot = false;
  bool afterHeader = false;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    if (end == std::string_view::npos) end = out.size();
    std::string_view line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, 14) == "Directory for ") {
      // "Directory for ::/" lists the root; "::/SUB" means the name was a
      // directory whose contents follow.
      std::string_view where = line.substr(14);
      auto slash = where.find('/');
      std::string_view rest = slash == std::string_view::npos ? where : where.substr(slash + 1);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
      inRoot = rest.empty();
      if (!inRoot && SameLetters(rest, name)) entry.kind = Entry::Directory;
      afterHeader = true;
      continue;
    }
    if (!afterHeader || !inRoot || line.size() < 22 || line[0] == ' ') continue;
    std::string_view sizeField = line.substr(12, 10);
    if (sizeField.find("<DIR>") != std::string_view::npos) {
      entry.kind = Entry::Directory;
      return entry;
    }
    std::uint64_t size = 0;
    bool digits = false;
    for (char c : sizeField) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
      }
    }
    if (!digits) continue;
    entry.kind = Entry::File;
    entry.size = size;
    return entry;
  }
  return entry;
}

// Random access to a file on an image, on a local copy that is copied back
// when synced or closed.
class ImageRandomFile : public RandomFile {
 public:
  ImageRandomFile(MtoolsFiles files, std::string file, std::string what)
      : files_(std::move(files)), file_(std::move(file)), what_(std::move(what)) {}
  ~ImageRandomFile() override {
    if (fd_ < 0) return;
    try {
      Sync();
    } catch (...) {
      // A destructor cannot report; Close is the step that reports.
    }
    close(fd_);
  }

  // Copies the file out of the image (creating it there when missing).
  void Open(bool exists) {
    path_ = local_.File();
    if (exists) {
      WriteHostFile(path_, files_.Read(file_));
    } else {
      WriteHostFile(path_, {});
      files_.ReplaceFromHost(file_, path_);
    }
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(errno, what_);
  }

  std::uint64_t Size() override {
    CheckOpen();
    struct stat st {};
    if (fstat(fd_, &st) != 0) ThrowErrno(errno, what_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    CheckOpen();
    return ReadAllAt(fd_, offset, out, n, what_);
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    CheckOpen();
    WriteAllAt(fd_, offset, bytes, what_);
    dirty_ = true;
  }

  void CutTo(std::uint64_t size) override {
    if (size >= Size()) return;
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowErrno(errno, what_);
    dirty_ = true;
  }

  void Sync() override {
    CheckOpen();
    if (!dirty_) return;
    files_.ReplaceFromHost(file_, path_);
    dirty_ = false;
  }

  // A copy-back that fails leaves the file open, so the step can be tried
  // again once the drive is ready.
  void Close() override {
    Sync();
    close(fd_);
    fd_ = -1;
  }

 private:
  void CheckOpen() const {
    if (fd_ < 0) throw DosError(kDeviceIoError, what_ + " (file is closed)");
  }
  MtoolsFiles files_;
  std::string file_;
  std::string what_;
  LocalDirectory local_;
  std::string path_;
  int fd_ = -1;
  bool dirty_ = false;
};

}  // namespace

long long FreeBytesFromMdir(std::string_view out) {
  auto at = out.rfind(" bytes free");
  if (at == std::string_view::npos) return -1;
  auto start = out.rfind('\n', at);
  start = start == std::string_view::npos ? 0 : start + 1;
  long long value = -1;
  for (char c : out.substr(start, at - start)) {
    if (std::isdigit(static_cast<unsigned char>(c))) value = (value < 0 ? 0 : value * 10) + (c - '0');
    else if (c != ' ') return -1;
  }
  return value;
}

std::string MtoolsFiles::OnDrive(const std::string& file) const {
  if (target_.kind == DriveKind::Image) return "::" + file;
  return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(target_.letter)))) + ":" + file;
}

std::string MtoolsFiles::What(const std::string& file) const { return std::string(1, target_.letter) + ":" + file; }

MtoolsFiles::Run MtoolsFiles::Mtools(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& what) {
  std::vector<std::string> argv{program};
  if (target_.kind == DriveKind::Image) {
    argv.push_back("-i");
    argv.push_back(target_.images->View(target_.path, what).mtoolsPath);
  }
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult run = RunProcess(argv, kMtoolsEnvironment, {}, limit_);
  if (!run.started) throw DosError(kDriveNotReady, what + " (" + program + " could not be run)");
  if (run.timedOut) throw DosError(kDriveNotReady, what + " (the drive did not answer)");
  if (run.exitStatus != 0) throw DosError(DosCodeFromMtoolsMessages(run.err), what + " (" + Trimmed(run.err) + ")");
  return Run{std::move(run.out)};
}

void MtoolsFiles::RefuseIfWriteProtected(const std::string& what) {
  if (target_.kind != DriveKind::Image) return;
  ImageView view = target_.images->View(target_.path, what);
  if (view.readOnly) throw DosError(kPermissionDenied, what + " (write-protected: a " + view.formats + ")");
}

void MtoolsFiles::SyncImage(const std::string& what) {
  if (target_.kind != DriveKind::Image) return;
  int fd = open(target_.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, what);
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  if (rc != 0 && err != EINVAL && err != EROFS) ThrowErrno(err, what);
}

namespace {
// Names mtools would read as patterns cannot name one file.
bool IsPattern(const std::string& file) { return file.find_first_of("*?[]") != std::string::npos; }
}  // namespace

bool MtoolsFiles::Exists(const std::string& file) {
  if (IsPattern(file)) return false;
  try {
    Run run = Mtools("mdir", {"-a", OnDrive(file)}, What(file));
    return EntryFromMdir(run.out, file).kind == Entry::File;
  } catch (const DosError& e) {
    if (e.code() == kFileNotFound) return false;
    throw;
  }
}

std::string MtoolsFiles::Read(const std::string& file) {
  std::string what = What(file);
  if (IsPattern(file)) throw DosError(kFileNotFound, what);
  Entry entry = EntryFromMdir(Mtools("mdir", {"-a", OnDrive(file)}, what).out, file);
  if (entry.kind != Entry::File) throw DosError(kFileNotFound, what);
  Run run = Mtools("mcopy", {OnDrive(file), "-"}, what);
  // mcopy stops quietly where a damaged or truncated image ends.
  if (run.out.size() != entry.size) {
    throw DosError(kMediaError, what + " (read " + std::to_string(run.out.size()) + " of " +
                                    std::to_string(entry.size) + " bytes)");
  }
  return std::move(run.out);
}

void MtoolsFiles::Replace(const std::string& file, std::string_view bytes) {
  LocalDirectory local;
  std::string path = local.File();
  WriteHostFile(path, bytes);
  ReplaceFromHost(file, path);
}

void MtoolsFiles::ReplaceFromHost(const std::string& file, const std::string& hostPath) {
  std::string what = What(file);
  if (IsPattern(file)) throw DosError(kPathNotFound, what);
  RefuseIfWriteProtected(what);
  std::string name = UpperAscii(file);
  std::string temp = TemporaryName(name);
  try {
    Mtools("mcopy", {"-o", hostPath, OnDrive(temp)}, what);
    SyncImage(what);
    Mtools("mren", {"-D", "o", OnDrive(temp), OnDrive(name)}, what);
  } catch (const DosError& e) {
    try {
      Mtools("mdel", {OnDrive(temp)}, what);
    } catch (const DosError&) {
      // Nothing was left, or the drive is gone; either way the old file stands.
    }
    if (e.code() != kDiskFull || !OverwriteInPlace(name, hostPath, what)) throw;
  }
  SyncImage(what);
}

// A floppy without room for a second copy (a record file filling most of
// the disk) is written over in place, as DOS itself writes files. mcopy
// drops the old file when the new one does not fit, so this is done only
// when it surely fits into the old file's clusters and the free ones.
bool MtoolsFiles::OverwriteInPlace(const std::string& name, const std::string& hostPath, const std::string& what) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) ThrowErrno(errno, what);
  Run listing;
  try {
    listing = Mtools("mdir", {"-a", OnDrive(name)}, what);
  } catch (const DosError& e) {
    if (e.code() == kFileNotFound) return false;
    throw;
  }
  Entry entry = EntryFromMdir(listing.out, name);
  long long free = FreeBytesFromMdir(listing.out);
  if (entry.kind != Entry::File || free < 0) return false;
  if (static_cast<std::uint64_t>(st.st_size) > entry.size + static_cast<std::uint64_t>(free)) return false;
  Mtools("mcopy", {"-o", hostPath, OnDrive(name)}, what);
  return true;
}

std::unique_ptr<RandomFile> MtoolsFiles::OpenRandom(const std::string& file) {
  std::string what = What(file);
  if (IsPattern(file)) throw DosError(kPathNotFound, what);
  Entry entry;
  try {
    entry = EntryFromMdir(Mtools("mdir", {"-a", OnDrive(file)}, what).out, file);
  } catch (const DosError& e) {
    if (e.code() != kFileNotFound) throw;
  }
  if (entry.kind == Entry::Directory) throw DosError(kPermissionDenied, what + " (a directory)");
  auto random = std::make_unique<ImageRandomFile>(*this, file, what);
  random->Open(entry.kind == Entry::File);
  return random;
}

void MtoolsFiles::Remove(const std::string& file) {
  std::string what = What(file);
  if (IsPattern(file)) throw DosError(kFileNotFound, what);
  RefuseIfWriteProtected(what);
  Mtools("mdel", {OnDrive(file)}, what);
  SyncImage(what);
}

void MtoolsFiles::Rename(const std::string& from, const std::string& to) {
  std::string what = What(from) + " to " + to;
  if (IsPattern(from) || IsPattern(to)) throw DosError(kFileNotFound, what);
  if (!Exists(from)) throw DosError(kFileNotFound, What(from));
  RefuseIfWriteProtected(what);
  Mtools("mren", {"-D", "o", OnDrive(from), OnDrive(UpperAscii(to))}, what);
  SyncImage(what);
}

std::uint64_t MtoolsFiles::FreeBytes() {
  std::string what = std::string(1, target_.letter) + ":";
  Run run = Mtools("mdir", {"-a", OnDrive("")}, what);
  long long free = FreeBytesFromMdir(run.out);
  if (free < 0) throw DosError(kMediaError, what + " (no free-bytes figure)");
  return static_cast<std::uint64_t>(free);
}

}  // namespace korv
