// The side store's facts as the tool's commands show them: the store opened
// for a command (required by the questions only the store can answer,
// optional for show and the exports), and a file's or a disk's facts as
// text, JSON and CSV fields.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cli/json_value.h"
#include "cli/tool.h"
#include "index/side_store_queries.h"

namespace korv::cli {

// The store beside the catalogue. `required`: a store that cannot be read
// ends the command (its one line, exit 3). Otherwise the command goes on
// without facts, with the line on the error stream when a store is there
// but unreadable (a catalogue never given facts says nothing).
SideStoreQueries OpenFacts(const Tool& tool, const CatalogueSnapshot& catalogue, bool required);

// The facts of one disk for show and the exports: the disk's own, each of
// its records' files (null where unknown), and the files the store knows
// that have no record (in folders, past the 117 a block holds, hidden).
struct DiskWithFacts {
  DiskFacts disk;
  std::vector<FileFacts> files;
  std::vector<const FileFacts*> records;  // one for each of the disk's files, in block order
  std::vector<const FileFacts*> others;
};

// The facts of the disks given (those whose facts count), read at once.
class CatalogueFacts {
 public:
  CatalogueFacts() = default;
  CatalogueFacts(const SideStoreQueries& store, const std::vector<Disk>& disks);
  CatalogueFacts(const CatalogueFacts&) = delete;
  CatalogueFacts& operator=(const CatalogueFacts&) = delete;
  // Nothing for a disk without facts.
  const DiskWithFacts* Of(int disk) const;
  bool Empty() const { return byDisk_.empty(); }

 private:
  std::map<int, DiskWithFacts> byDisk_;
};

// A disk's JSON (DiskJson) with its facts: "facts" of the disk (null when
// none), "facts" of each file (null where unknown), "otherFiles" (the
// store's files without a record).
void AddFactsJson(JsonValue& diskJson, const DiskWithFacts* facts);

// "1234", "" unknown.
std::string SizeText(const std::optional<std::int64_t>& size);
// UTF-8 text padded with blanks (or cut) to `width` characters; right-aligned.
std::string PadUtf8(std::string_view text, std::size_t width);
std::string RightUtf8(std::string_view text, std::size_t width);

// {"path", "size", "date", "attributes", "crc32", "md5", "sha1"}, null where unknown.
JsonValue FileFactsJson(const FileFacts& file);
// {"source", "sourceSize", "sourceTime", "imageSize", "imageCrc32", "imageMd5", "imageSha1", "filesTotal", "addedAt"}.
JsonValue DiskFactsJson(const DiskFacts& disk);
// A file as a command's JSON lists it: disk, path, name, extension, size, date, checksums.
JsonValue FoundFileJson(const FileFacts& file);

// "1991-03-04 12:00:00" as a date the user typed: "YYYY", "YYYY-MM" or
// "YYYY-MM-DD" (nothing when it is none of them).
std::optional<std::string> DatePrefix(std::string_view typed);
// A size as typed: digits, with an optional K or M (1024, 1048576).
std::optional<std::int64_t> SizeValue(std::string_view typed);

}  // namespace korv::cli
