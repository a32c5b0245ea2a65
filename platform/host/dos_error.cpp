// The errno-to-PC-code table and the texts of the codes.
#include "platform/host/dos_error.h"

#include <cerrno>
#include <cstring>

namespace korv {

// The code appears in the text both by name and by number, as in "A.DAT: file not found (error
// 53)".
DosError::DosError(int code, const std::string& what)
    : std::runtime_error(what + ": " + DosCodeName(code) + " (error " + std::to_string(code) + ")"),
      code_(code) {}

// Several errno values share one code, so the mapping cannot be reversed. Whatever is not listed,
// EIO included, becomes 57.
int DosCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    case EACCES: case EPERM: case EROFS: return kPermissionDenied;
    case ENXIO: case ENODEV: case ENOMEDIUM: case EBUSY: return kDriveNotReady;
    case EMEDIUMTYPE: return kMediaError;
    default: return kDeviceIoError;
  }
}

// Takes the errno as a value, so callers can save it before a cleanup call such as close
// overwrites it. The system's own text goes into the message, keeping the detail the shared code
// loses.
void ThrowErrno(int err, const std::string& what) {
  throw DosError(DosCodeFromErrno(err), what + " (" + std::strerror(err) + ")");
}

// Returns string literals, never null, so the result needs no freeing.
const char* DosCodeName(int code) {
  switch (code) {
    case kPrinterTimeout: return "printer timed out";
    case kPrinterFault: return "printer fault";
    case kOutOfPaper: return "printer out of paper";
    case kFileNotFound: return "file not found";
    case kDeviceIoError: return "device I/O error";
    case kDiskFull: return "disk full";
    case kReadPastEnd: return "read past end of file";
    case kPermissionDenied: return "permission denied";
    case kDriveNotReady: return "drive not ready";
    case kMediaError: return "disk media error";
    case kPathNotFound: return "path not found";
    default: return "error";
  }
}

}  // namespace korv
