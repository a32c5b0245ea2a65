// The index review (F3): the opening dialogue, one disk at a time in the full
// or the abbreviated listing, the prompt after each disk and the end-of-index
// screen. The screens pass control through the trampoline; what they share
// lives in the catalogue's ReviewState, so no call stack builds up from one
// disk to the next.
#pragma once

#include "catalog/catalogue.h"

namespace korv {

// Loads the current disk into ReviewState and shows it, then ReviewPrompt.
Screen ShowDisk(Catalogue& c);
// The "COMPLETE INDEX" line and the dispatch of M, + and C.
Screen ReviewPrompt(Catalogue& c);

}  // namespace korv
