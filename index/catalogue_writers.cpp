// Write-back, delete and save, each as one update.
#include "index/catalogue_writers.h"

#include "index/catalogue_update.h"
#include "index/disk_block.h"

namespace korv {

void WriteBackBlock(CatalogueFiles& files, const RecordBuffer& block, int first, int length) {
  if (length <= 0) return;
  CatalogueUpdate update(files);
  WriteDiskBlock(files, block, first, first + length - 1);
  update.Commit();
}

namespace {

// One disk's delete inside the update in progress, the files not yet saved.
void BlankDisk(CatalogueFiles& files, int n) {
  SettingsRecord& settings = files.settings;
  DiskPointerTable& pointers = files.pointers;
  if (n == settings.lastDiskNumber) --settings.lastDiskNumber;
  const int first = pointers.firstRecord(n);
  const int trustedLast = TrustedBlockEnd(files, n);
  if (trustedLast != 0) files.BlankRecordRange(first, trustedLast);
  pointers.Set(n, 0, 0);
}

}  // namespace

bool DeleteDisk(CatalogueFiles& files, int n) {
  SettingsRecord& settings = files.settings;
  if (files.pointers.firstRecord(n) == 0) {
    // Lowered before the look-up, so also when the disk is absent.
    if (n == settings.lastDiskNumber) --settings.lastDiskNumber;
    return false;
  }
  CatalogueUpdate update(files);
  BlankDisk(files, n);
  files.SaveSettingsAndPointers();
  update.Commit();
  return true;
}

void DeleteDisks(CatalogueFiles& files, const std::vector<int>& numbers) {
  CatalogueUpdate update(files);
  for (int n : numbers)
    if (files.pointers.firstRecord(n) != 0) BlankDisk(files, n);
  files.SaveSettingsAndPointers();
  update.Commit();
}

void SaveCatalogue(CatalogueFiles& files) {
  CatalogueUpdate update(files);
  files.SaveSettingsAndPointers();
  update.Commit();
}

}  // namespace korv
