// Disk image fixtures in the other formats, made at test time from raw FAT
// images: ImageDisk, TeleDisk and CopyQM with libdsk's dsktrans (which
// writes all three), zip, 7z, gzip, xz and bzip2 files with libarchive's
// writer. Each step throws std::runtime_error when it fails, so a broken
// fixture fails the test that made it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korv::test {

enum class ArchivalFormat { kImageDisk, kTeleDisk, kCopyQM };

// Writes `raw` (a raw image file) as an archival image at `out`.
void MakeArchivalImage(const std::string& raw, ArchivalFormat format, const std::string& out);

enum class ArchiveKind { kZip, kSevenZip, kGzip, kXz, kBzip2 };

// The bytes of an archive holding `members` (name, contents); gzip, xz and
// bzip2 hold exactly one member as a bare compressed stream.
std::string MakeArchive(ArchiveKind kind, const std::vector<std::pair<std::string, std::string>>& members);

// The whole contents of a host file.
std::string ReadHostFile(const std::string& path);

}  // namespace korv::test
