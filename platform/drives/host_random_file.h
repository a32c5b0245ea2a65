// A random-access file on a directory drive: pread and pwrite on one
// descriptor, flushed with fdatasync.
#pragma once

#include <memory>
#include <string>

#include "platform/drives/host_names.h"
#include "platform/host/file_system.h"
#include "platform/host/host_io.h"

namespace korv::host_directory {

// The file on `fd`, opened for writing (`writable`) or for reading only.
std::unique_ptr<RandomFile> HostRandomFileOn(UniqueFd fd, bool writable, const std::string& what);

// Opens the file at `place` for random access, making it (its directory
// entry flushed) when it is missing; a read-only file is opened for reading.
std::unique_ptr<RandomFile> OpenInDirectory(const HostPlace& place, const std::string& what);

}  // namespace korv::host_directory
