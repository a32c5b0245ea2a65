// korvane: the command-line tool over the catalogue core.
#include <iostream>
#include <string>
#include <vector>

#include "cli/run_tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return korv::cli::RunTool(args, std::cout, std::cerr);
}
