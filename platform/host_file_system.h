// FileSystem on the host: bare names in the current directory (any letter
// case), drive names on directory drives or, through mtools, on FAT images
// and floppies. Shared by the real and the virtual machine.
#pragma once

#include "platform/drive_map.h"
#include "platform/file_system.h"

namespace korv {

class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(const DriveMap& drives) : drives_(drives) {}

  bool Exists(const std::string& dosName) override;
  std::string ReadWhole(const std::string& dosName) override;
  void ReplaceWhole(const std::string& dosName, std::string_view bytes) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& dosName) override;
  void Remove(const std::string& dosName) override;
  std::uint64_t FreeBytes(const std::string& dosName) override;
  std::string DriveIdentity(char drive) override;

 private:
  const DriveMap& drives_;
};

}  // namespace korv
