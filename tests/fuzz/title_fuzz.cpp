// Fuzz harness: the title file korv3-0.ttl, whatever its bytes, is shown at
// start-up on the virtual machine without harm; the program then goes on to
// the data files (none here: the trap asks for the data disk) until the key
// script runs out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog/catalogue.h"
#include "tests/support/virtual_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korv;
  static VirtualMachine machine;  // one working directory for every input, removed at exit
  VirtualMachine* vm = &machine;
  vm->WriteFile("korv3-0.ttl", std::string_view(reinterpret_cast<const char*>(data), size));
  vm->Press(keys::kEsc);
  Catalogue c(*vm);
  try {
    RunScreens(c, {StartUp});
  } catch (const ScriptExhausted&) {
  }
  while (vm->keysLeft() > 0) vm->PollKey(0);
  if (vm->Screen().empty()) std::abort();
  return 0;
}
