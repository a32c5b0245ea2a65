// XFERDISK: moves a catalogue from drive A to a prepared record file.
#include "platform/real_machine.h"
#include "transfer/transfer.h"

int main() {
  korv::RealMachine machine("XFERDISK");
  // Without a terminal there is neither screen nor keyboard: nothing is
  // run and no file is touched.
  if (!machine.HasTerminal()) return korv::kExitNoTerminal;
  return korv::RunTransfer(machine);
}
