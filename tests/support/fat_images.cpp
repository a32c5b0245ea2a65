// FAT image fixtures through mtools, each step an argument vector.
#include "tests/support/fat_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/host/process.h"

namespace korv::test {

namespace {

namespace fs = std::filesystem;

// Untranslated messages and no media check, whatever the machine's mtools
// set-up; names given in UTF-8 are stored in code page 437.
const std::vector<std::string> kEnvironment = {"LC_ALL=C.UTF-8", "DEFAULT_CODEPAGE=437", "MTOOLS_SKIP_CHECK=1"};

// Quotes each argument, so that one with spaces or an empty one can be told apart in the error
// text, as in 'mdir' '-i' 'a b.img'.
std::string Joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& a : argv) line += (line.empty() ? "" : " ") + ("'" + a + "'");
  return line;
}

// "::" followed by the name on the image.
std::string OnImage(const std::string& name) { return "::" + name; }

std::string Parent(const std::string& name) {
  // The last slash splits the name: "SUBDIR/README.TXT" gives "SUBDIR" here and "README.TXT" from
  // Base. A name in the root gives an empty parent, which the callers turn into "/".
  auto slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string Base(const std::string& name) {
  auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Gives the size in kilobytes that mformat takes after -f, not a number of tracks.
const char* FormatTracksFlag(FatFormat format) {
  switch (format) {
    case FatFormat::k360K: return "360";
    case FatFormat::k720K: return "720";
    case FatFormat::k1200K: return "1200";
    case FatFormat::k1440K: return "1440";
    case FatFormat::k2880K: return "2880";
  }
  return "1440";
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korv-fixture-XXXXXX";
  // mkdtemp replaces the six X characters inside pattern itself, so path_ can be taken from it
  // only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory: " + std::string(std::strerror(errno)));
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  // This overload reports a failed removal in ec instead of throwing, which in a destructor would
  // end the program.
  fs::remove_all(path_, ec);
}

std::string RunMtools(const std::vector<std::string>& argv) {
  ProcessResult run = RunProcess(argv, kEnvironment, {}, std::chrono::seconds(60));
  if (!run.started) throw std::runtime_error("cannot run " + argv.at(0) + " (is mtools installed?)");
  if (run.timedOut || run.exitStatus != 0) {
    throw std::runtime_error("fixture step failed: " + Joined(argv) + "\n" + run.err + run.out);
  }
  return run.out;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out the buffer, so the check below also catches an error that shows up only
  // then, such as a full disk.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void SetHostTime(const std::string& path, FatTime time) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 17 March 1987 becomes 87, 2 and 17.
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  // Lets mktime work out whether summer time applies on that date; a fixed value could shift the
  // hour by one.
  local.tm_isdst = -1;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&local);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path + ": " + std::strerror(errno));
  }
}

FatImage::FatImage(std::string path, FatFormat format, std::optional<std::string> label) : path_(std::move(path)) {
  std::error_code ec;
  // A missing file is no error here. With -C, mformat then makes the image file itself, at the
  // size given by -f.
  fs::remove(path_, ec);
  std::vector<std::string> argv = {"mformat", "-C", "-i", path_, "-f", FormatTracksFlag(format)};
  if (label) argv.insert(argv.end(), {"-v", *label});
  argv.push_back("::");
  RunMtools(argv);
}

FatImage& FatImage::Add(const FatFile& file) { return Add(std::vector<FatFile>{file}); }

FatImage& FatImage::Add(const std::vector<FatFile>& files) {
  // One staging folder per target directory, the host files named as the
  // image's files, so one mcopy copies a directory's worth with their times.
  ScratchDirectory staging;
  std::map<std::string, std::vector<std::string>> byDirectory;
  std::map<std::string, std::string> stagingFor;
  for (const FatFile& f : files) {
    std::string dir = Parent(f.name);
    if (!stagingFor.count(dir)) {
      // Folders are named 0, 1, 2 after the number of directories met so far, so a target such as
      // "A/B" needs no nested folders on the host.
      std::string folder = staging / std::to_string(stagingFor.size());
      fs::create_directory(folder);
      stagingFor[dir] = folder;
    }
    std::string host = stagingFor[dir] + "/" + Base(f.name);
    WriteHostFile(host, f.content);
    SetHostTime(host, f.time);
    byDirectory[dir].push_back(host);
  }
  for (const auto& [dir, hosts] : byDirectory) {
    // -m keeps the host file's modification time, which is why SetHostTime has to run before this,
    // and -D o overwrites a file of the same name without asking.
    std::vector<std::string> argv = {"mcopy", "-m", "-D", "o", "-i", path_};
    argv.insert(argv.end(), hosts.begin(), hosts.end());
    // The trailing slash marks the target as a directory: "::/" for the root, "::SUBDIR/" for a
    // subdirectory, which must already be on the image.
    argv.push_back(OnImage(dir.empty() ? "/" : dir + "/"));
    RunMtools(argv);
  }
  // The host files do not carry these attributes, so they are set on the image once the files are
  // there.
  for (const FatFile& f : files) {
    if (f.hidden) SetAttributes(f.name, "+h");
    if (f.system) SetAttributes(f.name, "+s");
    if (f.readOnly) SetAttributes(f.name, "+r");
  }
  return *this;
}

FatImage& FatImage::AddNumbered(int count, const std::string& prefix, const std::string& extension) {
  std::vector<FatFile> files;
  for (int i = 1; i <= count; ++i) {
    char number[16];
    // Pads to at least four digits: 7 gives FILE0007.DAT, while 10000 would give a base name of
    // nine characters, too long for 8.3.
    std::snprintf(number, sizeof number, "%04d", i);
    std::string name = prefix + number + (extension.empty() ? "" : "." + extension);
    files.push_back(FatFile{name, name + "\r\n"});
  }
  return Add(files);
}

FatImage& FatImage::MakeDirectory(const std::string& name, FatTime time) {
  ScratchDirectory staging;
  std::string host = staging / Base(name);
  // Copying an empty host directory with -s and -m gives the new entry the time set on the host.
  fs::create_directory(host);
  SetHostTime(host, time);
  std::string parent = Parent(name);
  RunMtools({"mcopy", "-s", "-m", "-D", "o", "-i", path_, host, OnImage(parent.empty() ? "/" : parent + "/")});
  return *this;
}

FatImage& FatImage::SetAttributes(const std::string& name, const std::string& flags) {
  RunMtools({"mattrib", "-i", path_, flags, OnImage(name)});
  return *this;
}

FatImage& FatImage::SetLabel(const std::string& label) {
  if (label.empty()) RunMtools({"mlabel", "-c", "-i", path_, "::"});
  else RunMtools({"mlabel", "-i", path_, "::" + label});
  return *this;
}

FatImage& FatImage::Fill(const std::string& name, std::uint64_t leaveFree) {
  std::uint64_t free = FreeBytes();
  // Stops when no more is free than should stay free, which also keeps the unsigned subtraction
  // below from wrapping.
  if (free <= leaveFree) return *this;
  ScratchDirectory staging;
  std::string host = staging / Base(name);
  WriteHostFile(host, std::string(free - leaveFree, '\0'));
  SetHostTime(host, FatTime{});
  RunMtools({"mcopy", "-m", "-D", "o", "-i", path_, host, OnImage(name)});
  return *this;
}

std::uint64_t FatImage::FreeBytes() const {
  std::string out = Mdir();
  auto at = out.rfind(" bytes free");
  if (at == std::string::npos) throw std::runtime_error("mdir of " + path_ + " shows no free bytes:\n" + out);
  auto lineStart = out.rfind('\n', at);
  std::uint64_t value = 0;
  // mdir prints the number in groups of digits, so whatever is not a digit is skipped: "1 457 664"
  // is read as 1457664.
  for (std::size_t i = lineStart == std::string::npos ? 0 : lineStart + 1; i < at; ++i) {
    if (out[i] >= '0' && out[i] <= '9') value = value * 10 + static_cast<std::uint64_t>(out[i] - '0');
  }
  return value;
}

std::string FatImage::Mdir(const std::string& dir, bool all) const {
  std::vector<std::string> argv = {"mdir"};
  if (all) argv.push_back("-a");
  argv.insert(argv.end(), {"-i", path_, OnImage(dir.empty() ? "/" : dir)});
  return RunMtools(argv);
}

}  // namespace korv::test
