// The code of the DosError a step raises (see dos_error_code.h).
#include "tests/support/dos_error_code.h"

#include "platform/host/dos_error.h"

namespace korv::test {

int CodeOf(const std::function<void()>& step, std::string* text) {
  try {
    step();
  } catch (const DosError& e) {
    if (text) *text = e.what();
    return e.code();
  }
  return 0;
}

}  // namespace korv::test
