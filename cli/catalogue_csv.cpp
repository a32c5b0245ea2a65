// CSV export rows.
#include "cli/catalogue_csv.h"

#include "cli/csv_form.h"
#include "cli/shown_text.h"

namespace korv::cli {

namespace {
constexpr std::size_t kPart = 64 * 1024;
}  // namespace

void WriteCatalogueCsv(const CatalogueSnapshot& catalogue, const std::function<void(std::string_view)>& write) {
  std::string out;
  out.reserve(kPart + 4096);
  AppendCsvRow(out, {"disk", "volume", "free_bytes", "comment", "name", "extension", "description"});
  ForEachDisk(catalogue, [&](const Disk& disk) {
    std::string number = std::to_string(disk.number);
    std::string volume = Shown(disk.volume);
    std::string freeBytes = Shown(disk.freeBytes);
    std::string comment = Shown(disk.comment);
    if (disk.files.empty()) AppendCsvRow(out, {number, volume, freeBytes, comment, "", "", ""});
    for (const DiskFileEntry& file : disk.files) {
      AppendCsvRow(out, {number, volume, freeBytes, comment, Shown(NamePart(file)), Shown(ExtensionPart(file)),
                         Shown(file.description)});
    }
    if (out.size() >= kPart) {
      write(out);
      out.clear();
    }
  });
  if (!out.empty()) write(out);
}

}  // namespace korv::cli
