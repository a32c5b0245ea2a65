// A disk's facts for the side store, from what its floppy holds: the rows
// of KORVANE.DB (index/side_store.h) made from the floppy's contents
// (platform/drives/floppy_contents.h) and the file records the disk is
// stored with, and the writers' use of them around an update of the data
// files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/side_store.h"
#include "index/store_disk.h"
#include "platform/drives/floppy_contents.h"

namespace korv {

// The row of disk `disk` read from a floppy holding `contents`. Each of
// the disk's file records is tied to the file on the floppy it lists (the
// root's files in order, by name and extension).
DiskRow FactsOfFloppy(const FloppyContents& contents, const NewDisk& disk, const std::optional<SourceFile>& source);

// The lines that tell what of the floppy of disk `number` could not be read
// (a FAT chain that loops, a folder holding itself...), each "disk N: ...",
// for a writer to show: at most a few, the rest counted in a last line.
std::vector<std::string> ContentsProblemLines(const FloppyContents& contents, int number);

// The side store a writer of the catalogue in `files` (its data files
// `drivePrefix` + name) uses: opened for writing, the lines of the old side
// file KORVANE.SRC carried over once, the facts of an update cut short
// resolved against the disks on file (`onFile`). Never throws for the
// store's sake; unavailable() tells why it cannot be used.
std::unique_ptr<SideStore> OpenStoreForWriting(FileSystem& files, const std::string& drivePrefix,
                                               const std::function<std::optional<Disk>(int)>& onFile);

// The facts of the disks of one update: staged before it commits, confirmed
// after (side_store.h). A store that is unavailable or cannot be written
// takes no facts, and the update goes on without them: `problem()` is then
// the one line to show.
class FactsOfUpdate {
 public:
  explicit FactsOfUpdate(SideStore* store) : store_(store) {}
  // Disk `row.number` is stored in the update; `old` is the disk on file
  // under its number before it.
  void Add(DiskRow row, const std::optional<Disk>& old);
  // Before the update commits.
  void Stage();
  // After it committed.
  void Confirm();
  // The update was abandoned: the facts added since the last Stage go.
  void Drop() { staged_.clear(); }
  const std::string& problem() const { return problem_; }

 private:
  SideStore* store_;
  std::vector<StagedFacts> staged_;
  std::vector<int> stagedNumbers_;  // staged and not yet confirmed
  std::string problem_;
};

// F2's store: `disk` stored as one update of its own (StoreDiskNow), its
// facts from `contents` staged before the commit and confirmed after.
// Returns the one line that says why no facts were stored, or "".
std::string StoreDiskNowWithFacts(CatalogueFiles& files, FileSystem& fileSystem, const NewDisk& disk,
                                  const FloppyContents& contents);

}  // namespace korv
