// DosError: how every failing platform step reports itself, with the error
// code the PC would have given (53 file not found, 71 drive not ready, ...).
#pragma once

#include <stdexcept>
#include <string>

namespace korv {

enum DosCode : int {
  kPrinterTimeout = 24,
  kPrinterFault = 25,
  kOutOfPaper = 27,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kReadPastEnd = 62,
  kPermissionDenied = 70,
  kDriveNotReady = 71,
  kMediaError = 72,
  kPathNotFound = 76,
};

class DosError : public std::runtime_error {
 public:
  // `what` names the file, drive or device and the failing action, for the
  // reports of the programs that install no error trap.
  DosError(int code, const std::string& what);
  int code() const { return code_; }

 private:
  int code_;
};

// The one table from errno values to the PC's codes.
int DosCodeFromErrno(int err);

// Throws DosError for errno value `err`, naming `what` in the message.
[[noreturn]] void ThrowErrno(int err, const std::string& what);

// A short English name of a code ("file not found"), for reports.
const char* DosCodeName(int code);

}  // namespace korv
