// The sources of a run read on a small pool of threads of their own, ahead
// of the run: while the run stores one disk, mdir and the checksums already
// work on the next images, several at once. Each source is read once; the
// run takes the readings in source order, whatever order they end in, so
// the disks, their numbers and everything written are as if the sources
// were read one after the other. Only image files are read ahead: a floppy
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
  // How far a run reads ahead on this machine: a few readings for each of
  // the threads, so that none waits while the run stores a disk.
  static std::size_t AheadForThisMachine();

  // At most `ahead` sources beyond the one the run works on are read (or
  // held read) at once, on at most ahead + 1 threads (and no more than the
  // machine has cores, eight at most). The threads take none of the
  // signals: they stay the run's.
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
  struct Reading {
    DriveListing listing;
    FloppyContents contents;
    std::exception_ptr error;
  };
  // One thread of the pool: claims the next source it may read, in order,
  // reads it through drives of its own, hands the reading over.
  void Work();
  // The next source a thread may claim now, if any (the lock held).
  std::optional<std::size_t> Claimable();
  bool IsImage(std::size_t k);  // the lock held

  const std::vector<std::string> paths_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::size_t> wanted_;  // the source the run waits for or works on
  std::size_t next_ = 0;               // the next source no thread has claimed
  std::vector<signed char> image_;     // per source: -1 not known yet, 0 no, 1 an image file
  std::map<std::size_t, Reading> readings_;
  std::exception_ptr failed_;  // a reading thread itself failed
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korv::cli
