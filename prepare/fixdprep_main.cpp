// FIXDPREP: prepares the data files in the current directory.
#include "prepare/preparer.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine("FIXDPREP");
  // Without a terminal there is neither screen nor keyboard: nothing is
  // run and no file is touched.
  if (!machine.HasTerminal()) return korv::kExitNoTerminal;
  return korv::RunPreparer(machine, korv::kFixdPrepTable);
}
