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

constexpr std::size_t kPart = 64 * 1024;

// The rows of one disk.
void AppendDiskRows(std::string& out, std::vector<std::string>& row, const Disk& disk, const DiskWithFacts* known) {
  std::string number = std::to_string(disk.number);
  std::string volume = Shown(disk.volume);
  std::string freeBytes = Shown(disk.freeBytes);
  std::string comment = Shown(disk.comment);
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
  if (!known) return;
  for (const FileFacts* f : known->others) {
    row = {number, volume, freeBytes, comment, f->name, f->extension, ""};
    AddFacts(row, f, known);
    AppendCsvRow(out, row);
  }
}

}  // namespace

void WriteCatalogueCsv(const CatalogueSnapshot& catalogue, const CatalogueFacts& facts,
                       const std::function<void(std::string_view)>& write) {
  std::string out;
  out.reserve(kPart + 4096);
  AppendCsvRow(out, {"disk", "volume", "free_bytes", "comment", "name", "extension", "description", "path", "size",
                     "date", "crc32", "md5", "sha1", "image_crc32", "image_md5", "image_sha1"});
  std::vector<std::string> row;
  ForEachDisk(catalogue, [&](const Disk& disk) {
    AppendDiskRows(out, row, disk, facts.Of(disk.number));
    if (out.size() >= kPart) {
      write(out);
      out.clear();
    }
  });
  if (!out.empty()) write(out);
}

}  // namespace korv::cli
