// What KORVANE3 shows of the load cross-check: the disagreements found in
// the data files and what was done about them, once at start-up; and, for a
// catalogue opened for reading only, the refusal of every writer.
#pragma once

#include "catalog/catalogue.h"
#include "index/load_repair.h"

namespace korv {

// The screen of a cross-check that found something; waits for a key. The
// same lines are reported after the program ends.
void ShowLoadCheck(Catalogue& c, const LoadRepair& check);

// The notice of a catalogue opened for reading only for a reason that is no
// disagreement of the files (this user may not write them or their
// directory; the lock cannot be taken), under its own heading, naming the
// reason; waits for a key. Nothing when the catalogue is writable or the
// load cross-check's screen has said it.
void ShowReadOnlyNotice(Catalogue& c);

// True (after its screen and a key) when the catalogue is read-only and
// `feature` would write: adding or deleting a disk, comment mode.
bool WriterRefused(Catalogue& c, Screen::Fn feature);

// For the exits: when the catalogue is read-only, says on the screen (which
// stays after the end) and in the report at exit that nothing is saved.
// True when it did.
bool ExitWithoutSaving(Catalogue& c);

}  // namespace korv
