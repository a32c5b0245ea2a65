// A full catalogue made at test time, for the browser test of the HTML
// page and the tool's figures: by default 999 disks in 32767 records (the
// largest record file), files with names, extensions and descriptions of a
// collection of the time, some descriptions and comments unwritten, some
// texts with CP437 letters above 127. The same every time.
#pragma once

#include <optional>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {

// `disks` disks (1..999) filling `records` records; nothing when they
// cannot (more than 117 files a disk, or fewer records than headers).
std::optional<CatalogueData> FullCatalogue(int disks = 999, int records = 32767);

}  // namespace korv::test
