// Printer streams made into pages for the commands that print (print,
// labels, filelist, volumes): the options they share (-o, --out-dir,
// --format, --paper, --labels), the stream laid out as the printer would
// have printed it (render/), and the pages delivered to the standard
// output, a file (whole or not at all) or a new file in a directory.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/tool.h"
#include "render/stream_interpreter.h"

namespace korv::cli {

struct PageOptions {
  std::string output;
  std::string outDir;
  std::string format = "pdf";
  std::string paper = "fanfold";
  bool labels = false;
  int maxPages = render::PrintLimits{}.pages;  // --max-pages
};

void AddPageOptions(CommandLine& command, PageOptions& options);

// Refuses (status 2) pages that would go to a terminal.
void RefusePagesToTerminal(const PageOptions& options, Tool& tool, const std::string& verb);

// Lays `stream` out for `model` and delivers the pages; `streamName` and
// `verb` name them in messages. Returns the exit status.
int RenderStream(const std::string& stream, const std::string& streamName, render::PrinterModel model,
                 const PageOptions& options, Tool& tool, const std::string& verb);

}  // namespace korv::cli
