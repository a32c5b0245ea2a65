// KORVANE3 on the terminal.
#include "catalog/catalogue.h"
#include "platform/real_machine.h"

int main() {
  korv::RealMachine machine;
  return korv::RunCatalogue(machine);
}
