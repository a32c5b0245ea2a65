// Every command of `korvane`, in the order its --help lists them. A new
// command is one file in cli/ that defines `Command AddNameCommand(CLI::App&)`
// (see command.h) and one line here.
#pragma once

#define KORV_TOOL_COMMANDS(COMMAND) \
  COMMAND(List)                     \
  COMMAND(Show)                     \
  COMMAND(Find)                     \
  COMMAND(Export)                   \
  COMMAND(Dupes)                    \
  COMMAND(Check)                    \
  COMMAND(Add)                      \
  COMMAND(Print)
