// Every file on a floppy with its bytes' checksums, read in one pass: a FAT
// image's sectors taken apart here (boot sector, FAT, folders, cluster
// chains), a folder drive's files read from the host. What the side store
// keeps of a floppy (index/side_store.h): the listing that F2 and the tool
// catalogue comes from mdir as before; this reads what the listing leaves
// out (folders' contents, hidden files, sizes, seconds, attributes, the
// bytes).
//
// The image is outside input and may be built to hurt: a FAT chain that
// loops, clusters two files claim, a folder that holds itself or one of
// its parents, names with control bytes, folders nested a thousand deep.
// Each costs one line in `problems` and the file its checksums; nothing
// runs away: every cluster is read at most once for each file and folder
// claiming it, folders go at most kDeepestFolder deep, and memory stays
// within a few times the image's size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_map.h"
#include "platform/host/checksums.h"

namespace korv {

// Folders deeper than this are listed but not entered (DOS paths end at 64
// characters, about 30 levels); so a path stays short and the listing of
// a hostile image within a few dozen bytes per entry of its folders.
inline constexpr int kDeepestFolder = 32;
// The largest image read whole: a floppy is a few megabytes at most.
inline constexpr std::uint64_t kLargestFloppyImage = 64ull << 20;

struct FloppyFile {
  std::string path;       // the folder, CP437, '/' between levels, "" for the root
  std::string name;       // CP437, no trailing blanks
  std::string extension;  // CP437, no trailing blanks
  bool isDirectory = false;
  std::uint64_t size = 0;
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int attributes = 0;                // the directory entry's attribute byte
  std::optional<Checksums> checksums;  // none for a folder, or a file that could not be read
};

struct FloppyContents {
  // The raw sector image, when the floppy is one (not a folder drive).
  std::optional<std::uint64_t> imageSize;
  std::optional<Checksums> image;  // with XXH3
  // Root first, then each folder's contents after it, depth first.
  std::vector<FloppyFile> files;
  // One line for each thing that could not be read ("GAME.EXE: its FAT
  // chain loops"); the contents are otherwise complete.
  std::vector<std::string> problems;
  // False when the files could not be listed at all (no FAT, a folder that
  // cannot be read); `problems` says why.
  bool filesRead = false;
};

// The source file a disk was read from, as found.
struct SourceFile {
  std::string path;  // absolute
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> mtime;  // seconds since the epoch
};

// The source at `path` (its size and time when it is a regular file).
SourceFile SourceFileAt(const std::string& path);

// The files of a raw FAT12 or FAT16 image (its checksums not included).
FloppyContents ReadFatImage(std::string_view image);

// Where a raw image's own checksums are computed: on the calling thread
// (a pool that reads many floppies at once keeps to its threads), or on
// two more beside the walk of its files (one floppy read while its user
// waits: about a third of the time).
enum class ImageSumsOn { CallingThread, MoreThreads };

// A raw image's checksums and files.
FloppyContents ReadRawImage(std::string_view image, ImageSumsOn sums = ImageSumsOn::CallingThread);

// The files of a folder drive, from the host (no image checksums).
FloppyContents ReadFolderFiles(const std::string& directory);

// What drive `target` holds: an image through its raw view (converted when
// it is no raw image: the checksums are of the sector image, so a .gz, a
// .zip and an .IMD of one floppy agree), a folder from the host. DosError
// when the drive cannot be read at all (as its listing would be). The
// image's bytes go into `buffer` when given (a caller reading many keeps
// one, so that each image is read into memory already there).
FloppyContents ReadDriveContents(const DriveTarget& target, const std::string& what, std::string* buffer = nullptr,
                                 ImageSumsOn sums = ImageSumsOn::CallingThread);

// What a drive holds, read on a thread of its own while the caller reads
// the drive's listing (F2: mdir and the checksums at once), from the
// image's view made when the reading begins. Only an image file is read
// beside; a folder, a floppy in a drive (whose device is read once at a
// time) or mtools' own drive is read when the contents are taken. When
// the drive names another medium by then (another image set, another file
// under its name, the file changed: the user put another floppy in while
// the listing's error waited), or the reading beside failed, the contents
// are read again then, from the drive as `resolve` gives it.
class DriveContentsReading {
 public:
  DriveContentsReading(std::function<DriveTarget()> resolve, std::string what);
  ~DriveContentsReading();  // waits for the reading beside
  DriveContentsReading(DriveContentsReading&&) noexcept = default;
  DriveContentsReading& operator=(DriveContentsReading&&) = delete;

  // The contents, as ReadDriveContents gives them (DosError the same). Once.
  FloppyContents Take();

 private:
  struct Beside;
  std::function<DriveTarget()> resolve_;
  DriveTarget target_;
  std::string what_;
  std::string stamp_;
  std::unique_ptr<Beside> beside_;
};

}  // namespace korv
