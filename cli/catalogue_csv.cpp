// CSV export rows.
#include "cli/catalogue_csv.h"

#include "cli/csv_form.h"
#include "cli/shown_text.h"

namespace korv::cli {

namespace {

// The facts' columns of a row: the file's, then the image's.
void AddFacts(std::vector<std::string>& row, const FileFacts* f, const DiskWithFacts* disk) {
  if (f) {
    row.insert(row.end(), {f->path, SizeText(f->size), f->mtime, f->crc32, f->md5, f->sha1});
  } else {
    row.insert(row.end(), 6, "");
  }
  if (disk) {
    row.insert(row.end(), {disk->disk.imageCrc32, disk->disk.imageMd5, disk->disk.imageSha1});
  } else {
    row.insert(row.end(), 3, "");
  }
}

}  // namespace

std::string CatalogueCsv(const std::vector<Disk>& disks, const CatalogueFacts& facts) {
  std::string out;
  AppendCsvRow(out, {"disk", "volume", "free_bytes", "comment", "name", "extension", "description", "path", "size",
                     "date", "crc32", "md5", "sha1", "image_crc32", "image_md5", "image_sha1"});
  std::vector<std::string> row;
  for (const Disk& disk : disks) {
    std::string number = std::to_string(disk.number);
    std::string volume = Shown(disk.volume);
    std::string freeBytes = Shown(disk.freeBytes);
    std::string comment = Shown(disk.comment);
    const DiskWithFacts* known = facts.Of(disk.number);
    if (disk.files.empty() && (!known || known->others.empty())) {
      row = {number, volume, freeBytes, comment, "", "", ""};
      AddFacts(row, nullptr, known);
      AppendCsvRow(out, row);
    }
    for (std::size_t k = 0; k < disk.files.size(); ++k) {
      const DiskFileEntry& file = disk.files[k];
      row = {number, volume, freeBytes, comment, Shown(NamePart(file)), Shown(ExtensionPart(file)),
             Shown(file.description)};
      AddFacts(row, known && k < known->records.size() ? known->records[k] : nullptr, known);
      AppendCsvRow(out, row);
    }
    if (!known) continue;
    for (const FileFacts* f : known->others) {
      row = {number, volume, freeBytes, comment, f->name, f->extension, ""};
      AddFacts(row, f, known);
      AppendCsvRow(out, row);
    }
  }
  return out;
}

}  // namespace korv::cli
