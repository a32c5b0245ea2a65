// Files a program must never write into through a path a user gave (the
// printer port's KORVANE_PRINTER, the tool's -o): the catalogue's own files
// in one directory. A path is one of them when it reaches the same file
// (device and inode: another spelling, a link, a hard link elsewhere), or,
// when nothing is there yet, when opening it would make one of their names
// in that directory (whatever the letter case, also through a dangling link).
#pragma once

#include <string>
#include <vector>

namespace korv {

// The name among `names` (files of `dir`, found whatever their letter case)
// that writing to `path` would reach; empty when none. `openFd` (>= 0) is
// the file already opened from `path`, compared by identity instead.
std::string KeptOffFileAt(const std::string& path, const std::string& dir, const std::vector<std::string>& names,
                          int openFd = -1);

// The path that opening `path` for writing reaches: its symbolic links
// followed one by one, also a dangling one, whose target opening would
// make. A chain longer than the kernel follows stays a link.
std::string PathLinksFollowed(const std::string& path);

}  // namespace korv
