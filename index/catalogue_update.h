// The one scoped guard of an update of the catalogue files: every writer
// (store, re-add, write back, delete, compress, the save at exit) runs its
// writes inside one. Abandoned before Commit (an error the user gives up, an
// exception of any kind), none of the collected writes reaches a file and
// the settings and pointers in memory are put back as they were, so memory
// keeps agreeing with the files; so also when Commit fails before anything
// is written (a write-protected file, a compress whose journal finds no
// room). Once the commit's journal is written the update counts as made:
// should carrying it out be cut short, the next file step finishes it.
//
// Several changes may go into one update (a batch of disks): whatever is
// collected between construction and Commit lands whole or not at all.
#pragma once

#include "store/catalogue_files.h"

namespace korv {

class CatalogueUpdate {
 public:
  explicit CatalogueUpdate(CatalogueFiles& files);
  ~CatalogueUpdate();
  void Commit();

  CatalogueUpdate(const CatalogueUpdate&) = delete;
  CatalogueUpdate& operator=(const CatalogueUpdate&) = delete;

 private:
  CatalogueFiles& files_;
  SettingsRecord settings_;
  DiskPointerTable pointers_;
  bool committing_ = false;
};

}  // namespace korv
