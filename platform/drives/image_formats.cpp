// Image formats from their marks. Only the marks are read here; whether a
// raw image is a readable FAT floppy is mtools' answer, and whether an
// archival image is whole is libdsk's.
#include "platform/drives/image_formats.h"

#include <array>
#include <cctype>

namespace korv {

namespace {

// The cut stops at the end of the text, so a head shorter than the mark compares unequal and
// callers need no length check of their own.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The folder part goes first, at either kind of slash, so that a dot in a folder's name is not
// taken for the extension: "disks.old/BOOT" gives "", "A\GAME.TD0" gives "td0".
std::string LowerExtension(std::string_view name) {
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Low byte first: 0x00 0x02 gives 512. The range is not checked, so the caller must know that at +
// 1 lies inside the bytes; the casts keep values from 0x80 up from being sign-extended.
unsigned Little16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The jump of a DOS boot sector and a sector size FAT knows, or the boot
// signature at the end of the first sector.
bool HasFatBootSector(std::string_view bytes) {
  // The reads below reach up to byte 511, so a shorter head is answered here.
  if (bytes.size() < 512) return false;
  auto first = static_cast<unsigned char>(bytes[0]);
  unsigned sectorSize = Little16(bytes, 11);
  bool jump = first == 0xEB || first == 0xE9;
  bool size = sectorSize == 512 || sectorSize == 1024 || sectorSize == 2048 || sectorSize == 4096;
  return (jump && size) || (bytes[510] == '\x55' && bytes[511] == '\xAA');
}

bool FloppySize(std::uint64_t size) {
  constexpr std::array<std::uint64_t, 10> kSizes = {163840, 184320, 327680,  368640,  737280,
                                                  819200, 1228800, 1474560, 1720320, kLargestFloppyImageBytes};
  for (std::uint64_t s : kSizes) {
    if (size == s) return true;
  }
  return false;
}

}  // namespace

// The sv suffix keeps the zero bytes that belong to a mark: as a plain literal "TD\0" would end
// after two letters and match any text that starts with TD. A head without a mark, an empty one
// included, is Raw.
ImageFormat SniffImageFormat(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "IMD "sv)) return ImageFormat::ImageDisk;
  if ((StartsWith(head, "TD\0"sv) || StartsWith(head, "td\0"sv)) && head.size() >= 12) return ImageFormat::TeleDisk;
  if (StartsWith(head, "CQ\x14"sv)) return ImageFormat::CopyQM;
  if (StartsWith(head, "MV - CPC"sv) || StartsWith(head, "EXTENDED CPC DSK"sv)) return ImageFormat::CpcDsk;
  if (StartsWith(head, "LBS\x01"sv)) return ImageFormat::LibdskStore;
  if (StartsWith(head, "QRST"sv)) return ImageFormat::Qrst;
  if (StartsWith(head, "ACT Apricot disk image\x1a\x04"sv)) return ImageFormat::ApriDisk;
  if (StartsWith(head, "PK\x03\x04"sv) || StartsWith(head, "PK\x05\x06"sv)) return ImageFormat::Zip;
  if (StartsWith(head, "\x1f\x8b"sv)) return ImageFormat::Gzip;
  // The literal is in two pieces because a 7 directly after \xfd would be read as a further digit
  // of the hex escape.
  if (StartsWith(head, "\xfd" "7zXZ\0"sv)) return ImageFormat::Xz;
  if (StartsWith(head, "7z\xbc\xaf\x27\x1c"sv)) return ImageFormat::SevenZip;
  // Three letters alone could begin a text, so the digit after them must fit too: "BZh9" is Bzip2,
  // "BZh0" ends as Raw.
  if (StartsWith(head, "BZh"sv) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') return ImageFormat::Bzip2;
  return ImageFormat::Raw;
}

// Derived from LibdskType, so a new archival format needs its driver name there and no second list
// here.
bool IsArchivalFormat(ImageFormat format) { return LibdskType(format) != nullptr; }

bool IsCompressedFormat(ImageFormat format) {
  switch (format) {
    case ImageFormat::Zip:
    case ImageFormat::Gzip:
    case ImageFormat::Xz:
    case ImageFormat::SevenZip:
    case ImageFormat::Bzip2: return true;
    default: return false;
  }
}

const char* LibdskType(ImageFormat format) {
  switch (format) {
    case ImageFormat::ImageDisk: return "imd";
    case ImageFormat::TeleDisk: return "tele";
    case ImageFormat::CopyQM: return "copyqm";
    case ImageFormat::CpcDsk: return "edsk";  // the driver reads both forms
    case ImageFormat::LibdskStore: return "ldbs";
    case ImageFormat::Qrst: return "qrst";
    case ImageFormat::ApriDisk: return "apridisk";
    // Raw and the compressed formats end here; ConvertToRawImage refuses a format with a null type
    // before it starts dsktrans.
    default: return nullptr;
  }
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Raw: return "raw image";
    case ImageFormat::ImageDisk: return "ImageDisk image";
    case ImageFormat::TeleDisk: return "TeleDisk image";
    case ImageFormat::CopyQM: return "CopyQM image";
    case ImageFormat::CpcDsk: return "CPC DSK image";
    case ImageFormat::LibdskStore: return "libdsk block store";
    case ImageFormat::Qrst: return "QRST image";
    case ImageFormat::ApriDisk: return "ApriDisk image";
    case ImageFormat::Zip: return "zip archive";
    case ImageFormat::Gzip: return "gzip file";
    case ImageFormat::Xz: return "xz file";
    case ImageFormat::SevenZip: return "7z archive";
    case ImageFormat::Bzip2: return "bzip2 file";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so that a compiler
  // can warn when a new format lacks its name.
  return "image";
}

bool LooksLikeFloppyImage(std::string_view name, std::string_view bytes) {
  return LooksLikeFloppyImage(name, bytes, bytes.size());
}

bool LooksLikeFloppyImage(std::string_view name, std::string_view head, std::uint64_t size) {
  // Any one sign is enough, the contents before the name. Compressed formats count as well, so a
  // zip inside an archive is taken for an image. The size is passed apart from the head because
  // the head may be only the file's beginning.
  if (SniffImageFormat(head) != ImageFormat::Raw) return true;
  if (HasFatBootSector(head) || FloppySize(size)) return true;
  static constexpr std::array<std::string_view, 12> kImageExtensions = {"img", "ima", "vfd", "flp", "dsk", "imd",
                                                                        "td0", "cqm", "gz",  "xz",  "zip", "7z"};
  std::string ext = LowerExtension(name);
  for (std::string_view e : kImageExtensions) {
    if (ext == e) return true;
  }
  return false;
}

}  // namespace korv
