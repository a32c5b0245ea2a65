// An output file written whole or not at all: the bytes go to a new
// temporary file beside it, are flushed, and the temporary file is renamed
// over the name. A failure removes the temporary file, leaves what was
// there before, and raises ToolFailure naming the file. Every step goes
// through the host's files (HostFiles), so a test can fail any of them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_files.h"

namespace korv::cli {

void WriteOutputFile(HostFiles& files, const std::string& path, std::string_view bytes);

// The same for bytes that come in parts: each Write goes on into the
// temporary file; Commit flushes it and gives it the name. Without a Commit
// (a failure on the way) the temporary file is removed.
class OutputFile {
 public:
  OutputFile(HostFiles& files, const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  HostFiles& files_;
  std::string path_;
  std::string temporary_;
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
