// A new, empty catalogue: the check of the place and the three files.
#include "index/prepare_catalogue.h"

#include "store/catalogue_layout.h"
#include "store/catalogue_files.h"
#include "store/printer_kind.h"
#include "store/update_journal.h"

namespace korv {

// The record file is looked at first, so a place with both records and a waiting journal reports
// kHoldsData.
PreparationTarget CheckPreparationTarget(FileSystem& files, const std::string& drivePrefix) {
  const std::string recordName = drivePrefix + "RFILE.DAT";
  // Length alone decides: a freshly prepared file of nothing but blanks already counts as data, so
  // a second preparation there gets kHoldsData.
  if (files.Exists(recordName) && !files.ReadWhole(recordName).empty()) return PreparationTarget::kHoldsData;
  const std::string journal = JournalName(drivePrefix);
  if (!files.Exists(journal)) return PreparationTarget::kEmpty;
  if (!DecodeJournal(files.ReadWhole(journal))) return PreparationTarget::kEmpty;
  return PreparationTarget::kUnfinishedUpdate;
}

std::vector<PreparedFile> PreparedCatalogueFiles(const std::string& drivePrefix, const std::string& lastDateUsed,
                                                 const std::string& readDrive, int capacity) {
  SettingsRecord s;
  s.lastDateUsed = lastDateUsed;
  s.readDrive = readDrive;
  // Zero disks and zero used records match the empty pointer table and blank records, so
  // RepairOnLoad has nothing to raise.
  s.lastDiskNumber = 0;
  s.printerCode = PrinterCode(PrinterKind::Mx80);
  s.monitorCode = "BW";
  s.usedRecords = 0;
  s.recordCapacity = capacity;
  s.driveSize = "5.25";
  // The cast comes first so that the product is computed in size_t, not int; with 32-byte records,
  // a capacity of 100 gives 3200 bytes.
  const std::size_t recordBytes = static_cast<std::size_t>(capacity) * kRecordSize;
  // Built in place: the record file's blanks are not copied.
  std::vector<PreparedFile> files;
  files.reserve(3);
  files.push_back({drivePrefix + "DSKPRT.DAT", FormatEmptyPointers()});
  files.push_back({drivePrefix + "FIUSE.DAT", FormatSettings(s, SettingsWriter::Preparer)});
  files.push_back({drivePrefix + "RFILE.DAT", std::string(recordBytes, ' ')});
  return files;
}

void WritePreparedCatalogue(FileSystem& files, const std::vector<PreparedFile>& prepared,
                            std::vector<std::string>& written) {
  std::vector<WholeFile> whole;
  for (const PreparedFile& file : prepared) whole.push_back({file.name, file.bytes});
  // `whole` keeps the order of `prepared`, so index i names the same file in both; `written` is
  // appended to, never cleared here.
  ReplaceWholeInOrder(files, whole, [&](std::size_t i) { written.push_back(prepared[i].name); });
}

}  // namespace korv
