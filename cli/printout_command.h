// What the commands that print a printout of the catalogue share (labels,
// filelist, volumes): the printer and drive size (the catalogue's, or named),
// today's date, and the stream sent raw (--raw, for a real printer) or made
// into pages as `korvane print` makes them.
#pragma once

#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/page_output.h"
#include "cli/tool.h"
#include "index/printouts.h"

namespace korv::cli {

struct PrintoutOptions {
  std::string printer;    // mx80, diablo, any; empty: the catalogue's
  std::string driveSize;  // 5.25, 3.5; empty: the catalogue's
  bool raw = false;
  PageOptions pages;
};

// --printer, --raw and the page options; --drive-size when `withDriveSize`.
void AddPrintoutOptions(CommandLine& command, PrintoutOptions& options, bool withDriveSize);

// Makes the printout with `make` (on the catalogue read without the lock,
// with the settings the options and the catalogue give) and sends it on.
int RunPrintout(const PrintoutOptions& options, Tool& tool, const std::string& verb,
                const std::function<void(PrinterOutput&, const PrintoutSettings&, const CatalogueSnapshot&)>& make);

}  // namespace korv::cli
