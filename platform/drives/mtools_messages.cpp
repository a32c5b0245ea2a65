// mtools' failure messages as the PC's error codes.
#include "platform/drives/mtools_messages.h"

#include <initializer_list>

#include "platform/host/dos_error.h"

namespace korv {

// Both functions here search the whole error text for case-sensitive substrings and stop at the
// first hit, so the order of the tests decides when a run prints several messages. They keep
// separate tables in different orders, so a message added to one is not known to the other.
int DosCodeFromMtoolsMessages(std::string_view err) {
  auto any = [&](std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      if (err.find(text) != std::string_view::npos) return true;
    }
    return false;
  };
  // Exists and OpenRandom take this code as an absent file rather than a failure, so a looser text
  // here could make a drive error look like a missing file.
  if (any({"\" not found"})) return kFileNotFound;
  // This code is what lets ReplaceFromHost try overwriting in place.
  if (any({"Disk full", "No directory slots", "No space left on device", "File too large", "Disk quota exceeded"}))
    return kDiskFull;
  if (any({"Permission denied", "Read-only file system", "Operation not permitted", "write protect",
           "Write protect"}))
    return kPermissionDenied;
  if (any({"No such file or directory", "No such device", "No medium found", "Device or resource busy",
           "Resource temporarily unavailable", "not supported", "Not a directory"}))
    return kDriveNotReady;
  // Bare "media" and "FAT" match widely, so this test stays below the narrower ones.
  if (any({"non DOS media", "boot sector", "Is a directory", "Fat error", "FAT", "fat_read", "Bad media",
           "media", "Wrong media", "wrong media", "not a FAT", "Error reading fat", "Input/output error", "read error",
           "Cannot initialize"}))
    return kMediaError;
  // Empty error text also ends here.
  return kDeviceIoError;
}

std::string MtoolsFailureText(std::string_view err) {
  // mtools' first line that says something ("Cannot initialize" only says
  // that the drive was not read).
  std::string_view first;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string_view::npos) end = err.size();
    std::string_view line = err.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    // rfind from position 0 tests only the start of the line.
    if (!line.empty() && line.rfind("Cannot initialize", 0) != 0) {
      first = line;
      break;
    }
    at = end + 1;
  }
  struct Rule {
    std::initializer_list<std::string_view> texts;
    const char* words;
  };
  static const Rule kRules[] = {
      {{"Is a directory"}, "it is a directory, not an image"},
      {{"non DOS media", "boot sector"}, "not a DOS floppy image: it holds no FAT file system"},
      {{"Error reading fat", "FAT", "fat_read", "Fat error"},
       "its file allocation table cannot be read: the image is cut short or damaged"},
      {{"Input/output error", "read error"}, "its sectors cannot be read"},
      {{"Permission denied"}, "it cannot be read: permission denied"},
      {{"No medium found"}, "there is no floppy in the drive"},
      {{"No such file or directory", "No such device"}, "it is not there"},
  };
  // With "init: non DOS media" followed by "Cannot initialize", the second rule matches and the
  // first line is quoted in parentheses.
  for (const Rule& rule : kRules) {
    for (std::string_view text : rule.texts) {
      if (err.find(text) == std::string_view::npos) continue;
      std::string out = rule.words;
      if (!first.empty()) out += " (" + std::string(first) + ")";
      return out;
    }
  }
  if (!first.empty()) return std::string(first);
  // Non-empty text gets here when it holds only blank or "Cannot initialize" lines.
  return err.empty() ? "mdir failed" : "the drive cannot be read";
}

}  // namespace korv
