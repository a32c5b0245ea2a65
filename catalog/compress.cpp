// Placeholder until the compress is built: the compressing exit only saves.
#include "catalog/catalogue.h"

namespace korv {

void CompressRecordFile(Catalogue&) {}

}  // namespace korv
