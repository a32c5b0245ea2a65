// The catalogue as CSV: a header row, then one row per file with its disk's
// number, volume, free bytes and comment; a disk without files gets one row
// with empty file fields. The side store's facts follow in every row (empty
// where unknown): the file's folder, size, date and checksums, the image's
// checksums; the files the store knows without a record (in folders, past
// the 117) come after the disk's records, with an empty description.
#pragma once

#include <functional>
#include <string_view>

#include "cli/store_facts.h"
#include "index/catalogue_snapshot.h"

namespace korv::cli {

// Written out in parts of about 64 KiB. Without facts the disks are taken
// one at a time from the catalogue (nothing of the whole is held).
void WriteCatalogueCsv(const CatalogueSnapshot& catalogue, const CatalogueFacts& facts,
                       const std::function<void(std::string_view)>& write);

}  // namespace korv::cli
