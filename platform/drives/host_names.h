// Names on a directory drive (and bare names in the current directory):
// a DOS name taken apart, a file found whatever its letter case as on a FAT
// disk, and the refusals every step shares (a symbolic link is never
// followed; a file this user may not write is refused with code 70).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/host/host_io.h"

namespace korv::host_directory {

// A DOS name taken apart: the drive letter (0 for a bare name) and the file
// name on that drive.
struct DosName {
  char drive = 0;
  std::string file;
};

// Only plain file names: a separator or a dot name would reach outside the
// drive's directory (DosError 76). With `driveOnly` a drive alone ("B:")
// is accepted, for questions about the drive.
DosName SplitDosName(const std::string& dosName, bool driveOnly);

std::string JoinPath(const std::string& dir, const std::string& file);

// The first entry of `dir` (in name order) whose name differs from `file`
// only in letter case, for a name that is not there as given; empty when
// there is none. `mode` receives its type and permissions (lstat).
std::string FindOtherCase(const std::string& dir, const std::string& file, const std::string& what, mode_t& mode);

// The directory and name of a file that is there now, or that would be made.
struct HostPlace {
  std::string dir;
  std::string name;       // as found (any case), or as given when missing
  bool exists = false;
  mode_t mode = 0;        // when it exists: its type and permissions, as lstat tells them
  std::string path() const { return JoinPath(dir, name); }
};

// The place of `file` in `dir`: the name itself when it is there, else the
// first entry (in name order) that differs only in letter case, else the
// name as given (missing).
HostPlace PlaceInDirectory(const std::string& dir, const std::string& file, const std::string& what);

[[noreturn]] void ThrowLink(const std::string& what);
bool IsLink(const HostPlace& place);
// Anything but a directory, a link counting as what it names.
bool IsFile(const HostPlace& place);

// Refuses, before anything is written, a file that must not be replaced:
// a link, a file this user may not write, or a missing file in a directory
// where none can be made.
void CheckReplaceable(const HostPlace& place, const std::string& what);

// A file is mostly asked for under the name it has: opened so at once (a
// link is not followed), it needs no look at the directory first. Any
// failure (no such name, a link, no permission) is left to the lookup
// through the directory, which finds another letter case and tells the
// failure as it always does. Not valid when the name did not open.
UniqueFd OpenAsNamed(const std::string& dir, const std::string& file, int flags);

}  // namespace korv::host_directory
