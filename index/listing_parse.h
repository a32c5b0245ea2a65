// Reading a captured DIR listing (the MS-DOS 3.x form the platform writes):
// its lines, the volume line, and the file lines and free-bytes line that
// make a disk's file records. The rules of F2, shared with the tool's add.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/catalogue_files.h"
#include "platform/drives/drive_listing.h"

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

// Empties `r`: no listing lines, and a disk without a label (" has ",
// "NO LABEL"), as a capture that read no listing leaves it.
void ClearCapture(CaptureResults& r);

// Whether a reading of a floppy shows no file: its only files are hidden
// (or system files), or it has none. The DIR command then finds nothing,
// and F2 stores the disk without file records.
bool ShowsNoFiles(const DriveListing& listing);

// The capture of a floppy that shows no file (`listing`, its reading): the
// lines its listing has then, the volume line and the summary, read into
// `r` and the volume line parsed. So a labelled floppy keeps its label and
// its free bytes (an empty formatted 720K floppy: "729088").
void CaptureWithoutFiles(const DriveListing& listing, CaptureResults& r);

// The capture of one reading of a floppy, as F2 makes it from the DIR
// listing of the reading (`listingBytes`): its lines read and the volume
// line parsed; for a floppy that shows no file, CaptureWithoutFiles. For
// readers that hold the reading itself (the tool's add).
void CaptureReading(const DriveListing& listing, std::string_view listingBytes, CaptureResults& r);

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
