// Directory capture: the floppy in the read drive listed on the screen, its
// DIR listing captured into FILEDAT and read back, and the listing picked
// apart into the file records of a disk's block.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalogue.h"
#include "index/listing_parse.h"

namespace korv {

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

// The rules underneath, on the capture results alone: index/listing_parse.h.

}  // namespace korv
