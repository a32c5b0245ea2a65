// The drives' directories and the command interpreter's two DIR forms, on
// directory drives (std::filesystem, statvfs) and on FAT images and floppies
// (mdir). Shared by the real and the virtual machine.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/drive_listing.h"
#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/video_buffer.h"

namespace korv {

class HostDrives {
 public:
  HostDrives(const DriveMap& drives, FileSystem& files) : drives_(drives), files_(files) {}

  // Reads the drive once. The reading is kept for the next DIR command of
  // the same drive, so one capture reads the floppy once.
  DriveListing List(char drive);
  // "DIR X: > FILEDAT" or "DIR X:/W"; anything else raises DosError.
  void RunCommand(const std::string& commandLine, VideoBuffer& video);

  // Limit for one mtools run; a run that takes longer counts as not ready.
  std::chrono::milliseconds mtoolsLimit{20000};
  // The mdir program run for images and floppies (searched on PATH).
  std::string mdirProgram{"mdir"};
  // How many times a drive has been read (mdir runs and directory scans).
  int readings() const { return readings_; }

 private:
  DriveListing ReadDrive(char drive);

  const DriveMap& drives_;
  FileSystem& files_;
  std::optional<DriveListing> lastListing_;
  int readings_ = 0;
};

// The MS-DOS 3.x listing of a drive, CRLF line ends, as "DIR X:" prints it.
std::string FormatDirListing(const DriveListing& listing);

}  // namespace korv
