// A side store KORVANE.DB made for a test straight from its documented
// schema (the sqlite3 C API, no code of the store's own writer), with the
// facts a test lists: disks tied to the catalogue's disks by the
// fingerprint of their file names, files with sizes, dates, folders and
// checksums written out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/catalogue_snapshot.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {

struct StoredFile {
  std::string path = {};  // "" root, "GAMES/OLD"
  std::string name = {};
  std::string extension = {};
  std::optional<std::int64_t> size = 0;  // none for a folder
  std::string mtime = "1990-01-01 12:00:00";
  std::string sha1 = {};   // "" NULL; crc32 and md5 are made from it when empty
  std::string crc32 = {};
  std::string md5 = {};
  bool isDir = false;
  bool hasRecord = true;   // one of the disk's records (in block order)
};

struct StoredDisk {
  int number = 1;
  std::string namesHash = {};  // from the catalogue's disk (NamesHashOf) unless set
  std::string sourcePath = {};
  std::string imageSha1 = {};
  std::string imageCrc32 = {};
  std::string imageMd5 = {};
  std::string imageXxh3 = {};
  std::optional<std::int64_t> imageSize = 1474560;
  std::optional<std::int64_t> sourceSize = {};
  std::optional<std::int64_t> sourceMtime = {};
  std::vector<StoredFile> files = {};
};

// The catalogue of `data` as a reader reads it.
CatalogueSnapshot SnapshotOf(const CatalogueData& data);
// The fingerprint of the block of disk `number` in `data`.
std::string NamesHashOf(const CatalogueData& data, int number);
// A 40-digit SHA-1-like text made from `seed` (fixtures need distinct,
// well-formed checksums, not real ones); Crc32Like and Md5Like likewise.
std::string Sha1Like(const std::string& seed);
std::string Crc32Like(const std::string& seed);
std::string Md5Like(const std::string& seed);

// Writes `path` (replacing it) with the disks; a disk without a namesHash
// takes the fingerprint of its block in `data`. `userVersion` and
// `applicationId` stand for a store of another version or program.
void WriteSideStore(const std::string& path, const CatalogueData& data, const std::vector<StoredDisk>& disks,
                    int userVersion = 1, std::int64_t applicationId = 0x4B4F5256);

// Facts for every disk of `data` (a full catalogue, for the browser test
// and the figures): `filesPerDisk` files each, the disk's records first
// (their names), then files in a folder GAMES; about a third of the
// contents drawn from a pool shared by all disks (duplicates), sizes and
// dates from the contents, every 50th disk the same image as the one before.
std::vector<StoredDisk> FactsOfFullCatalogue(const CatalogueData& data, int filesPerDisk);

// The small shelf the questions' tests share, with every answer known:
//   1 UTILS       AB.COM (100 bytes, content X), README (50, R), folder GAMES
//                 holding PAC.EXE (2000, P, dated 1988-05-01, no record)
//   2 UTILS COPY  the same names and contents as 1, the same image
//   3 BACKUP      AB.COM (X), README2 (R under another name), BIG.DAT (5000, B),
//                 EMPTY.TXT (0 bytes)
//   4 SUBSET      AB.COM (X): its files are all on 1, 2 and 3
//   5 STALE       facts stored for other names (ignored)
//   6 NOFACTS     no facts at all
struct ShelfWithFacts {
  CatalogueData data;
  std::vector<StoredDisk> disks;
};
ShelfWithFacts SmallShelfWithFacts();
inline const std::string kContentX = Sha1Like("X"), kContentR = Sha1Like("R"), kContentP = Sha1Like("P"),
                         kContentB = Sha1Like("B"), kContentEmpty = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

}  // namespace korv::test
