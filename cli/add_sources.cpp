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

// The images of `dir` in sorted order (byte order of the names), and of its
// subdirectories when `recursive`, each subdirectory where its name sorts.
void Walk(const fs::path& dir, bool recursive, std::vector<AddSource>& out, std::vector<SourceProblem>& problems) {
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
  std::sort(entries.begin(), entries.end());
  for (const fs::path& path : entries) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;  // a dangling link
    if (S_ISDIR(st.st_mode)) {
      if (recursive) Walk(path, recursive, out, problems);
    } else if (S_ISREG(st.st_mode) && IsImageFile(path, static_cast<std::uint64_t>(st.st_size))) {
      out.push_back({path.string()});
    }
  }
}

}  // namespace

std::vector<AddSource> CollectSources(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<SourceProblem>& problems) {
  std::vector<AddSource> sources;
  for (const std::string& path : paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      problems.push_back({path, std::strerror(errno)});
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      sources.push_back({path});
      continue;
    }
    std::size_t before = sources.size();
    Walk(path, recursive, sources, problems);
    if (sources.size() == before) sources.push_back({path});  // a folder as one disk
  }
  return sources;
}

}  // namespace korv::cli
