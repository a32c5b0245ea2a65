// Fuzz harness: the pointer-file reader takes any bytes without harm, and the
// table it gives stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/catalogue_files.h"
#include "platform/host/dos_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korv::DiskPointerTable table;
  try {
    korv::ParsePointers(std::string_view(reinterpret_cast<const char*>(data), size), table);
  } catch (const korv::DosError&) {
  }
  for (int d = -2; d <= korv::kMaxDiskNumber + 2; ++d) {
    if (table.firstRecord(d) < 0 || table.lastRecord(d) < 0 || table.firstRecord(d) > 32767) std::abort();
  }
  (void)korv::FormatPointers(table, korv::kMaxDiskNumber);
  return 0;
}
