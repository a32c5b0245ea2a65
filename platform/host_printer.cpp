// Placeholder, replaced by the printer port.
#include "platform/host_printer.h"
#include "platform/dos_error.h"

namespace korv {
HostPrinter::HostPrinter(std::string setting, std::string dir) : setting_(std::move(setting)), currentDirectory_(std::move(dir)) {}
HostPrinter::~HostPrinter() = default;
void HostPrinter::Write(std::string_view) { throw DosError(kPrinterFault, "LPT1"); }
void HostPrinter::EndJob() {}
}  // namespace korv
