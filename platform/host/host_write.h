// Writing bytes to host files whole: the loop over short writes and
// interrupted calls that every writer of a host file needs, once.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Writes all of `bytes` to the open descriptor `fd`, retrying short writes
// and interrupted calls; DosError naming `what` on failure.
void WriteAll(int fd, std::string_view bytes, const std::string& what);

// Creates (or, with O_TRUNC in `openFlags`, replaces) the host file `path`
// with mode 0600, writes `bytes` into it and closes it, on every path.
// `openFlags` are added to O_WRONLY | O_CREAT | O_CLOEXEC.
void WriteHostFileWhole(const std::string& path, int openFlags, std::string_view bytes, const std::string& what);

}  // namespace korv
