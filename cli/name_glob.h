// Shell wildcards over a file's NAME.EXT: * any run of characters, ? one
// character, anywhere in the pattern, without regard to case (the letters
// a to z, as the search compares). A file without an extension is "NAME"
// and also "NAME.", so "*.*" finds every file as it does on DOS.
#pragma once

#include <string_view>

#include "index/disk.h"

namespace korv::cli {

bool GlobMatches(std::string_view pattern, std::string_view text);
bool FileMatchesGlob(std::string_view pattern, const DiskFileEntry& file);

}  // namespace korv::cli
