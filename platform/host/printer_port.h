// The first parallel port (LPT1) as a byte stream. Failures raise DosError
// with the printer codes 24 (timeout), 25 (fault) or 27 (out of paper).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Ends the current print job (a feature returned to the menu): flushes,
  // and for a `|command` printer closes the pipe and waits for the command.
  virtual void EndJob() = 0;
  // Files the printer must never write into (a program's own data files):
  // bare DOS names, in the current directory. A printer that names one of
  // them, in any spelling or through a link, fails with 25.
  virtual void KeepOff(const std::vector<std::string>& /*dosNames*/) {}
};

}  // namespace korv
