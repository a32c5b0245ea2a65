// The search for the files that ship with the programs.
#include "platform/host/program_files.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/dos_error.h"

#ifndef KORV_DATA_DIR
#define KORV_DATA_DIR "/usr/local/share/korvane"
#endif

namespace korv {

namespace fs = std::filesystem;

namespace {

// The directory of the running executable, or "" when it cannot be told.
std::string ExecutableDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return fs::path(path).parent_path().string();
}

// `name` in `dir`, found whatever its letter case (a title file copied from
// a FAT floppy is KORV3-0.TTL); the exact spelling first.
fs::path FindInDirectory(const std::string& dir, const std::string& name) {
  fs::path exact = fs::path(dir) / name;
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact;
  auto lower = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  const std::string wanted = lower(name);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == wanted && fs::is_regular_file(it->path(), ec)) return it->path();
  }
  return {};
}

}  // namespace

std::vector<std::string> ProgramFileDirectories() {
  std::vector<std::string> dirs{"."};
  if (std::string exe = ExecutableDirectory(); !exe.empty()) dirs.push_back(exe);
  dirs.push_back(KORV_DATA_DIR);
  return dirs;
}

std::string ReadProgramFileFrom(const std::vector<std::string>& directories, const std::string& name) {
  std::string searched;
  for (const std::string& dir : directories) {
    fs::path path = FindInDirectory(dir, name);
    if (path.empty()) {
      searched += (searched.empty() ? "" : ", ") + dir;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) ThrowErrno(errno ? errno : EACCES, path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) ThrowErrno(EIO, path.string());
    return text.str();
  }
  throw DosError(kFileNotFound, name + " (looked in " + searched + ")");
}

}  // namespace korv
