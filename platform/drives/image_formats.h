// What a disk image file holds, told from its first bytes: a raw sector
// image (FAT, read by mtools), one of the archival floppy formats that
// libdsk reads (ImageDisk, TeleDisk, CopyQM and others), or a compressed
// file or archive that may hold an image (zip, gzip, xz, 7z, bzip2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

enum class ImageFormat {
  Raw,        // no other format's mark: a sector image, for mtools to judge
  ImageDisk,  // "IMD "
  TeleDisk,   // "TD" (or "td", advanced compression)
  CopyQM,     // "CQ\x14"
  CpcDsk,     // "MV - CPC" and "EXTENDED CPC DSK"
  LibdskStore,  // "LBS\x01"
  Qrst,       // "QRST"
  ApriDisk,   // "ACT Apricot disk image"
  Zip,
  Gzip,
  Xz,
  SevenZip,
  Bzip2,
};

// The format of a file whose first bytes are `head` (512 are enough).
ImageFormat SniffImageFormat(std::string_view head);

// The largest floppy format's sector image (2.88 MB, 2,949,120 bytes). A raw
// image larger than that is no floppy (a disk image, a sparse file with a
// boot sector): it is refused, naming its size, before anything reads it.
constexpr std::uint64_t kLargestFloppyImageBytes = 2949120;

// A format that libdsk converts to a raw image.
bool IsArchivalFormat(ImageFormat format);
// A compressed file or archive, unpacked with libarchive.
bool IsCompressedFormat(ImageFormat format);
// libdsk's name of the driver for an archival format ("imd", "tele", ...).
const char* LibdskType(ImageFormat format);
// A short name for reports ("ImageDisk", "zip archive", "raw image").
const char* ImageFormatName(ImageFormat format);

// Whether a file found in an archive is a floppy image: a format above
// other than Raw, a sector image with a FAT boot sector or of a floppy's
// size, or a file named as an image (.IMG, .IMA, .VFD, .FLP, .DSK, .IMD,
// .TD0, .CQM, and the compressed forms .GZ, .XZ, .ZIP, .7Z).
bool LooksLikeFloppyImage(std::string_view name, std::string_view bytes);
// The same for a file on the host of `size` bytes whose first bytes are
// `head` (a folder of images walked by the tool's add).
bool LooksLikeFloppyImage(std::string_view name, std::string_view head, std::uint64_t size);

}  // namespace korv
