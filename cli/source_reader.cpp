// The reading threads, each with drives of its own: a thread claims the
// lowest source not claimed yet that it may read, so the sources are begun
// in order; the readings wait in a map by source until the run takes them.
#include "cli/source_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

#include "platform/host/dos_error.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/signal_free_thread.h"

namespace korv::cli {

namespace {

// Threads at most: mdir and the checksums of eight images at once keep a
// run ahead of storing them, and leave the machine's other cores alone.
constexpr std::size_t kMostThreads = 8;

// The image buffer a thread keeps for its next image: a floppy's size.
constexpr std::size_t kRoomKept = 4u << 20;

std::size_t CoresHere() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

}  // namespace

std::size_t SourceReader::AheadForThisMachine() { return 2 * std::min(CoresHere(), kMostThreads); }

SourceReader::SourceReader(std::vector<std::string> paths, std::size_t ahead)
    : paths_(std::move(paths)), ahead_(ahead), image_(paths_.size(), -1) {
  const std::size_t threads = std::min({ahead_ + 1, CoresHere(), kMostThreads, paths_.size()});
  for (std::size_t i = 0; i < threads; ++i) threads_.push_back(SignalFreeThread([this] { Work(); }));
}

SourceReader::~SourceReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

DriveListing SourceReader::Take(std::size_t index, FloppyContents* contents) {
  if (index >= paths_.size()) throw std::out_of_range("SourceReader::Take: no source " + std::to_string(index));
  std::unique_lock<std::mutex> lock(mutex_);
  wanted_ = index;
  readings_.erase(readings_.begin(), readings_.lower_bound(index));
  changed_.notify_all();
  changed_.wait(lock, [&] { return readings_.count(index) > 0 || failed_; });
  if (readings_.count(index) == 0) std::rethrow_exception(failed_);
  Reading reading = std::move(readings_[index]);
  readings_.erase(index);
  lock.unlock();
  // A thread may read one more source now.
  changed_.notify_all();
  if (reading.error) std::rethrow_exception(reading.error);
  if (contents) *contents = std::move(reading.contents);
  return std::move(reading.listing);
}

bool SourceReader::IsImage(std::size_t k) {
  if (image_[k] < 0) {
    struct stat st {};
    image_[k] = stat(paths_[k].c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
  }
  return image_[k] == 1;
}

std::optional<std::size_t> SourceReader::Claimable() {
  // Sources the run passed over are not read.
  if (wanted_ && next_ < *wanted_) next_ = *wanted_;
  if (next_ >= paths_.size()) return std::nullopt;
  const std::size_t k = next_;
  if (wanted_ && *wanted_ == k) return k;
  // Ahead of the run: as far as `ahead_` beyond the source it works on.
  const bool within = wanted_ ? k <= *wanted_ + ahead_ : k < ahead_;
  if (ahead_ == 0 || !within || !IsImage(k)) return std::nullopt;
  return k;
}

void SourceReader::Work() {
  try {
    DriveMap drives;
    drives.SetCurrentDirectory(".");
    HostFileSystem files(drives);
    HostDrives reader(drives, files);
    std::string buffer;  // the image's bytes, kept for the next one
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<std::size_t> claimed;
        changed_.wait(lock, [&] {
          if (ending_) return true;
          claimed = Claimable();
          return claimed || next_ >= paths_.size();
        });
        if (!claimed) return;  // the run ends, or every source is claimed
        k = *claimed;
        next_ = k + 1;
      }
      Reading reading;
      try {
        drives.Set('A', paths_[k]);
        reading.listing = reader.List('A');
      } catch (...) {
        reading.error = std::current_exception();
      }
      if (!reading.error) {
        try {
          reading.contents = ReadDriveContents(drives.Resolve('A'), paths_[k], &buffer);
        } catch (const DosError& e) {
          reading.contents.problems.push_back(std::string("files not read: ") + e.what());
        }
      }
      drives.images().Forget(paths_[k]);
      // The room of a floppy kept, not that of an outsized file.
      if (buffer.capacity() > kRoomKept) std::string().swap(buffer);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // A reading the run passed over meanwhile is dropped.
        if (!wanted_ || k >= *wanted_) readings_[k] = std::move(reading);
      }
      changed_.notify_all();
    }
  } catch (...) {
    // Drives that could not be set up: every reading still to come fails so.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) failed_ = std::current_exception();
  }
  changed_.notify_all();
}

}  // namespace korv::cli
