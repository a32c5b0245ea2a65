// Adding a disk to the index (F2).
#pragma once

#include "catalog/catalogue.h"

namespace korv {

// The title screen of the add flow: "UPDATING DISK DATA" over a double rule.
void ShowUpdatingBanner(Console& con);

}  // namespace korv
