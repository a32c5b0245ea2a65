// The JSON forms of the catalogue (the schema is in docs/korvane.md): a disk
// with or without its files, a file, the catalogue as a whole. Texts are
// UTF-8 and meant (no 176 shading, no 255 padding, blanks trimmed).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cli/json_value.h"
#include "index/catalogue_snapshot.h"
#include "index/disk.h"

namespace korv::cli {

JsonValue FileJson(const DiskFileEntry& file);
// number, volume, freeBytes (a number, or null when the disk has none),
// comment, fileCount, firstRecord, lastRecord; blockCut (true) when the
// pointer range is longer than the records read; with `withFiles` the files.
JsonValue DiskJson(const Disk& disk, bool withFiles);
// {"recordsUsed", "recordCapacity", "lastDiskNumber", "lastDateUsed",
// "problems" (the integrity check's count), "disks": [...]} as JsonText
// would print it, written out in parts of about 64 KiB with one disk's
// value held at a time; `complete` adds to each disk's value what the
// catalogue files do not hold (the side store's facts).
void WriteCatalogueJson(const CatalogueSnapshot& catalogue,
                        const std::function<void(JsonValue& diskJson, const Disk& disk)>& complete,
                        const std::function<void(std::string_view)>& write);

}  // namespace korv::cli
