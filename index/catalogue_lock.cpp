// The catalogue lock taken on the lock file beside the data files.
#include "index/catalogue_lock.h"

namespace korv {

// Turns a refused lock into an exception that tells who holds it: LockCatalogue tries the lock
// file once, and on a null result throws CatalogueInUse, which gets its message from InUseText.
std::string LockName(const std::string& drivePrefix) { return drivePrefix + "KORVANE.LCK"; }

// The base is initialised first, so the text is built before holder is moved from.
CatalogueInUse::CatalogueInUse(LockHolder holder) : std::runtime_error(InUseText(holder)), holder_(std::move(holder)) {}

std::string InUseText(const LockHolder& holder) {
  std::string text = "the catalogue";
  if (!holder.place.empty()) text += " in " + holder.place;
  text += " is in use by another program";
  if (holder.pid > 0) text += " (process " + std::to_string(holder.pid) + ")";
  return text;
}

std::unique_ptr<HeldLock> LockCatalogue(FileSystem& files, const std::string& drivePrefix) {
  LockHolder holder;
  std::unique_ptr<HeldLock> lock = files.TryLock(LockName(drivePrefix), holder);
  if (!lock) throw CatalogueInUse(holder);
  return lock;
}

}  // namespace korv
