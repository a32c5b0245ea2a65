// Placeholder until the feature is built: the key beeps.
#include "catalog/catalogue.h"

namespace korv {

Screen ReviewIndex(Catalogue& c) {
  c.console.Beep();
  return {MainMenu};
}

}  // namespace korv
