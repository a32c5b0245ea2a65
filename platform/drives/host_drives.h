// The drives' directories and the command interpreter's two DIR forms, on
// directory drives (std::filesystem, statvfs) and on FAT images and floppies
// (mdir). Shared by the real and the virtual machine.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/drive_listing.h"
#include "platform/drives/drive_map.h"
#include "platform/host/file_system.h"
#include "platform/terminal/video_buffer.h"

namespace korv {

class HostDrives {
 public:
  HostDrives(const DriveMap& drives, FileSystem& files) : drives_(drives), files_(files) {}

  // Reads the drive (A to E). The reading is kept for the next
  // "DIR X: > FILEDAT" of the same drive while the medium is unchanged, so
  // one capture reads the floppy once and its file list and listing agree.
  DriveListing List(char drive);
  // Exactly "DIR X: > FILEDAT" (the listing into FILEDAT of the current
  // directory, replacing it) or "DIR X:/W" (the wide listing on `video`);
  // anything else raises DosError 57.
  void RunCommand(const std::string& commandLine, VideoBuffer& video);

  // Limit for one mtools run; a run that takes longer counts as not ready.
  std::chrono::milliseconds mtoolsLimit{20000};
  // The mdir program run for images and floppies (searched on PATH).
  std::string mdirProgram{"mdir"};
  // How many times a drive has been read (mdir runs and directory scans).
  int readings() const { return readings_; }

 private:
  struct Reading {
    DriveListing listing;
    std::string stamp;  // the medium it was read from
  };
  // Reads the drive; `stamp`, when given, receives the medium's stamp.
  DriveListing ReadDrive(char drive, std::string* stamp);

  const DriveMap& drives_;
  FileSystem& files_;
  std::optional<Reading> lastReading_;
  int readings_ = 0;
};

// The environment mdir runs in (a fixed layout whatever mtools' set-up).
const std::vector<std::string>& MdirEnvironment();

// The MS-DOS 3.x listing of a drive, CRLF line ends, as "DIR X:" prints it.
std::string FormatDirListing(const DriveListing& listing);

}  // namespace korv
