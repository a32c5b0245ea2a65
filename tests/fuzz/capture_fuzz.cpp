// Fuzz harness: whatever mdir prints is read into a drive listing, which is
// written in the DIR listing form and read back by the catalogue's parser, as
// one capture does. Every entry must come back as one file line (up to what a
// block holds), and the messages of a failed run must map to a PC code.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog/capture.h"
#include "platform/host/dos_error.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/mdir_reader.h"
#include "platform/drives/mtools_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korv;
  std::string_view out(reinterpret_cast<const char*>(data), size);
  MdirReading reading = ReadMdirOutput(out, 'A');
  for (const DirectoryEntry& e : reading.listing.entries) {
    if (e.name.empty() || e.name.size() > 8 || e.extension.size() > 3) std::abort();
  }
  if (reading.listing.label && reading.listing.label->size() > 11) std::abort();

  CaptureResults r;
  RecordBuffer buffer;
  ReadListingLines(FormatDirListing(reading.listing), r);
  ParseVolumeLine(r);
  int files = ParseListing(r, DiskNumberText(1), buffer);
  std::size_t expected = std::min<std::size_t>(reading.listing.entries.size(), kMaxFileRecords);
  if (static_cast<std::size_t>(files) != expected) std::abort();

  int code = DosCodeFromMtoolsMessages(out);
  if (code != kFileNotFound && code != kDiskFull && code != kPermissionDenied && code != kDriveNotReady &&
      code != kMediaError && code != kDeviceIoError) {
    std::abort();
  }
  return 0;
}
