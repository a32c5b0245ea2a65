// The catalogue lock: one writer at a time. Every program that writes the
// data files (KORVANE3 for its whole run, XFERDISK on its destination, the
// preparers, the tool's add) holds it for as long as it keeps settings or
// pointers in memory; a second writer is refused at once. Readers
// (ReadCatalogue) never take it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host/file_system.h"

namespace korv {

// The lock file beside the data files with `drivePrefix` ("", "B:").
std::string LockName(const std::string& drivePrefix);

// Another program holds the lock of the catalogue.
class CatalogueInUse : public std::runtime_error {
 public:
  explicit CatalogueInUse(LockHolder holder);
  const LockHolder& holder() const { return holder_; }

 private:
  LockHolder holder_;
};

// One line for a person: "the catalogue in /home/me/disks is in use by
// another program (process 4711)".
std::string InUseText(const LockHolder& holder);

// Takes the lock of the catalogue with `drivePrefix`; raises CatalogueInUse
// when another program holds it, DosError when the lock file cannot be made.
std::unique_ptr<HeldLock> LockCatalogue(FileSystem& files, const std::string& drivePrefix = "");

}  // namespace korv
