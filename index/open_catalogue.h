// Opening the catalogue of a directory for a writer: an update cut short by
// a crash or a power cut carried out first (so the files loaded are whole),
// then the settings, the pointers and the record file. KORVANE3's start-up
// and the test fixture open a catalogue with this one sequence.
#pragma once

#include "common/data_files.h"
#include "index/load_check.h"

namespace korv {

// How far the opening got: a step given up (in the catalogue program, the
// user's A in the error trap) leaves by an exception, and the caller learns
// from this what was read before it.
struct CatalogueOpening {
  bool recovered = false;  // an interrupted update was carried out
  bool loaded = false;     // the settings and the pointers are read
  bool prepared = false;   // the record file holds records
  LoadCheck check;         // the cross-check of a prepared catalogue
};

void OpenCatalogue(CatalogFiles& files, CatalogueOpening& opening);

}  // namespace korv
