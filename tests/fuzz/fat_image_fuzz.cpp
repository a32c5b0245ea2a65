// Fuzz harness: the FAT reader of the side store (platform/drives/
// floppy_contents.h) on any image. The input is laid over a small valid
// FAT12 floppy from its first FAT on (so almost every input reaches the
// FAT, the folders and the chains), or, when it starts with 'R', taken as
// the whole image. Whatever it holds: no crash, every problem one line, no
// more files than the image has directory entries, no file read larger than
// the image.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/drives/floppy_contents.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// 128 sectors of 512: one reserved, two FATs of one sector, 16 root
// entries, 124 clusters of one sector.
std::string BaseImage() {
  std::string image(128 * 512, '\0');
  const unsigned char bpb[] = {0xEB, 0x3C, 0x90, 'K', 'O', 'R', 'V', 'F', 'U', 'Z', 'Z',
                               0x00, 0x02,  // bytes per sector
                               0x01,        // sectors per cluster
                               0x01, 0x00,  // reserved
                               0x02,        // FATs
                               0x10, 0x00,  // root entries
                               0x80, 0x00,  // sectors
                               0xF0,        // media
                               0x01, 0x00}; // sectors per FAT
  image.replace(0, sizeof bpb, reinterpret_cast<const char*>(bpb), sizeof bpb);
  image[510] = '\x55';
  image[511] = '\xAA';
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string image;
  if (!input.empty() && input[0] == 'R') {
    image = std::string(input.substr(1));
  } else {
    image = BaseImage();
    image.replace(512, std::min(input.size(), image.size() - 512), input.substr(0, image.size() - 512));
  }
  korv::FloppyContents c = korv::ReadRawImage(image);
  for (const std::string& line : c.problems) Require(line.find('\n') == std::string::npos && !line.empty());
  Require(c.files.size() <= image.size() / 32 + 1);
  for (const korv::FloppyFile& f : c.files) {
    if (f.checksums) Require(f.size <= image.size());
    Require(f.path.size() <= (korv::kDeepestFolder + 1) * 13);
  }
  Require(c.image && c.imageSize && *c.imageSize == image.size());
  return 0;
}
