// The opening sequence of a writer's catalogue.
#include "index/open_catalogue.h"

namespace korv {

void OpenCatalogue(CatalogFiles& files, CatalogueOpening& opening) {
  opening = CatalogueOpening{};
  opening.recovered = files.RecoverInterruptedUpdate();
  files.LoadSettings();
  files.LoadDiskPointers();
  files.PrepareJournal();
  opening.loaded = true;
  opening.prepared = files.OpenRecordFile();
}

}  // namespace korv
