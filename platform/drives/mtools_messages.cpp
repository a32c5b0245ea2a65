// mtools' failure messages as the PC's error codes.
#include "platform/drives/mtools_messages.h"

#include <initializer_list>

#include "platform/host/dos_error.h"

namespace korv {

int DosCodeFromMtoolsMessages(std::string_view err) {
  auto any = [&](std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      if (err.find(text) != std::string_view::npos) return true;
    }
    return false;
  };
  if (any({"\" not found"})) return kFileNotFound;
  if (any({"Disk full", "No directory slots", "No space left on device", "File too large", "Disk quota exceeded"}))
    return kDiskFull;
  if (any({"Permission denied", "Read-only file system", "Operation not permitted", "write protect",
           "Write protect"}))
    return kPermissionDenied;
  if (any({"No such file or directory", "No such device", "No medium found", "Device or resource busy",
           "Resource temporarily unavailable", "not supported", "Not a directory"}))
    return kDriveNotReady;
  if (any({"non DOS media", "boot sector", "Is a directory", "Fat error", "FAT", "fat_read", "Bad media",
           "media", "Wrong media", "wrong media", "not a FAT", "Error reading fat", "Input/output error", "read error",
           "Cannot initialize"}))
    return kMediaError;
  return kDeviceIoError;
}

}  // namespace korv
