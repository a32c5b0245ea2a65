// The catalogue program KORVANE3: the one catalogue object that every screen
// works on, and the screens themselves. Screens are functions that draw, read
// keys and return the next screen; RunCatalogue runs them one after another
// (a trampoline), so no call stack builds up between screens.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "store/catalogue_files.h"
#include "index/listing_parse.h"
#include "platform/machine.h"

namespace korv {

struct Catalogue;

// The next screen to run; an empty `run` ends the program.
struct Screen {
  using Fn = Screen (*)(Catalogue&);
  Fn run = nullptr;
};

// Thrown by the error trap when the user presses A: the feature is left and
// the program continues at MainMenu.
struct AbandonToMenu : ControlFlow {};

// The index review's state, taken over by comment mode.
struct ReviewState {
  int currentDisk = 0;
  bool abbreviated = false;
  int firstRecord = 0;
  int lastRecord = 0;
  RecordBuffer block;
  int fileCount = 0;
  std::string diskNumberText;
  std::string volumeText;
  std::string freeBytesText;
  std::string commentText;
  // True while `block` holds the disk looked up last (comment mode allowed).
  bool holdsShownDisk = false;
};

// The disk-number, volume, free-bytes and comment texts from the held block
// (the comment from the comment records the block holds).
void TakeDiskTexts(ReviewState& review);

class CatalogueTrap;

struct Catalogue {
  explicit Catalogue(Machine& machine);
  ~Catalogue();

  Machine& machine;
  Console console;
  CatalogueFiles files;
  std::unique_ptr<CatalogueTrap> trap;

  RecordBuffer buffer;                             // the shared RecordBuffer
  std::vector<std::string> volumeTable;            // volume lists (index/volume_table.h)
  std::string printerDescription;
  CaptureResults capture;
  ReviewState review;

  // Set by a screen that holds unsaved edits (comment mode): run before the
  // program ends on a signal, so the edits are written back first.
  std::function<void()> writeBackOnEnd;

  // True once start-up has read both the settings and the pointer file: only
  // then do the exits write them back (after an abort during start-up they
  // would be overwritten with what was never read).
  bool dataFilesLoaded = false;

  int exitCode = 0;

  // Why the side store took no facts, reported once at the end of the run
  // (the screens of F2 have no line for it).
  std::string sideStoreProblem;

  // The catalogue lock, held from start-up to the end of the run.
  std::unique_ptr<HeldLock> lock;
};

// The whole program on `machine`; returns the exit status.
int RunCatalogue(Machine& machine);
// The trampoline: runs screens from `first` on `c` until one returns the
// empty screen; returns the exit status. RunCatalogue starts it at StartUp.
int RunScreens(Catalogue& c, Screen first);

// Closes the record file and writes the settings and pointers back (when
// they were loaded): the end of both exits and of an end on request.
void SaveAndClose(Catalogue& c);
// The printer's description on the status and configuration screens, from
// the settings' printer code; a code of none of the three kinds leaves it
// as it was.
void UpdatePrinterDescription(Catalogue& c);

// Start-up, status, menu and exits.
Screen StartUp(Catalogue& c);
Screen StatusScreen(Catalogue& c);
Screen MainMenu(Catalogue& c);
// The screen a key reading at the main menu leads to (F1..F10, ALT F10);
// nullptr for a reading the menu does not accept.
Screen::Fn MenuChoice(std::string_view reading);
Screen ConfigurationDialogue(Catalogue& c);
Screen SaveAndExit(Catalogue& c);
Screen CompressAndExit(Catalogue& c);

// The features of the main menu.
Screen ShowDirectory(Catalogue& c);       // F1
Screen AddDiskDialogue(Catalogue& c);     // F2
Screen ReviewIndex(Catalogue& c);         // F3
Screen SearchMenu(Catalogue& c);          // F4
Screen DeleteDiskDialogue(Catalogue& c);  // F5
Screen PrintDiskLabels(Catalogue& c);     // F6
Screen PrintFilesByDisk(Catalogue& c);    // F7
Screen VolumeListMenu(Catalogue& c);      // F8

// The review's steps that comment mode goes on with: the next disk number
// (its disk, or the end-of-index screen), and comment mode on the held disk.
Screen NextDisk(Catalogue& c);
Screen CommentMode(Catalogue& c);

// Compaction and pointer rebuild, run by the compressing exit.
void CompressRecordFile(Catalogue& c);

}  // namespace korv
