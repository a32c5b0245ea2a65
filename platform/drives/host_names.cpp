// Names on a directory drive: taken apart, found whatever their letter
// case, and refused where they must not be used.
#include "platform/drives/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/host/ascii_case.h"
#include "platform/host/dos_error.h"

namespace korv::host_directory {

namespace {

// The name under which `file` exists in `dir`: the name itself when it is
// there, else the first entry (in name order) that differs only in letter
// case; empty when there is none. `mode` receives the entry's type and
// permissions (lstat: a link is a link).
std::string FindEntry(const std::string& dir, const std::string& file, const std::string& what, mode_t& mode) {
  struct stat st {};
  if (lstat(JoinPath(dir, file).c_str(), &st) == 0) {
    mode = st.st_mode;
    return file;
  }
  return FindOtherCase(dir, file, what, mode);
}

}  // namespace

DosName SplitDosName(const std::string& dosName, bool driveOnly) {
  DosName name;
  std::string rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    name.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.erase(0, 2);
  }
  // The root of the drive is where its files are: "A:\RFILE.DAT" is "A:RFILE.DAT".
  while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
  // Only plain file names: a separator or a dot name would reach outside
  // the drive's directory.
  if (driveOnly && rest.empty()) return name;
  if (rest.empty() || rest == "." || rest == ".." || rest.find('/') != std::string::npos ||
      rest.find('\\') != std::string::npos || rest.find('\0') != std::string::npos) {
    throw DosError(kPathNotFound, dosName);
  }
  name.file = rest;
  return name;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

// The first entry of `dir` (in name order) whose name differs from `file`
// only in letter case, for a name that is not there as given; empty when
// there is none. `mode` receives its type and permissions (lstat).
std::string FindOtherCase(const std::string& dir, const std::string& file, const std::string& what, mode_t& mode) {
  struct stat st {};
  DIR* d = opendir(dir.c_str());
  if (!d) ThrowErrno(errno, what);
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (SameLetters(entry, file)) matches.push_back(entry);
  }
  closedir(d);
  if (matches.empty()) return {};
  std::string found = *std::min_element(matches.begin(), matches.end());
  if (lstat(JoinPath(dir, found).c_str(), &st) != 0) return {};  // gone meanwhile
  mode = st.st_mode;
  return found;
}

HostPlace PlaceInDirectory(const std::string& dir, const std::string& file, const std::string& what) {
  HostPlace place;
  place.dir = dir;
  std::string found = FindEntry(dir, file, what, place.mode);
  place.exists = !found.empty();
  place.name = place.exists ? found : file;
  return place;
}

[[noreturn]] void ThrowLink(const std::string& what) {
  throw DosError(kPermissionDenied, what + " (a symbolic link: data files are not reached through links)");
}

bool IsLink(const HostPlace& place) { return place.exists && S_ISLNK(place.mode); }

// Refuses, before anything is written, a file that must not be replaced:
// a link, a file this user may not write, or a missing file in a directory
// where none can be made.
void CheckReplaceable(const HostPlace& place, const std::string& what) {
  if (IsLink(place)) ThrowLink(what);
  const std::string& target = place.exists ? place.path() : place.dir;
  int access = place.exists ? W_OK : W_OK | X_OK;
  if (faccessat(AT_FDCWD, target.c_str(), access, AT_EACCESS) == 0) return;
  int err = errno;
  if (err == EACCES || err == EPERM || err == EROFS) {
    throw DosError(kPermissionDenied, what + (place.exists ? " (write-protected)" : " (directory write-protected)"));
  }
  ThrowErrno(err, what);
}

// A file is mostly asked for under the name it has: opened so at once (a
// link is not followed), it needs no look at the directory first. Any
// failure (no such name, a link, no permission) is left to the lookup
// through the directory, which finds another letter case and tells the
// failure as it always does. Not valid when the name did not open.
UniqueFd OpenAsNamed(const std::string& dir, const std::string& file, int flags) {
  return UniqueFd(open(JoinPath(dir, file).c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
}

// Anything but a directory, a link counting as what it names.
bool IsFile(const HostPlace& place) {
  if (!place.exists) return false;
  if (!S_ISLNK(place.mode)) return !S_ISDIR(place.mode);
  struct stat st {};
  return stat(place.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace korv::host_directory
