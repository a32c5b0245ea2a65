// The host's clock as the programs read it.
#pragma once

#include <string>

namespace korv {

// Today by the host's local clock, as the PC's DATE$ gives it: MM-DD-YYYY.
std::string HostDateText();

}  // namespace korv
