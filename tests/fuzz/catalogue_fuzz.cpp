// Fuzz harness: the whole catalogue program on the virtual machine, from
// start-up, on data files and a key script taken from the input. The input
// is: one byte, the length of FIUSE.DAT; one byte, the length of DSKPRT.DAT;
// two bytes (low first), the length of RFILE.DAT; the three files' bytes;
// then the keys, one reading per byte (see Reading). A run ends when the
// script runs out or the program ends; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog/catalogue.h"
#include "tests/support/virtual_machine.h"

namespace {

using namespace korv;

constexpr std::size_t kMaxKeys = 300;

// One byte of the script as a key reading: the function keys, ALT F10, Enter,
// Esc, Backspace, the cursor keys, no key, a request to end; any other byte
// is typed as it is.
void Press(VirtualMachine& vm, std::uint8_t b) {
  static const std::string* moves[] = {&keys::kUp,  &keys::kDown, &keys::kLeft, &keys::kRight, &keys::kHome,
                                       &keys::kEnd, &keys::kPgUp, &keys::kPgDn, &keys::kIns,   &keys::kDel};
  if (b < 10) vm.Press(keys::F(b + 1));
  else if (b == 10) vm.Press(keys::kAltF10);
  else if (b == 11) vm.Press(keys::kEnter);
  else if (b == 12) vm.Press(keys::kEsc);
  else if (b == 14) vm.Press(keys::kBackspace);
  else if (b >= 15 && b < 25) vm.Press(*moves[b - 15]);
  else if (b == 25) vm.NoKey();
  else if (b == 26) vm.Signal(15);
  else vm.Type(std::string(1, static_cast<char>(b)));
}

struct Floppy {
  Floppy() {
    vm.WriteFile("korv3-0.ttl", "KORVANE\r\n");
    vm.WriteFile("README.TXT", "a file on the floppy");
    vm.drives().Set('A', vm.dir());
  }
  VirtualMachine vm;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Floppy machine;  // one working directory for every input, removed at exit
  VirtualMachine& vm = machine.vm;
  if (size < 4) return 0;
  std::size_t lengths[3] = {data[0], data[1], static_cast<std::size_t>(data[2] | data[3] << 8)};
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const char* names[3] = {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"};
  for (int i = 0; i < 3; ++i) {
    std::string_view part = rest.substr(0, lengths[i]);
    rest.remove_prefix(part.size());
    vm.WriteFile(names[i], part);
  }
  for (std::size_t i = 0; i < rest.size() && i < kMaxKeys; ++i) Press(vm, static_cast<std::uint8_t>(rest[i]));
  {
    Catalogue c(vm);
    try {
      RunScreens(c, {StartUp});
    } catch (const ScriptExhausted&) {
    }
  }
  while (vm.keysLeft() > 0) {
    try {
      vm.PollKey(0);
    } catch (const EndRequested&) {
    }
  }
  return 0;
}
