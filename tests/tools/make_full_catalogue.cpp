// Writes a full catalogue (tests/support/full_catalogue.h) into a directory.
//
// Usage: make_full_catalogue DIR [DISKS [RECORDS [FILES]]]
// With FILES, a side store KORVANE.DB too, with FILES files of facts a disk
// (side_store_fixture.h).
#include <cstdio>
#include <cstdlib>

#include "tests/support/full_catalogue.h"
#include "tests/support/korvane_run.h"
#include "tests/support/side_store_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_full_catalogue DIR [DISKS [RECORDS [FILES]]]\n");
    return 2;
  }
  const int disks = argc > 2 ? std::atoi(argv[2]) : 999;
  const int records = argc > 3 ? std::atoi(argv[3]) : 32767;
  std::optional<korv::test::CatalogueData> data = korv::test::FullCatalogue(disks, records);
  if (!data) {
    std::fprintf(stderr, "make_full_catalogue: %d disks cannot fill %d records\n", disks, records);
    return 2;
  }
  korv::test::WriteCatalogueFiles(argv[1], *data);
  if (argc > 4) {
    korv::test::WriteSideStore(std::string(argv[1]) + "/KORVANE.DB", *data,
                               korv::test::FactsOfFullCatalogue(*data, std::atoi(argv[4])));
  }
  return 0;
}
