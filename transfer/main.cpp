// XFERDISK: moves a catalogue from drive A to a prepared record file.
#include "platform/real_machine.h"
#include "transfer/transfer.h"

int main() {
  korv::RealMachine machine;
  return korv::RunTransfer(machine);
}
