// Reading one disk's block of records into a RecordBuffer.
#pragma once

#include "catalog/catalogue.h"

namespace korv {

// Reads records first..last into entries 1, 2, ... of `into` (all other
// entries empty) and returns how many were read. A range longer than the
// buffer (a damaged pointer file) is read only as far as the buffer holds;
// a reversed or empty range reads nothing.
int LoadDiskBlock(Catalogue& c, int first, int last, RecordBuffer& into);

}  // namespace korv
