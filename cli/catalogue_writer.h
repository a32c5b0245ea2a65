// The catalogue opened for one of the tool's writers (init aside: comment,
// describe, rename, delete, compress): the catalogue lock taken (status 4
// while another program, KORVANE3 say, holds it), an update cut short
// carried out, the files loaded. Each writer makes its change through the
// core's all-or-nothing update and closes. And what those writers share:
// today's date as the PC's clock gives it, and a text from the command line
// checked to fit a field.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/tool.h"
#include "store/file_steps.h"
#include "index/open_catalogue.h"

namespace korv::cli {

class CatalogueWriter {
 public:
  // `verb` names the command in messages.
  CatalogueWriter(Tool& tool, const std::string& verb);
  CatalogueFiles& files() { return catalogue_->files(); }
  // Closes the record file; errors propagate.
  void Close() { catalogue_->Close(); }

 private:
  PlainFileSteps steps_;
  std::unique_ptr<WritableCatalogue> catalogue_;
};

// A text of the command line (UTF-8) as the CP437 bytes of a field of at
// most `limit` characters, as comment mode takes a typed line: one line,
// no control characters. Anything else is refused with ToolFailure
// (status 2) naming `what` and the limit.
std::string FieldTextArgument(std::string_view utf8, std::size_t limit, const std::string& verb,
                              const std::string& what);

// A disk number of the command line: 1 to 999, or ToolFailure (status 2).
int DiskNumberArgument(int number, const std::string& verb);

}  // namespace korv::cli
