// The opening sequence of a writer's catalogue.
#include "index/open_catalogue.h"

#include "index/catalogue_lock.h"

namespace korv {

void OpenCatalogue(CatalogueFiles& files, CatalogueOpening& opening) {
  opening = CatalogueOpening{};
  opening.recovered = files.RecoverInterruptedUpdate();
  files.LoadSettings();
  files.LoadDiskPointers();
  files.PrepareJournal();  // made already while KORVANE3's title was shown
  opening.loaded = true;
  opening.prepared = files.OpenRecordFile();
  if (opening.prepared) opening.check = RepairOnLoad(files);
}

WritableCatalogue::WritableCatalogue(FileSteps& steps, const std::string& drivePrefix)
    : lock_(LockCatalogue(steps.Files(), drivePrefix)), files_(steps, drivePrefix) {
  OpenCatalogue(files_, opening_);
}

WritableCatalogue::~WritableCatalogue() = default;  // CatalogueFiles closes the record file

void WritableCatalogue::Close() {
  if (files_.recordFileOpen()) files_.CloseRecordFile();
}

}  // namespace korv
