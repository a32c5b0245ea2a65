// The exit statuses of `korvane`, the same for every command: grep's
// convention for finding, and two statuses of their own for a catalogue
// that cannot be read and one that another program is updating.
#pragma once

namespace korv::cli {

enum ExitStatus : int {
  kExitOk = 0,              // done; something was found; the catalogue is sound
  kExitNothingOrProblem = 1,  // nothing found, problems found, output not written
  kExitUsage = 2,           // the command line is wrong
  kExitUnreadable = 3,      // the catalogue is missing or cannot be read
  kExitInUse = 4,           // another program holds the catalogue lock
};

}  // namespace korv::cli
