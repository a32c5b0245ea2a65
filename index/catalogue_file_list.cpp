// The catalogue's own files, named in one place.
#include "index/catalogue_file_list.h"

#include "index/catalogue_lock.h"
#include "index/side_file_carry_over.h"
#include "index/side_store.h"
#include "store/catalogue_files.h"
#include "store/update_journal.h"

namespace korv {

// Every name is built from the same prefix, so one call covers the catalogue of one drive. The
// last three entries extend the side store's own name, because SQLite forms its companion files by
// adding these suffixes to the database name.
std::vector<std::string> CatalogueFileNames(const std::string& prefix) {
  const std::string store = prefix + kSideStoreFile;
  return {SettingsFileName(prefix),
          PointerFileName(prefix),
          RecordFileName(prefix),
          NewRecordFileName(prefix),
          JournalName(prefix),
          RejectedJournalName(prefix),
          LockName(prefix),
          prefix + kDiskSourcesFile,
          store,
          store + "-journal",
          store + "-wal",
          store + "-shm"};
}

}  // namespace korv
