// The sources of `korvane add`: each an image file, a floppy device or a
// directory; a directory of images is walked in natural order (DISK2 before
// DISK10; into its subfolders with --recursive), a directory without images
// is one disk itself (a mounted floppy, a folder). A subfolder of a walk
// that holds files but no images is passed over, and said so: named alone
// it is catalogued as one disk.
#pragma once

#include <string>
#include <vector>

namespace korv::cli {

struct AddSource {
  std::string path;
};

struct SourceProblem {
  std::string path;
  std::string reason;
  bool problem = true;  // false: passed over, nothing is wrong with it
};

// Whether name `a` comes before `b` in natural order: runs of digits by
// their value, the rest byte by byte; names that tie so by their bytes.
bool NaturalLess(const std::string& a, const std::string& b);

// The disks to add, in order, for the paths named on the command line;
// paths that name nothing go to `problems`.
std::vector<AddSource> CollectSources(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<SourceProblem>& problems);

}  // namespace korv::cli
