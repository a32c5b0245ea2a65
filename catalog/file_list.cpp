// Placeholder until the feature is built: the key beeps.
#include "catalog/catalogue.h"

namespace korv {

Screen PrintFilesByDisk(Catalogue& c) {
  c.console.Beep();
  return {MainMenu};
}

}  // namespace korv
