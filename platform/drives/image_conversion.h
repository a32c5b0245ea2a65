// An archival floppy image (ImageDisk, TeleDisk, CopyQM, ...) converted to
// a raw sector image with libdsk's dsktrans, run as a child process from an
// argument vector: libdsk's readers of these formats crash on damaged
// files, and a child that crashes or hangs ends as an unreadable image
// instead of taking the program with it.
#pragma once

#include <chrono>
#include <string>

#include "platform/drives/image_formats.h"

namespace korv {

struct ConversionSettings {
  std::string program = "dsktrans";  // searched on PATH
  std::chrono::milliseconds limit{20000};
  // No floppy is larger; a damaged header that claims thousands of
  // cylinders must not fill the disk.
  std::uint64_t maxRawBytes = 16ull << 20;
};

// Converts `sourcePath` (of `format`, an archival format) into a new raw
// image `rawPath`. Both are in `privateDirectory`, which is also libdsk's
// temporary directory. DosError 72 naming `what` and the reason when the
// image cannot be converted; 57 when dsktrans cannot be run.
void ConvertToRawImage(const std::string& sourcePath, ImageFormat format, const std::string& rawPath,
                       const std::string& privateDirectory, const ConversionSettings& settings,
                       const std::string& what);

}  // namespace korv
