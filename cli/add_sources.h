// The sources of `korvane add`: each an image file, a floppy device or a
// directory; a directory of images is walked in sorted order (into its
// subfolders with --recursive), a directory without images is one disk
// itself (a mounted floppy, a folder).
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
};

// The disks to add, in order, for the paths named on the command line;
// paths that name nothing go to `problems`.
std::vector<AddSource> CollectSources(const std::vector<std::string>& paths, bool recursive,
                                      std::vector<SourceProblem>& problems);

}  // namespace korv::cli
