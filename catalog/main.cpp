// KORVANE3 on the terminal.
#include "catalog/catalogue.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine("KORVANE3");
  // Without a terminal there is neither screen nor keyboard: nothing is
  // run and no file is touched.
  if (!machine.HasTerminal()) return korv::kExitNoTerminal;
  return korv::RunCatalogue(machine);
}
