// Walking the sources of `korvane add`. A file in a walked directory is an
// image when its content or name says so (platform/drives/image_formats.h); dot
// files are the host's hidden files and are passed over.
#include "cli/add_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <system_error>

#include "platform/drives/image_formats.h"

namespace korv::cli {

namespace {

namespace fs = std::filesystem;

bool IsImageFile(const fs::path& path, std::uint64_t size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char head[512];
  ssize_t n = pread(fd, head, sizeof head, 0);
  close(fd);
  if (n < 0) return false;
  return LooksLikeFloppyImage(path.filename().string(), std::string_view(head, static_cast<std::size_t>(n)), size);
}

// Whether `dir` holds a file that is not a host's hidden (dot) file.
bool HoldsFiles(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && it->is_regular_file(ec)) return true;
  }
  return false;
}

// A file or directory by its identity: the same one reached by two paths
// (a link, a hard link, a name given twice) is the same.
using Identity = std::pair<dev_t, ino_t>;

struct Collecting {
  bool recursive = false;
  std::vector<AddSource>& out;
  std::vector<SourceProblem>& problems;
  std::set<Identity> walked;                // directories walked (a link loop reaches one again)
  std::map<Identity, std::string> images;   // sources taken, and the path each was taken by

  // Takes the source once: a second path to it is a problem naming the first.
  void Take(const std::string& path, const struct stat& st) {
    auto [at, fresh] = images.emplace(Identity{st.st_dev, st.st_ino}, path);
    if (fresh) out.push_back({path});
    else problems.push_back({path, "the same image as " + at->second + ", added once"});
  }

  // The images of `dir` in natural order of the names, and of its
  // subdirectories when `recursive`, each subdirectory where its name
  // sorts; each directory once, by device and inode. A subdirectory that
  // gives no image but holds files is said to be passed over.
  void Walk(const fs::path& dir, const struct stat& dirStat) {
    if (!walked.insert({dirStat.st_dev, dirStat.st_ino}).second) return;
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (!name.empty() && name[0] != '.') entries.push_back(it->path());
    }
    if (ec) {
      problems.push_back({dir.string(), "cannot read the directory: " + ec.message()});
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
      return NaturalLess(a.filename().string(), b.filename().string());
    });
    for (const fs::path& path : entries) {
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) continue;  // a dangling link
      if (S_ISDIR(st.st_mode)) {
        if (!recursive) continue;
        const std::size_t before = out.size();
        const bool seen = walked.count({st.st_dev, st.st_ino}) > 0;
        Walk(path, st);
        if (!seen && out.size() == before && HoldsFiles(path)) {
          problems.push_back({path.string(),
                              "a folder of files, not of images: passed over in the walk (named alone, it is "
                              "catalogued as one disk)",
                              false});
        }
      } else if (S_ISREG(st.st_mode) && IsImageFile(path, static_cast<std::uint64_t>(st.st_size))) {
        Take(path.string(), st);
      }
    }
  }
};

// What a source named on the command line is when it can be none: a FIFO
// (which would wait for a writer for ever), a character device, a socket.
const char* NoSourceKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      // Two numbers: leading zeros aside, the longer is the larger.
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      if (int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size() && i >= a.size();
  return a < b;  // the same but for leading zeros: by the bytes
}

std::vector<AddSource> CollectSources(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<SourceProblem>& problems) {
  std::vector<AddSource> sources;
  Collecting collecting{recursive, sources, problems, {}, {}};
  for (const std::string& path : paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      problems.push_back({path, std::strerror(errno)});
      continue;
    }
    if (const char* kind = NoSourceKind(st.st_mode)) {
      problems.push_back({path, std::string(kind) + ", not an image file, a folder or a floppy's block device"});
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      collecting.Take(path, st);
      continue;
    }
    if (collecting.walked.count({st.st_dev, st.st_ino})) {
      problems.push_back({path, "a folder walked already, walked once"});
      continue;
    }
    std::size_t before = sources.size();
    collecting.Walk(path, st);
    if (sources.size() == before) collecting.Take(path, st);  // a folder as one disk
  }
  return sources;
}

}  // namespace korv::cli
