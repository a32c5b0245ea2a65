// Fuzz harness: the settings-file reader takes any bytes without harm.
#include <cstdint>
#include <string_view>

#include "store/catalogue_files.h"
#include "platform/host/dos_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    korv::SettingsRecord s = korv::ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    // What was read is written back in both forms without harm.
    (void)korv::FormatSettings(s, korv::SettingsWriter::Catalogue);
    (void)korv::FormatSettings(s, korv::SettingsWriter::Preparer);
  } catch (const korv::DosError&) {
  }
  return 0;
}
