// Drive letters to host paths, from KORVANE_DRIVE_A ... KORVANE_DRIVE_E.
#include "platform/drives/drive_map.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

namespace korv {

namespace {
int Index(char letter) {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  return (i >= 0 && i < 5) ? i : -1;
}
}  // namespace

DriveMap DriveMap::FromEnvironment() {
  DriveMap map;
  for (char d = 'A'; d <= 'E'; ++d) {
    std::string var = std::string("KORVANE_DRIVE_") + d;
    if (const char* value = std::getenv(var.c_str()); value && *value) map.Set(d, value);
  }
  return map;
}

void DriveMap::Set(char letter, const std::string& path) {
  int i = Index(letter);
  if (i < 0) return;
  if (path.empty()) paths_[i].reset();
  else paths_[i] = path;
}

DriveTarget DriveMap::Resolve(char letter) const {
  DriveTarget target;
  target.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  int i = Index(letter);
  if (i < 0 || !paths_[i]) {
    if (target.letter == 'C' || i < 0) {
      target.kind = DriveKind::Directory;
      target.path = currentDirectory_;
    } else {
      target.kind = DriveKind::MtoolsDrive;
    }
    return target;
  }
  target.path = *paths_[i];
  target.images = images_;
  struct stat st {};
  // A path that names nothing yet is taken as an image: reading it then
  // answers "drive not ready", as an empty floppy drive would.
  if (stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) target.kind = DriveKind::Directory;
  else target.kind = DriveKind::Image;
  return target;
}

}  // namespace korv
