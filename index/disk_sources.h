// The tool's side file next to the data files, KORVANE.SRC: where each disk
// the tool added came from. The DOS data files have no room for it; only
// the tool reads it, the old programs never see it. One line per disk: the
// disk number, the ContentHash of the source's bytes (a fast 128-bit hash,
// index/content_hash.h, not a cryptographic one), a fingerprint of the
// disk's file names, and the source path.
//
// A line counts only while the disk on file under its number still has the
// file names it was added with (descriptions and the comment may change).
// So the file stays true whatever changes the catalogue: a disk deleted or
// added again from another floppy (by any program, the old ones included),
// a line written for a group of disks whose update was then cut short.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/catalogue_files.h"
#include "index/disk.h"

namespace korv {

inline constexpr const char* kDiskSourcesFile = "KORVANE.SRC";

struct DiskSource {
  int number = 0;
  std::string contentHash;  // ContentHash of the source's bytes
  std::string namesHash;    // NamesHash of the disk as stored
  std::string path;         // the source as the user named it
};

// The lines of the side file (none when it is missing); lines that cannot
// be read are passed over.
std::vector<DiskSource> ReadDiskSources(FileSystem& files, const std::string& drivePrefix = "");
// Replaces the side file with `sources`, one line per disk number (the
// last line given for a number wins), in number order.
void WriteDiskSources(FileSystem& files, const std::vector<DiskSource>& sources, const std::string& drivePrefix = "");

// The fingerprint of a block's file names: of the file entries as the
// listing parser builds them, and of a disk read from the catalogue.
std::string SourceLineNamesHash(const std::vector<std::string>& fileEntries);
std::string SourceLineNamesHash(const Disk& disk);

// The line of disk `number` when it still describes the disk on file.
std::optional<DiskSource> SourceOfDisk(const std::vector<DiskSource>& sources, const std::optional<Disk>& onFile);

}  // namespace korv
