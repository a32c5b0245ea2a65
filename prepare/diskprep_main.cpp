// DISKPREP: prepares the data files on the floppy in drive B.
#include "prepare/preparer.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine;
  return korv::RunPreparer(machine, korv::kDiskPrepTable);
}
