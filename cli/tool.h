// What every command of `korvane` works with: the streams it writes to, the
// catalogue in the current directory (after -C), and where its output goes.
// A command that cannot go on throws ToolFailure; the frame prints its one
// line and ends with its status.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/exit_status.h"
#include "index/catalogue_snapshot.h"
#include "platform/host/file_system.h"
#include "platform/host/host_files.h"

namespace korv::cli {

struct ToolFailure : std::runtime_error {
  ToolFailure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// What the tool reaches the host through: the catalogue's files (bare DOS
// names, found in the current directory whatever their letter case) and
// the host's files by path (outputs, streams, sources). RunTool makes the
// real ones unless it is given others (a test's, failing on purpose).
struct ToolHost {
  FileSystem& catalogue;
  HostFiles& files;
};

struct Tool {
  std::ostream& out;
  std::ostream& err;
  std::string catalogueDir;  // the directory the catalogue is read in, for messages
  ToolHost host;

  // The catalogue of the current directory, read without the lock. A
  // missing or damaged file raises ToolFailure with kExitUnreadable and a
  // line naming the directory and the file; so does an index that has lost
  // disks the records still hold (an empty or cut settings or pointer file),
  // which a reader would otherwise leave out without a word, unless
  // `damagedToo` (the check, which reports it). A catalogue with other
  // problems is read as far as it can be, and one line on the error stream
  // says how many problems the integrity check finds (the check itself,
  // with `damagedToo`, lists them instead).
  CatalogueSnapshot ReadCatalogue(bool damagedToo = false) const;

  // Writes a command's whole output: to the standard output when `path` is
  // empty or "-", else to the file `path`, which then holds either all of it
  // or what it held before (see output_file.h).
  void Emit(std::string_view bytes, const std::string& path = {}) const;

  // The same for output made in parts: `produce` hands each part to the
  // writer it is given, in order, as it is made.
  using PartWriter = std::function<void(std::string_view)>;
  void EmitInParts(const std::function<void(const PartWriter&)>& produce, const std::string& path = {}) const;
};

}  // namespace korv::cli
