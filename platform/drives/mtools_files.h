// Files on a FAT image or floppy through GNU mtools (mcopy, mdir, mdel,
// mren): whole files in and out, random access on a local copy, free bytes,
// and failures as the PC's error codes (platform/drives/mtools_messages.h). mtools
// is given the drive's image view (platform/drives/drive_images.h), never the
// user's path itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_map.h"
#include "platform/host/file_system.h"

namespace korv {

// The free-bytes figure of mdir's listing ("1 457 152 bytes free"), or -1.
long long FreeBytesFromMdir(std::string_view out);

class MtoolsFiles {
 public:
  // `target` is an Image or MtoolsDrive drive.
  explicit MtoolsFiles(DriveTarget target, std::chrono::milliseconds limit = std::chrono::seconds(20))
      : target_(std::move(target)), limit_(limit) {
    if (!target_.images) target_.images = std::make_shared<DriveImages>();
  }

  bool Exists(const std::string& file);
  std::string Read(const std::string& file);
  // Copies in under a temporary name, then renames over the file, so the
  // old contents stay until the new ones are wholly on the disk. A disk
  // without room for both copies is written over in place when the new
  // contents fit.
  void Replace(const std::string& file, std::string_view bytes);
  // The same, from a file on the host.
  void ReplaceFromHost(const std::string& file, const std::string& hostPath);
  std::unique_ptr<RandomFile> OpenRandom(const std::string& file);
  void Remove(const std::string& file);
  void Rename(const std::string& from, const std::string& to);
  std::uint64_t FreeBytes();

 private:
  struct Run {
    std::string out;
  };
  // Runs one mtools program with the drive's arguments; raises DosError
  // for any failure, naming `what`.
  Run Mtools(const std::string& program, const std::vector<std::string>& args, const std::string& what);
  // "::NAME" on an image, "a:NAME" on an mtools drive.
  std::string OnDrive(const std::string& file) const;
  // Writes over an existing file when there is no room for a second copy;
  // false when that is not safe either.
  bool OverwriteInPlace(const std::string& name, const std::string& hostPath, const std::string& what);
  // A converted image (from another format) is write-protected: DosError
  // 70, as a write-protected floppy answers.
  void RefuseIfWriteProtected(const std::string& what);
  // Flushes the image file to its medium after mtools changed it.
  void SyncImage(const std::string& what);
  std::string What(const std::string& file) const;

  DriveTarget target_;
  std::chrono::milliseconds limit_;
};

}  // namespace korv
