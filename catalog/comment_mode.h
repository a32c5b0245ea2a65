// Comment mode of the index review: the disk held in ReviewState on one
// screen with its volume name, comment and file descriptions in reverse
// video, the walk through those fields, and the end prompt that writes the
// whole block back in place.
#pragma once

#include <string>

#include "catalog/catalogue.h"

namespace korv {

// What a field left behind: go on to the next field, or end the walk (End).
enum class FieldOutcome { Next, EndWalk };

// Waits at the field whose last column is cursorColumn - 1 on `row` and
// keeps `text`, replaces it with a newly typed line (Ins) padded to `width`,
// or ends the walk.
FieldOutcome EditField(Catalogue& c, int row, int cursorColumn, int width, std::string& text);

// CommentMode (catalogue.h) draws the comment screen and runs the field
// walk; then EndOfDiskPrompt.
// The end line; + or M writes the block back and goes on (NextDisk or
// MainMenu).
Screen EndOfDiskPrompt(Catalogue& c);

}  // namespace korv
