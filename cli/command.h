// A command of `korvane`: the subcommand it adds to the parser, with its
// options and --help, and what runs when the command line chose it. The
// options live in the closure, so a command is wholly one file.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "cli/command_table.h"
#include "cli/tool.h"

namespace korv::cli {

struct Command {
  CLI::App* parser = nullptr;
  std::function<int(Tool&)> run;  // returns the exit status
};

#define KORV_DECLARE_COMMAND(Name) Command Add##Name##Command(CLI::App& korvane);
KORV_TOOL_COMMANDS(KORV_DECLARE_COMMAND)
#undef KORV_DECLARE_COMMAND

}  // namespace korv::cli
