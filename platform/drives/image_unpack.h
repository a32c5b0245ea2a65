// The one floppy image inside a compressed file or archive (a .zip holding
// one image, an image compressed with gzip, xz or bzip2, a .7z), read with
// libarchive in memory. Nothing is written anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korv {

struct UnpackedImage {
  std::string name;   // the member's name in the archive ("" for a bare .gz)
  std::string bytes;  // its contents
};

// The largest member read; a floppy image is a few megabytes at most.
constexpr std::uint64_t kMaxUnpackedImageBytes = 64ull << 20;

// The floppy image in `archive` (see LooksLikeFloppyImage). DosError 72
// naming the reason when the archive is damaged, holds no image, holds
// more than one, or a member is encrypted or larger than the limit.
UnpackedImage UnpackOneImage(std::string_view archive, const std::string& what);

// Every regular file of an archive, `visit(name, bytes)` for each one that
// could be read, up to `maxBytes` each; members larger are skipped. False
// when `archive` is no archive libarchive can read. For archives found on a
// floppy (their FILE_ID.DIZ).
bool ForEachArchiveMember(std::string_view archive, std::uint64_t maxBytes,
                          const std::function<bool(const std::string& name, const std::string& bytes)>& visit);

}  // namespace korv
