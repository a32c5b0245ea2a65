// korvane: the command-line tool over the catalogue core. It runs the
// commands that read the catalogue itself and passes the helper commands
// (see command_table.h) on to korvane-full, so that it links none of the
// libraries only they need.
#include <iostream>
#include <string>
#include <vector>

#include "cli/run_tool.h"

int main(int argc, char** argv) {
  using namespace korv::cli;
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<CommandMaker> makers;
#define KORV_OWN_COMMAND(Name) makers.push_back(Add##Name##Command);
#define KORV_PASSED_ON(Name, name, summary) \
  makers.push_back([&args](CommandLine& korvane) { return AddHelperCommand(korvane, k##Name##Helper, args); });
  KORV_TOOL_COMMANDS(KORV_OWN_COMMAND, KORV_PASSED_ON)
#undef KORV_OWN_COMMAND
#undef KORV_PASSED_ON
  return RunTool(args, std::cout, std::cerr, makers);
}
