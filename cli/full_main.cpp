// korvane-full: korvane with every command run in the program itself, the
// helper commands (add, print) included. korvane runs it with its own
// command line for those; run by hand it behaves as korvane.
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
#define KORV_OWN_HELPER(Name, name, summary) makers.push_back(Add##Name##Command);
  KORV_TOOL_COMMANDS(KORV_OWN_COMMAND, KORV_OWN_HELPER)
#undef KORV_OWN_COMMAND
#undef KORV_OWN_HELPER
  return RunTool(args, std::cout, std::cerr, makers);
}
