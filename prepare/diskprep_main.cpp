// DISKPREP: prepares the data files on the floppy in drive B.
#include "prepare/preparer.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine("DISKPREP");
  // Without a terminal there is neither screen nor keyboard: nothing is
  // run and no file is touched.
  if (!machine.HasTerminal()) return korv::kExitNoTerminal;
  return korv::RunPreparer(machine, korv::kDiskPrepTable);
}
