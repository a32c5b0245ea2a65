// The catalogue as CSV: a header row, then one row per file with its disk's
// number, volume, free bytes and comment; a disk without files gets one row
// with empty file fields.
#pragma once

#include <functional>
#include <string_view>

#include "index/catalogue_snapshot.h"

namespace korv::cli {

// Written out in parts of about 64 KiB, one disk held at a time.
void WriteCatalogueCsv(const CatalogueSnapshot& catalogue, const std::function<void(std::string_view)>& write);

}  // namespace korv::cli
