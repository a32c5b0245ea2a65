// CSV export rows.
#include "cli/catalogue_csv.h"

#include "cli/csv_form.h"
#include "cli/shown_text.h"

namespace korv::cli {

// Builds the CSV export as one string: the header row, then the rows of each disk in the order
// given. The disk's fields are converted once and repeated on each of its file rows. The three row
// shapes must keep the same seven columns.
std::string CatalogueCsv(const std::vector<Disk>& disks) {
  std::string out;
  AppendCsvRow(out, {"disk", "volume", "free_bytes", "comment", "name", "extension", "description"});
  for (const Disk& disk : disks) {
    std::string number = std::to_string(disk.number);
    std::string volume = Shown(disk.volume);
    std::string freeBytes = Shown(disk.freeBytes);
    std::string comment = Shown(disk.comment);
    if (disk.files.empty()) AppendCsvRow(out, {number, volume, freeBytes, comment, "", "", ""});
    for (const DiskFileEntry& file : disk.files) {
      AppendCsvRow(out, {number, volume, freeBytes, comment, Shown(NamePart(file)), Shown(ExtensionPart(file)),
                         Shown(file.description)});
    }
  }
  return out;
}

}  // namespace korv::cli
