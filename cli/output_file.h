// An output file of the tool (-o). What the name holds decides how it is
// written:
//   - a new name or a regular file: written whole or not at all, the bytes
//     going to a new temporary file beside it, flushed, and renamed over
//     the name (a failure removes the temporary file and leaves what was
//     there before);
//   - a FIFO, a device or a terminal: written straight into, as the shell's
//     `>` does (a reader of the FIFO gets the bytes; the node stays);
//   - a symbolic link: followed, and its target written by the same rules
//     (the link stays a link); a line on `notices` says so when the target
//     is a file that is replaced or made;
//   - a directory: refused.
// A name that reaches one of the catalogue's own files (by identity: another
// spelling, a link, a hard link; or by name, when it would be made in the
// catalogue's directory) is refused before anything is written. Every
// failure raises ToolFailure naming the file. Every step goes through the
// host's files (HostFiles), so a test can fail any of them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_files.h"

namespace korv::cli {

// Raises ToolFailure when writing to `path` would reach one of the files of
// the catalogue in the current directory.
void RefuseCatalogueFile(HostFiles& files, const std::string& path);

void WriteOutputFile(HostFiles& files, const std::string& path, std::string_view bytes,
                     std::ostream* notices = nullptr);

// The same for bytes that come in parts: each Write goes on into the
// temporary file (or straight into the FIFO or device); Commit flushes it
// and gives it the name. Without a Commit (a failure on the way) the
// temporary file is removed.
class OutputFile {
 public:
  OutputFile(HostFiles& files, const std::string& path, std::ostream* notices = nullptr);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  HostFiles& files_;
  std::string path_;    // as the user named it, for messages
  std::string target_;  // the name the temporary file is renamed to
  std::string temporary_;
  bool stream_ = false;  // a FIFO, device or terminal written in place
  std::unique_ptr<HostOutput> output_;
};

// New files in `dir` that never replace one already there: `stem.extension`
// for one file, `stem-1.extension`, `stem-2.extension`... for several; when a
// name is taken, the stem gets "_2", "_3"... Each file appears whole (a
// temporary file linked to its name); a failure leaves none of the set and
// raises ToolFailure. Returns the paths written.
std::vector<std::string> WriteNewOutputFiles(HostFiles& files, const std::string& dir, const std::string& stem,
                                             const std::string& extension, const std::vector<std::string>& contents);

}  // namespace korv::cli
