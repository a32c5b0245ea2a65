// The catalogue as CSV: a header row, then one row per file with its disk's
// number, volume, free bytes and comment; a disk without files gets one row
// with empty file fields. The side store's facts follow in every row (empty
// where unknown): the file's folder, size, date and checksums, the image's
// checksums; the files the store knows without a record (in folders, past
// the 117) come after the disk's records, with an empty description.
#pragma once

#include <string>
#include <vector>

#include "cli/store_facts.h"
#include "index/disk.h"

namespace korv::cli {

std::string CatalogueCsv(const std::vector<Disk>& disks, const CatalogueFacts& facts);

}  // namespace korv::cli
