// The reading thread with drives of its own.
#include "cli/source_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/host/dos_error.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/host_files.h"

namespace korv::cli {

namespace {

bool IsImageFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SourceReader::SourceReader(std::vector<std::string> paths, std::size_t ahead)
    : paths_(std::move(paths)), ahead_(ahead) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

SourceReader::~SourceReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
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
  if (reading.error) std::rethrow_exception(reading.error);
  if (contents) *contents = std::move(reading.contents);
  return std::move(reading.listing);
}

bool SourceReader::MayRead(std::size_t k) const {
  if (wanted_ && *wanted_ == k) return true;
  // Ahead of the run: as far as `ahead_` beyond the source it works on.
  return wanted_ ? k <= *wanted_ + ahead_ : k < ahead_;
}

void SourceReader::Run() {
  try {
    ReadAll();
  } catch (...) {
    // Drives that could not be set up: every reading still to come fails so.
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = std::current_exception();
  }
  changed_.notify_all();
}

void SourceReader::ReadAll() {
  DriveMap drives;
  drives.SetCurrentDirectory(".");
  HostFileSystem files(drives);
  HostDrives reader(drives, files);
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    const bool image = ahead_ > 0 && IsImageFile(paths_[k]);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto passed = [&] { return wanted_ && k < *wanted_; };
      changed_.wait(lock, [&] {
        return ending_ || passed() || (wanted_ && *wanted_ == k) || (image && MayRead(k));
      });
      if (ending_) return;
      if (passed()) continue;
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
        reading.contents = ReadDriveContents(drives.Resolve('A'), paths_[k]);
      } catch (const DosError& e) {
        reading.contents.problems.push_back(std::string("files not read: ") + e.what());
      }
    }
    drives.images().Forget(paths_[k]);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      readings_[k] = std::move(reading);
    }
    changed_.notify_all();
  }
}

}  // namespace korv::cli
