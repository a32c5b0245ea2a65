// Placeholder, replaced by the host file system.
#include "platform/host_file_system.h"
#include "platform/dos_error.h"

namespace korv {
bool HostFileSystem::Exists(const std::string&) { return false; }
// Agrees with Exists, which finds no name: every read raises file-not-found with the name asked
// for.
std::string HostFileSystem::ReadWhole(const std::string& n) { throw DosError(kFileNotFound, n); }
// Raises instead of returning, so a caller cannot take the bytes as stored.
void HostFileSystem::ReplaceWhole(const std::string& n, std::string_view) { throw DosError(kDeviceIoError, n); }
std::unique_ptr<RandomFile> HostFileSystem::OpenRandom(const std::string& n) { throw DosError(kDeviceIoError, n); }
// Succeeds for every name, even though Exists finds none.
void HostFileSystem::Remove(const std::string&) {}
std::uint64_t HostFileSystem::FreeBytes(const std::string&) { return 0; }
std::string HostFileSystem::DriveIdentity(char) { return {}; }
}  // namespace korv
