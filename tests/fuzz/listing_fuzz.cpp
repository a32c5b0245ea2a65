// Fuzz harness: the captured listing (FILEDAT) is read, its volume line and
// its file lines parsed, whatever its bytes. The results stay within the
// block: at most 117 file records, each 32 characters, a volume name of at
// most 11 characters, a free-bytes text of at most 6.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalog/capture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korv;
  CaptureResults r;
  RecordBuffer buffer;
  ReadListingLines(std::string_view(reinterpret_cast<const char*>(data), size), r);
  if (r.lineCount < 0 || r.lineCount > kBufferEntries) std::abort();
  ParseVolumeLine(r);
  if (r.defaultVolume.size() > 11 || (r.separator != " is " && r.separator != " has ")) std::abort();
  int files = ParseListing(r, DiskNumberText(7), buffer);
  if (files < 0 || files > kMaxFileRecords || r.nextFree != 4 + files || r.freeBytes.size() > 6) std::abort();
  for (int i = 4; i < r.nextFree; ++i) {
    if (buffer[i].size() != static_cast<std::size_t>(kRecordSize)) std::abort();
  }
  return 0;
}
