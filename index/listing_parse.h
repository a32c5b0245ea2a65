// Reading a captured DIR listing (the MS-DOS 3.x form the platform writes):
// its lines, the volume line, and the file lines and free-bytes line that
// make a disk's file records. The rules of F2, shared with the tool's add.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/catalogue_files.h"

namespace korv {

// File records one block holds besides its header and two comment records.
constexpr int kMaxFileRecords = kBufferEntries - 3;

// The length of a file line of the listing.
constexpr std::size_t kFileLineLength = 39;

// Results of one directory capture.
struct CaptureResults {
  std::array<std::string, kBufferEntries + 1> listingLines;  // 1..120
  int lineCount = 0;
  std::string separator;       // " is " or " has "
  std::string defaultVolume;   // at most 11 characters, upper case
  int fileRecords = 0;
  int nextFree = 4;
  std::string freeBytes;       // 6 characters, or empty
  int filesLeftOut = 0;        // file lines beyond what one block holds
};

// FILEDAT's bytes into listing lines 1..120, each line a text item (leading
// and trailing blanks removed). A listing too long for the 120 lines, or with
// more file lines than a block holds, keeps the volume line, the first 117
// file lines and the last free-bytes line; `filesLeftOut` counts the file
// lines dropped.
void ReadListingLines(std::string_view bytes, CaptureResults& r);

// The separator (" is " or " has ") and the default volume name from line 2.
// A line with neither word, like a capture without a listing, gives " has "
// and "NO LABEL".
void ParseVolumeLine(CaptureResults& r);

// The file records of lines 2..lineCount into `buffer` entries 4 upward
// (never past entry 120), the free-bytes text from the last free-bytes line.
// Sets r.fileRecords, r.nextFree and r.freeBytes; returns r.fileRecords.
int ParseListing(CaptureResults& r, const std::string& diskNumberText, RecordBuffer& buffer);

// True for a listing line that is a file line: 39 characters, a name.
bool IsFileLine(std::string_view line);

}  // namespace korv
