// Where the stand-in PC's drives A to E are. Each letter names a host path:
// a directory is a directory drive, a regular file or block device is a FAT
// image or floppy read with mtools. Unset A, B, D, E are the mtools drives of
// that letter; an unset C is the current directory.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace korv {

enum class DriveKind { Directory, Image, MtoolsDrive };

struct DriveTarget {
  char letter = 'A';
  DriveKind kind = DriveKind::Directory;
  std::string path;  // directory or image path; for MtoolsDrive, empty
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
  void SetCurrentDirectory(const std::string& dir) { currentDirectory_ = dir; }
  const std::string& currentDirectory() const { return currentDirectory_; }

 private:
  std::array<std::optional<std::string>, 5> paths_;
  std::string currentDirectory_ = ".";
};

}  // namespace korv
