// Adding a disk to the index (F2), and the writer of a disk's block that
// comment mode uses too.
#pragma once

#include "catalog/catalogue.h"

namespace korv {

// Writes c.buffer entries 1..last-first+1 to records first..last.
void WriteDiskBlock(Catalogue& c, int first, int last);

// The title screen of the add flow: "UPDATING DISK DATA" over a double rule.
void ShowUpdatingBanner(Console& con);

}  // namespace korv
