// The scoped update guard.
#include "index/catalogue_update.h"

namespace korv {

CatalogueUpdate::CatalogueUpdate(CatalogueFiles& files)
    : files_(files), settings_(files.settings), pointers_(files.pointers) {
  files_.BeginUpdate();
}

CatalogueUpdate::~CatalogueUpdate() {
  // A commit that failed with the update still pending (a file the user may
  // not write, a compress whose journal could not be written) made nothing:
  // it is abandoned as if the commit had never begun.
  if (committing_ && !files_.updating()) return;
  // The collected writes are dropped first; whatever that raises (the
  // machine is going down) must not escape a destructor that runs while an
  // error unwinds.
  try {
    if (files_.updating()) files_.AbandonUpdate();
  } catch (...) {
  }
  files_.settings = settings_;
  files_.pointers = pointers_;
}

void CatalogueUpdate::Commit() {
  committing_ = true;
  files_.CommitUpdate();
}

}  // namespace korv
