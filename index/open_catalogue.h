// Opening the catalogue of a directory for a writer: an update cut short by
// a crash or a power cut carried out first (so the files loaded are whole),
// then the settings, the pointers and the record file. KORVANE3's start-up
// and the test fixture open a catalogue with this one sequence.
#pragma once

#include <memory>
#include <string>

#include "store/catalogue_files.h"
#include "platform/host/file_lock.h"
#include "index/load_repair.h"

namespace korv {

// How far the opening got: a step given up (in the catalogue program, the
// user's A in the error trap) leaves by an exception, and the caller learns
// from this what was read before it.
struct CatalogueOpening {
  bool recovered = false;  // an interrupted update was carried out
  bool loaded = false;     // the settings and the pointers are read
  bool prepared = false;   // the record file holds records
  LoadRepair check;         // the cross-check of a prepared catalogue
};

void OpenCatalogue(CatalogueFiles& files, CatalogueOpening& opening);

// A catalogue opened for writing by a program without screens (the tool's
// add): the catalogue lock taken first (CatalogueInUse when another program
// holds it), then OpenCatalogue (DosError naming the file that failed). The
// lock is held, and the record file open, for the object's life; the writers
// (index/store_disk.h, catalogue_writers.h, compress.h) run on files().
class WritableCatalogue {
 public:
  explicit WritableCatalogue(FileSteps& steps, const std::string& drivePrefix = "");
  ~WritableCatalogue();
  CatalogueFiles& files() { return files_; }
  const CatalogueOpening& opening() const { return opening_; }
  // Closes the record file (its close makes the records durable); errors
  // propagate. The destructor closes it too, dropping errors.
  void Close();

  WritableCatalogue(const WritableCatalogue&) = delete;
  WritableCatalogue& operator=(const WritableCatalogue&) = delete;

 private:
  std::unique_ptr<HeldLock> lock_;
  CatalogueFiles files_;
  CatalogueOpening opening_;
};

}  // namespace korv
