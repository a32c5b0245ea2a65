// A directory flushed in the background: the fsync that makes a new
// directory entry durable (and, when asked, the data flush of the new file
// first) runs on a thread of its own, so the program goes on while the disk
// works, and whoever needs them durable waits for it then (Finish). A flush
// that failed in the background is made again in the foreground at Finish,
// where its failure can be reported.
#pragma once

#include <memory>
#include <string>
#include <thread>

namespace korv {

class DirectoryFlush {
 public:
  // Starts flushing host directory `dir`, after the data of host file
  // `file` when one is named (a saving for later writes over its bytes: its
  // failure is not reported); `what` names the file whose entry it is for,
  // in an error report. Should no thread be had, the flush is made before
  // this returns.
  DirectoryFlush(std::string dir, std::string what, std::string file = {});
  // Waits for the flush, failures dropped (a destructor cannot report).
  ~DirectoryFlush();
  DirectoryFlush(const DirectoryFlush&) = delete;
  DirectoryFlush& operator=(const DirectoryFlush&) = delete;

  // Waits until the directory is flushed; DosError when it cannot be. Once
  // it returned, the entry is durable and further calls do nothing; after a
  // failure, the next call tries again.
  void Finish();

 private:
  int Flush() const;
  std::string dir_;
  std::string what_;
  std::string file_;
  std::thread thread_;
  int error_ = 0;  // the background flush's errno, 0 when it worked
  bool done_ = false;
};

// Flushes host directory `dir` at once (fsync); DosError naming `what` on
// failure. A file system that cannot flush a directory is no failure.
void SyncDirectory(const std::string& dir, const std::string& what);

}  // namespace korv
