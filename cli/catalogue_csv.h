// The catalogue as CSV: a header row, then one row per file with its disk's
// number, volume, free bytes and comment; a disk without files gets one row
// with empty file fields.
#pragma once

#include <string>
#include <vector>

#include "index/disk.h"

namespace korv::cli {

std::string CatalogueCsv(const std::vector<Disk>& disks);

}  // namespace korv::cli
