// Fuzz harness: whatever mdir prints, and whatever names a directory drive
// holds, the listing written from them keeps the MS-DOS form (file lines of
// 39 characters, a summary of 38, no stray line ends) and short names are
// valid 8.3 names, distinct within the directory.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/host_drives.h"
#include "platform/drives/mdir_reader.h"
#include "platform/drives/mtools_messages.h"
#include "platform/drives/short_names.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckListing(const korv::DriveListing& listing) {
  std::string text = korv::FormatDirListing(listing);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    Require(end != std::string::npos);  // every line ends with CR LF
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  Require(lines.size() == listing.entries.size() + 5);
  for (const std::string& line : lines) Require(line.find_first_of("\r\n") == std::string::npos);
  for (std::size_t i = 4; i + 1 < lines.size(); ++i) Require(lines[i].size() == 39 && lines[i][0] != ' ');
  Require(lines.back().size() == 38);
}

void CheckShortNames(std::string_view data) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= data.size() && names.size() < 64) {
    std::size_t end = data.find('/', start);
    if (end == std::string_view::npos) end = data.size();
    names.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  std::vector<korv::ShortName> got = korv::ShortNamesFor(names);
  Require(got.size() == names.size());
  std::set<std::string> seen;
  for (const korv::ShortName& n : got) {
    Require(!n.name.empty() && n.name.size() <= 8 && n.extension.size() <= 3);
    for (char c : n.name + n.extension) {
      auto b = static_cast<unsigned char>(c);
      Require(b > ' ' && b != '.' && b != '/' && b != '\\' && b != ',' && !(b >= 'a' && b <= 'z'));
    }
    Require(seen.insert(n.name + "." + n.extension).second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  korv::MdirReading reading = korv::ReadMdirOutput(bytes, 'A');
  CheckListing(reading.listing);
  CheckShortNames(bytes);
  (void)korv::DosCodeFromMtoolsMessages(bytes);
  return 0;
}
