// FIXDPREP: prepares the data files in the current directory.
#include "prepare/preparer.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine;
  return korv::RunPreparer(machine, korv::kFixdPrepTable);
}
