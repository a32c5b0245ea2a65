// LPT1 on the host. The setting (KORVANE_PRINTER) names a file or device,
// appended to, or "|command", each print job piped to the command (run by
// /bin/sh: the user's own command line is the one place a shell is used).
// Unset: LPT1.PRN in the current directory.
#pragma once

#include <string>

#include "platform/printer_port.h"

namespace korv {

class HostPrinter : public PrinterPort {
 public:
  HostPrinter(std::string setting, std::string currentDirectory);
  ~HostPrinter() override;
  void Write(std::string_view bytes) override;
  void EndJob() override;

 private:
  std::string setting_;
  std::string currentDirectory_;
  int fd_ = -1;
  int childPid_ = -1;
};

}  // namespace korv
