// The sources of a run read on a thread of its own, one ahead of the run:
// while the run stores one disk, mdir already reads the next image. mdir
// still reads one image at a time, each once and in order; the run takes
// the readings in the same order. Only image files are read ahead: a floppy
// in a drive or a folder is read when the run asks for it. With `ahead` 0
// nothing is read ahead (the run reads a floppy's own files then, through
// its own drives, and no two threads work the drive layer at once).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/drives/drive_listing.h"
#include "platform/drives/floppy_contents.h"

namespace korv::cli {

class SourceReader {
 public:
  // The thread takes none of the signals: they stay the run's.
  SourceReader(std::vector<std::string> paths, std::size_t ahead);
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // The listing of source `index`, as drive A reads it (or the DosError of
  // the reading, thrown here). Indices go up from one call to the next;
  // sources passed over are not read, or their readings are dropped.
  // With `contents`, also every file on it with the checksums
  // (platform/drives/floppy_contents.h), read with the listing.
  DriveListing Take(std::size_t index, FloppyContents* contents = nullptr);

 private:
  void Run();
  void ReadAll();
  // Whether source k is to be read now (the lock held).
  bool MayRead(std::size_t k) const;

  const std::vector<std::string> paths_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::size_t> wanted_;  // the source the run waits for or works on
  struct Reading {
    DriveListing listing;
    FloppyContents contents;
    std::exception_ptr error;
  };
  std::map<std::size_t, Reading> readings_;
  std::exception_ptr failed_;  // the reading thread itself failed
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace korv::cli
