// LPT1 on the host. The setting (KORVANE_PRINTER) names a file or device,
// appended to, or "|command": each print job is piped to the command, run by
// /bin/sh (the user's own command line is the one place a shell is used).
// Unset or empty: LPT1.PRN in the current directory.
//
// Failures raise DosError with the PC's printer codes:
//   24 (timeout)      a device that takes no bytes within `timeout`, a device
//                     or FIFO with nothing behind it (ENXIO, ENODEV, EBUSY),
//                     a print command still running after `timeout`;
//   25 (fault)        a file or device that cannot be opened (missing
//                     directory, no permission, a directory), a file kept
//                     off (KeepOff: the catalogue's own files, whatever the
//                     spelling, a link or another hard link), a write that
//                     fails otherwise, a print command that cannot be started
//                     or ends with a non-zero status (its messages are in the
//                     error's text);
//   27 (out of paper) the file system is full (ENOSPC, EDQUOT, EFBIG).
// A failed step can be retried: a file or device is opened again on the next
// write, and a failed job of a print command is piped again by the next
// EndJob; a Write after a failed EndJob starts a new job (the old one was
// abandoned).
#pragma once

#include <chrono>
#include <string>

#include "platform/host/printer_port.h"

namespace korv {

class HostPrinter : public PrinterPort {
 public:
  // `setting` is the value of KORVANE_PRINTER ("" when unset);
  // `currentDirectory` is where LPT1.PRN goes.
  HostPrinter(std::string setting, std::string currentDirectory);
  ~HostPrinter() override;
  HostPrinter(const HostPrinter&) = delete;
  HostPrinter& operator=(const HostPrinter&) = delete;

  // File and device: bytes go out at once. Print command: bytes are kept
  // until EndJob.
  void Write(std::string_view bytes) override;
  // File and device: closes it. Print command: runs it with the job on its
  // standard input (its output is discarded, so nothing reaches the screen)
  // and waits for it.
  void EndJob() override;
  void KeepOff(const std::vector<std::string>& dosNames) override { keptOff_ = dosNames; }

  // The file or device path, or the command after "|".
  const std::string& destination() const { return destination_; }
  bool piped() const { return piped_; }

  // How long a device may refuse bytes, and a print command may run.
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};

 private:
  void Open();
  // The name of the kept-off file that the destination is (or would be
  // made as); empty when it is none of them.
  std::string KeptOffFile(int fd) const;
  void Close();
  void RunJob();

  std::string destination_;
  std::string currentDirectory_;
  std::vector<std::string> keptOff_;
  bool piped_ = false;
  int fd_ = -1;
  std::string job_;         // print command: the bytes of the current job
  bool jobFailed_ = false;  // the last EndJob failed; the job waits for a retry
};

}  // namespace korv
