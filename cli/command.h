// A command of `korvane`: the subcommand it adds to the parser, with its
// options and --help, and what runs when the command line chose it. The
// options live in the closure, so a command is wholly one file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/tool.h"

namespace korv::cli {

struct Command {
  CommandLine parser;
  std::function<int(Tool&)> run;  // returns the exit status
  // Set for a command that another program runs: it is handed the whole
  // command line before anything else is done (no -C), and returns only
  // when that program could not be started.
  std::function<int()> passOn;
};

// Adds one command to the parser (one of the Add...Command below).
using CommandMaker = std::function<Command(CommandLine& korvane)>;

// The name and summary of a helper command, for its own file and for the
// stand-in that korvane's --help lists.
struct HelperSummary {
  const char* name;
  const char* summary;
};

#define KORV_DECLARE_COMMAND(Name) Command Add##Name##Command(CommandLine& korvane);
#define KORV_DECLARE_HELPER(Name, name, summary) \
  Command Add##Name##Command(CommandLine& korvane); \
  inline constexpr HelperSummary k##Name##Helper{name, summary};
KORV_TOOL_COMMANDS(KORV_DECLARE_COMMAND, KORV_DECLARE_HELPER)
#undef KORV_DECLARE_COMMAND
#undef KORV_DECLARE_HELPER

// The stand-in for a helper command in korvane: the same name and summary
// in --help, and every word after it taken as it is; chosen, it runs
// korvane-full with `args` (the whole command line, without the program
// name), found beside the running program or in its libexec directory.
Command AddHelperCommand(CommandLine& korvane, const HelperSummary& helper, const std::vector<std::string>& args);

}  // namespace korv::cli
