// Placeholder, replaced by the drive listings and the DIR command.
#include "platform/host_drives.h"
#include "platform/dos_error.h"

namespace korv {
DriveListing HostDrives::List(char) { throw DosError(kDriveNotReady, "drive"); }
void HostDrives::RunCommand(const std::string& line, VideoBuffer&) { throw DosError(kDeviceIoError, line); }
std::string FormatDirListing(const DriveListing&) { return {}; }
}  // namespace korv
