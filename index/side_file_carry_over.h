// The old side file KORVANE.SRC, which the side store KORVANE.DB replaces:
// one line per disk the tool added (the disk number, a hash of the source's
// bytes, a fingerprint of the disk's file names, the source path). Read
// once by the first writer that opens the store, its lines that still
// describe their disk are carried over into the store (the source path and
// the fingerprint; the checksums come with `korvane add --refresh`), and
// the file is removed once they are committed there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index/disk.h"
#include "index/side_store.h"
#include "platform/host/file_system.h"

namespace korv {

inline constexpr const char* kDiskSourcesFile = "KORVANE.SRC";

struct DiskSourceLine {
  int number = 0;
  std::string contentHash;  // of the source's bytes, by the old hash
  std::string namesHash;    // the old fingerprint of the disk's names
  std::string path;         // the source as the user named it
};

// The lines of the side file (none when it is missing); lines that cannot
// be read are passed over.
std::vector<DiskSourceLine> ReadDiskSourceLines(FileSystem& files, const std::string& drivePrefix = "");

// The fingerprint the side file's lines carry (an older hash of the same
// names text as NamesHash).
std::string SideFileNamesHash(const Disk& disk);

// Carries the side file's lines over into `store` (opened for writing) and
// removes the side file once they are committed there: each line whose
// disk on file (`onFile`) still has the names it was written for becomes
// the disk's facts (its source path), unless the store has facts of that
// disk already. Returns false, the side file left, when the store could not
// take them; nothing to carry is true.
bool CarryOverSideFile(FileSystem& files, const std::string& drivePrefix, SideStore& store,
                       const std::function<std::optional<Disk>(int)>& onFile);

}  // namespace korv
