// The work of `korvane add` below its command line: the sources read and
// stored in a catalogue whose files `steps` reach, and what became of each.
// The command (add_command.cpp) prints the outcome; tests run it on a file
// system that cuts the power after any write.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "index/store_disk.h"
#include "platform/drives/drive_listing.h"
#include "platform/drives/floppy_contents.h"
#include "platform/host/dos_error.h"
#include "store/file_steps.h"

namespace korv::cli {

struct AddOptions {
  std::vector<std::string> sources;
  std::optional<int> first;
  bool replace = false;
  bool recursive = false;
  bool descriptions = false;
  bool dryRun = false;
  bool json = false;
  bool quiet = false;
  bool onlyNew = false;
  // --refresh: the side store's facts of disks on file read again from the
  // sources they were read from (add_refresh.h); `sources` are then disk
  // numbers and ranges, `all` takes every disk with a recorded source.
  bool refresh = false;
  bool all = false;
  std::optional<std::string> comment;  // UTF-8, checked to fit CP437
  bool commentFromDiz = false;  // the first FILE_ID.DIZ line of the floppy as the comment
  std::string volumeFrom;       // "name": the source's file name without its extension
};

struct Added {
  int number;
  std::string source;
  std::string volume;  // 20 stored characters
  int files;
  int descriptions;    // filled from the floppy
  // The records' entries, for a dry run's report; empty otherwise, so
  // that a run over a long shelf holds no disk's records after storing it.
  std::vector<std::string> entries;
  int filesLeftOut = 0;  // files past the 117 a block holds, not stored
  // What of the floppy could not be read for the side store, one line each
  // ("disk 3: GAME.EXE: its FAT chain loops").
  std::vector<std::string> problems = {};
};

struct Skipped {
  std::string source;
  std::string reason;
  // A source that could not be added (the run ends with status 1); false
  // for one there was nothing to do with (catalogued before, a folder of
  // files met in a walk).
  bool problem = true;
};

struct Outcome {
  std::vector<Added> added;
  std::vector<Skipped> skipped;
  std::string stopped;  // why the run ended early, or empty
  int left = 0;         // sources not tried after a stop
  std::string hint;     // what would let the run go on, or empty
  // Why the side store took no facts (one line), or empty.
  std::string factsProblem;
};

// One source read into a disk.
struct ReadDisk {
  NewDisk disk;
  FloppyContents contents;
  int filesLeftOut = 0;
  int descriptionsFilled = 0;
};

// The disk F2 builds from the floppy in drive A whose reading is `listing`:
// the capture of its reading and the file records, by the rules of
// index/listing_parse.h (a floppy without visible files gets its header and
// comment only, its label and free bytes kept, as in F2). `path` names the
// source, for the volume name of a floppy without a label.
ReadDisk DiskOfListing(const DriveListing& listing, const std::string& path, int number);

// A failure of reading a source as one line: the drive layer's message,
// its line ends folded. The source is read as drive A and the line names
// the source already, so the drive is left out; so is the PC's error code,
// which says less than the message.
std::string Reason(const DosError& e);

// The catalogue could not be opened (missing, damaged, never prepared).
struct CatalogueNotOpened : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Holds the catalogue lock for the run: CatalogueInUse (index/catalogue_lock.h)
// when another program holds it, CatalogueNotOpened when the catalogue
// cannot be opened.
Outcome AddDisks(const AddOptions& options, FileSteps& steps);

}  // namespace korv::cli
