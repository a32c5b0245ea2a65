// The whole of `korvane` behind main: parses the command line, changes to
// the catalogue directory (-C, as git -C does), runs the chosen command and
// turns every failure into its line on `err` and its exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/tool.h"

namespace korv::cli {

// `args` without the program name; `makers` add the commands, in the order
// --help lists them. `host`: what the commands reach the files through
// (nullptr: the host's own).
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::vector<CommandMaker>& makers, const ToolHost* host = nullptr);

}  // namespace korv::cli
