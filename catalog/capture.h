// Directory capture: the floppy in the read drive listed on the screen, its
// DIR listing captured into FILEDAT and read back, and the listing picked
// apart into the file records of a disk's block.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalogue.h"

namespace korv {

// File records one block holds besides its header and two comment records.
constexpr int kMaxFileRecords = kBufferEntries - 3;

// The length of a file line of the listing.
constexpr std::size_t kFileLineLength = 39;

// The read drive's letter from the settings (A when none is set).
char ReadDriveLetter(const SettingsRecord& settings);

enum class CaptureOutcome {
  Captured,        // the listing was read; separator and volume name are set
  NoVisibleFiles,  // nothing on the disk is visible; the listing is empty
};

// Clears the listing lines and c.buffer, arms the directory trap, lists the
// drive on the screen, runs "DIR X: > FILEDAT" and reads FILEDAT back. An
// error the user abandons leaves by AbandonToMenu.
CaptureOutcome CaptureDirectory(Catalogue& c, char drive);

// Builds the file records into c.buffer entries 4 upward from the last
// capture and sets the free-bytes text; returns the number of file records.
int ParseListing(Catalogue& c, const std::string& diskNumberText);

// The rules underneath, on the capture results alone.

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
