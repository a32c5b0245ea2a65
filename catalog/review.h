// The index review (F3): the opening dialogue, one disk at a time in the full
// or the abbreviated listing, the prompt after each disk and the end-of-index
// screen. The screens pass control through the trampoline; what they share
// lives in the catalogue's ReviewState, so no call stack builds up from one
// disk to the next.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalogue.h"

namespace korv {

// The block of one disk never holds more than the RecordBuffer: a pointer
// range longer than that (a damaged pointer file) is read, shown and written
// back as its first kBufferEntries records only.
int HeldBlockLength(const ReviewState& review);

// Characters first..last (counted from 1) of a record text, cut to what the
// text has: the cuts the review and comment mode take of block entries.
std::string EntryPart(std::string_view text, int first, int last);

// Whether a file entry's name part (characters 4 to 11) names a file: eight
// blanks mark a record that is not one.
bool NamesAFile(std::string_view entry);

// The disk-number, volume, free-bytes and comment texts from the block (the
// comment from the comment records the block holds).
void TakeDiskTexts(ReviewState& review);

// Loads the current disk into ReviewState and shows it, then ReviewPrompt.
Screen ShowDisk(Catalogue& c);
// The "COMPLETE INDEX" line and the dispatch of M, + and C.
Screen ReviewPrompt(Catalogue& c);
// The next disk number: its disk, or the end-of-index screen.
Screen NextDisk(Catalogue& c);

}  // namespace korv
