// An output file written whole or not at all: the bytes go to a new
// temporary file beside it, are flushed, and the temporary file is renamed
// over the name. A failure removes the temporary file, leaves what was
// there before, and raises ToolFailure naming the file.
#pragma once

#include <string>
#include <string_view>

namespace korv::cli {

void WriteOutputFile(const std::string& path, std::string_view bytes);

}  // namespace korv::cli
