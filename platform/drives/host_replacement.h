// The replacement protocol on a directory drive: the new contents written
// into a temporary file beside the file (".NAME.korv-XXXXXX"), flushed,
// renamed over the name, and the directory flushed, so that a crash leaves
// the old or the new contents, never a mixture; a replaced file keeps its
// permissions. And what a replacement cut short leaves behind, found and
// removed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/host_names.h"
#include "platform/host/file_system.h"

namespace korv::host_directory {

// A replacement takes over the permissions of the file it replaces (and,
// where the user may give it, the owner). A new file gets the usual
// permissions under the umask (mkstemp makes it private).
void KeepPermissions(int fd, const HostPlace& place, const std::string& what);

// Replaces the file at `place` whole. `durable` false: the same atomic
// replacement without the flushes, for a scratch file that is made again
// whenever it is needed.
void ReplaceInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what, bool durable = true);

// The replacement's temporary file written and its writing back started;
// the StagedFile flushes it, then renames it into place.
std::unique_ptr<StagedFile> StageInDirectory(const HostPlace& place, std::string_view bytes, const std::string& what);

// The temporary files that replacements of `names` in `dir`, cut short by
// a crash, left behind (whatever the letter case of the names they were
// made for); nothing when the directory cannot be read.
std::vector<std::string> StaleTemporaries(const std::string& dir, const std::vector<std::string>& names);
std::vector<std::string> StaleTemporaries(const HostPlace& place);
void RemoveStaleTemporaries(const std::string& dir, const std::vector<std::string>& stale);

}  // namespace korv::host_directory
