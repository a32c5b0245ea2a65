// Whether a path reaches one of the kept-off files of a directory.
#include "platform/host/kept_off_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <utility>

#include "platform/host/ascii_case.h"

namespace korv {

namespace {

// Inode numbers are unique only within one device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/X" the cut would leave an empty string, hence the root is returned by itself.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PathLinksFollowed(const std::string& named) {
  std::string path = named;
  // The bound ends a cycle such as a -> b -> a, which then comes back still a link.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    std::string next(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own directory: "/a/l" pointing to "../b/X" becomes
    // "/a/../b/X".
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

std::string KeptOffFileAt(const std::string& path, const std::string& directory, const std::vector<std::string>& names,
                          int openFd) {
  if (names.empty()) return {};
  const std::string dir = directory.empty() ? "." : directory;
  struct stat dirStat {};
  if (stat(dir.c_str(), &dirStat) != 0) return {};
  // Where the bytes go: the open file, or the file that opening would reach.
  struct stat target {};
  // The descriptor goes first because the path may lead elsewhere since it was opened.
  bool targetExists = openFd >= 0 && fstat(openFd, &target) == 0;
  const std::string finalPath = PathLinksFollowed(path);
  if (!targetExists) targetExists = stat(path.c_str(), &target) == 0;
  struct stat finalDir {};
  // Directories are compared by identity, so "sub/.." or a linked directory counts as the same
  // one.
  const bool inDirectory = stat(DirectoryOf(finalPath).c_str(), &finalDir) == 0 && SameFile(finalDir, dirStat);
  // The kept-off files as they are in the directory, in any letter case.
  std::vector<std::pair<std::string, std::string>> present;  // entry, kept name
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      for (const std::string& name : names) {
        // The entry's own spelling is needed for the stat below; the caller's spelling is what
        // gets returned.
        if (SameLetters(e->d_name, name)) present.emplace_back(e->d_name, name);
      }
    }
    closedir(d);
  }
  for (const auto& [entry, name] : present) {
    struct stat st {};
    // stat follows links, so an entry that is itself a link stands for the file it leads to.
    if (targetExists && stat((dir + "/" + entry).c_str(), &st) == 0 && SameFile(st, target)) return name;
  }
  // With no file there yet, identity has nothing to compare and the name decides: for a kept
  // "A.DAT", "./a.dat" is refused before opening could create it.
  if (inDirectory) {
    for (const std::string& name : names) {
      if (SameLetters(BaseName(finalPath), name)) return name;
    }
  }
  return {};
}

}  // namespace korv
