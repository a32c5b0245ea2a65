// A 128-bit hash of a disk image's bytes, as 32 hex digits: what the tool's
// side file (disk_sources.h) knows a source by, wherever it is kept. Made
// for telling images apart on a collector's shelf at the speed of reading
// them, not against forgery.
#pragma once

#include <string>
#include <string_view>

namespace korv {

std::string ContentHash(std::string_view bytes);

}  // namespace korv
