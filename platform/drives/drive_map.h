// Where the stand-in PC's drives A to E are. Each letter names a host path:
// a directory is a directory drive; a regular file or block device is a
// floppy image or floppy read with mtools (a raw FAT image where it is, any
// other image format through a converted copy: platform/drives/drive_images.h).
// Unset A, B, D, E are the mtools drives of that letter; an unset C is the
// current directory.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive_images.h"

namespace korv {

enum class DriveKind { Directory, Image, MtoolsDrive };

struct DriveTarget {
  char letter = 'A';
  DriveKind kind = DriveKind::Directory;
  std::string path;  // directory or image path; for MtoolsDrive, empty
  // The views mtools is given for Image drives (shared by the drive map's
  // targets, so a converted image is made once).
  std::shared_ptr<DriveImages> images;
};

class DriveMap {
 public:
  // Drives as the environment (KORVANE_DRIVE_A ... KORVANE_DRIVE_E) names them.
  static DriveMap FromEnvironment();

  // Sets drive `letter` (A-E) to `path`, or back to its default when empty.
  void Set(char letter, const std::string& path);
  // The drive as it is now; the kind is decided by what `path` is when asked,
  // so a link swapped to another image is followed.
  DriveTarget Resolve(char letter) const;
  // The directory that bare names and the C drive default to.
  void SetCurrentDirectory(const std::string& dir) {
    currentDirectory_ = dir;
    images_->AvoidDirectory(dir);
  }
  // The converted images of the drives.
  DriveImages& images() { return *images_; }
  const std::string& currentDirectory() const { return currentDirectory_; }

 private:
  std::array<std::optional<std::string>, 5> paths_;
  std::string currentDirectory_ = ".";
  std::shared_ptr<DriveImages> images_ = std::make_shared<DriveImages>();
};

}  // namespace korv
