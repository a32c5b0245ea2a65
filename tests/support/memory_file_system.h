// A FileSystem held in memory, for tests that need exact control of the
// files' bytes without touching the host (and for power-cut tests, where a
// "crash" simply leaves the map as it is). Names are upper-cased, as on FAT.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/host/file_system.h"

namespace korv {

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;  // upper-cased DOS name -> bytes

  bool Exists(const std::string& name) override;
  std::string ReadWhole(const std::string& name) override;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override;
  std::unique_ptr<RandomFile> OpenRandom(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::uint64_t FreeBytes(const std::string&) override { return 1 << 20; }
  std::string DriveIdentity(char drive) override { return std::string("memory:") + drive; }

  std::string& operator[](const std::string& name) { return files[Key(name)]; }
  bool Has(const std::string& name) const { return files.count(Key(name)) != 0; }
  static std::string Key(const std::string& name);
};

}  // namespace korv
