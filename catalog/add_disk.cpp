// Adding a disk to the index (F2): the insert prompt, the disk number, the
// room rule, the directory capture, the volume name and the comment, then the
// disk stored (index/store_disk: its block appended behind the used records,
// its pointers and the settings saved, all as one update), and the next disk
// offered. A disk added again keeps the descriptions of the files still on
// it and, unless a new one is typed, its comment; the screens say so.
#include "catalog/add_disk.h"

#include <algorithm>
#include <optional>
#include <string>

#include "catalog/capture.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"
#include "index/disk_facts.h"
#include "index/store_disk.h"
#include "platform/host/dos_error.h"

namespace korv {

namespace {

// Locate with the cursor hidden, as every step of the dialogue does unless
// it says otherwise.
void At(Console& con, int row, int column) { con.Locate(row, column, 0); }
void VisibleAt(Console& con, int row, int column) { con.Locate(row, column, 1); }

void BlankRows(Console& con, int from, int to) {
  for (int row = from; row <= to; ++row) {
    At(con, row, 1);
    con.PrintText(kBlankRow, true);
  }
}

// Returns the key pressed at "Press any key when ready".
std::string InsertDiskPrompt(Console& con, char drive) {
  con.Locate(10, 25, 1, 1, 13);
  con.PrintText("INSERT NEW DISK IN DRIVE ", false);
  con.PrintText(std::string(1, drive), true);
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("Press any key when ready ", true);
  con.PrintText("", true);
  con.Tab(35);
  con.PrintText("OR", true);
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("Press `M' for Main Menu", false);
  std::string key = con.WaitKey();
  At(con, 12, 1);
  con.PrintText(kBlankRow, true);
  At(con, 14, 1);
  con.PrintText(kBlankRow, true);
  return key;
}

// The disk number: Enter alone or 0 takes the next in sequence. Numbers
// outside 1..999 cannot be told apart in the records: the tone, the range on
// the row below the prompt, and again.
int AskDiskNumber(Catalogue& c) {
  Console& con = c.console;
  const int next = c.files.settings.lastDiskNumber + 1;
  BlankRows(con, 10, 18);
  At(con, 8, 20);
  con.PrintText("Room in data file for ", false);
  con.PrintInteger(c.files.settings.recordCapacity - c.files.settings.usedRecords, false);
  con.PrintText(" more files.", true);
  At(con, 12, 20);
  con.PrintText("Next disk in sequence is: ", false);
  con.PrintInteger(next, true);
  At(con, 14, 20);
  con.PrintText("Press <ENTER> for disk number ", false);
  con.PrintInteger(next, true);
  At(con, 16, 34);
  con.PrintText("OR", true);
  for (;;) {
    VisibleAt(con, 18, 20);
    con.PrintText("Input different disk number ", false);
    int n = con.InputInteger("");
    At(con, 18, 24);
    if (n == 0) n = next;
    if (DiskNumberInRange(n)) return n;
    con.Tone(500, 5);
    BlankRows(con, 18, 22);
    At(con, 19, 20);
    con.PrintText("Disk numbers run from 1 to 999.", true);
  }
}

// The record file cannot take another disk: the message, 4 seconds, menu.
Screen DataFileFilled(Console& con) {
  At(con, 12, 20);
  con.PrintText("Data file filled!!!   See documentation.", true);
  con.PrintText("", true);
  con.Tab(20);
  con.PrintText("Additional data disk must be initialized.", true);
  con.WaitSeconds(4);
  return {MainMenu};
}

// The record file has room, but not for this disk's files: the same screen,
// saying how many files and how many records, 4 seconds, menu.
Screen DiskDoesNotFit(Console& con, int files, int recordsLeft) {
  ShowUpdatingBanner(con);
  At(con, 12, 20);
  con.PrintText("This disk's " + WriteForm(files) + " files do not fit in the " + WriteForm(recordsLeft) +
                    " records left.",
                true);
  con.PrintText("", true);
  con.Tab(20);
  con.PrintText("Additional data disk must be initialized.", true);
  con.WaitSeconds(4);
  return {MainMenu};
}

// What a disk added again keeps, for the notes on the add screens.
struct OnFile {
  int number = 0;
  std::optional<Disk> old;  // the disk on file, if any
  int descriptions = 0;     // written descriptions carried over
};

// The note on the volume-name screen: the disk is on file, and how many of
// its descriptions the new block keeps.
void ShowOnFileNote(Console& con, const OnFile& onFile) {
  if (!onFile.old) return;
  At(con, 20, 10);
  con.PrintText("Disk " + WriteForm(onFile.number) + " is on file: " + WriteForm(onFile.descriptions) +
                    (onFile.descriptions == 1 ? " description" : " descriptions") + " of files still on it kept.",
                true);
}

// The volume name, exactly 20 characters: Enter keeps the capture's default,
// a typed name longer than 20 sounds the tone and is asked again.
std::string AskVolumeName(Catalogue& c, char drive, const OnFile& onFile) {
  Console& con = c.console;
  const CaptureResults& r = c.capture;
  for (;;) {
    ShowUpdatingBanner(con);
    ShowOnFileNote(con, onFile);
    if (r.filesLeftOut > 0) {
      At(con, 18, 10);
      con.PrintText("Only the first 117 files will be catalogued:", false);
      con.PrintInteger(r.filesLeftOut, false);
      con.PrintText("left out.", true);
    }
    At(con, 12, 10);
    con.PrintText("The volume in drive " + std::string(1, drive) + r.separator + r.defaultVolume, true);
    VisibleAt(con, 14, 10);
    con.PrintText("Type different one or press <ENTER> for the same", false);
    con.PrintText(std::string(kVolumeField.length, static_cast<char>(kShade)), true);
    VisibleAt(con, 14, 58);
    std::string entry = con.InputText("");
    std::string volume = entry.empty() ? r.defaultVolume : entry;
    At(con, 14, 63);
    if (volume.size() > kVolumeField.length) {
      con.Tone(500, 5);
      continue;
    }
    return Fit(volume, kVolumeField.length);
  }
}

// The disk comment, stored as CommentToStore makes a typed one (for a disk
// on file, nothing typed keeps its old comment).
std::string AskComment(Catalogue& c, const OnFile& onFile) {
  Console& con = c.console;
  VisibleAt(con, 12, 10);
  con.PrintText("INPUT DISK COMMENT NOW OR PRESS ENTER TO DO IT LATER", true);
  At(con, 14, 1);
  con.PrintText(kBlankRow, true);
  VisibleAt(con, 14, 10);
  std::size_t guide = ParsePrinterKind(c.files.settings.printerCode) == PrinterKind::Mx80 ? 63 : 43;
  con.PrintText(std::string(guide, static_cast<char>(kShade)), true);
  std::optional<std::string> oldComment = onFile.old ? StoredComment(*onFile.old) : std::nullopt;
  if (oldComment) {
    At(con, 16, 10);
    con.PrintText("Disk " + WriteForm(onFile.number) + " is on file: <ENTER> keeps its comment.", true);
  }
  VisibleAt(con, 14, 10);
  return CommentToStore(con.InputLine(""), oldComment);
}

}  // namespace

void ShowUpdatingBanner(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(30);
  con.PrintText("UPDATING DISK DATA", true);
  con.PrintText(kDoubleRule, true);
}

Screen AddDiskDialogue(Catalogue& c) {
  Console& con = c.console;
  const SettingsRecord& s = c.files.settings;
  const char drive = ReadDriveLetter(s);

  ShowUpdatingBanner(con);
  if (UpperCase(InsertDiskPrompt(con, drive)) == "M") return {MainMenu};

  const int n = AskDiskNumber(c);
  if (!HasRoomForADisk(s)) return DataFileFilled(con);

  // The floppy's files and their checksums for the side store, read with
  // its listing (the floppy may go before the dialogue ends), beside mdir.
  DriveContentsReading reading = c.machine.BeginReadingDriveContents(drive);
  CaptureDirectory(c, drive);
  FloppyContents contents;
  try {
    contents = reading.Take();
  } catch (const DosError& e) {
    contents.problems.push_back(std::string("files not read: ") + e.what());
  }
  NewDisk disk;
  disk.number = n;
  const std::string t = DiskNumberText(n);
  const int f = ParseListing(c, t);
  // A disk with very many files close to the limit would run past the
  // prepared record file (or past the largest record number): refused, with
  // its file count and the records left.
  if (!BlockFits(s, f)) return DiskDoesNotFit(con, f, RecordsLeft(s));
  for (int k = kFirstFileEntry; k < kFirstFileEntry + f; ++k) disk.files.push_back(c.buffer[k]);

  OnFile onFile;
  onFile.number = n;
  onFile.old = DiskOnFile(c.files, n);
  if (onFile.old) onFile.descriptions = CarryOverDescriptions(*onFile.old, disk);

  disk.volume = AskVolumeName(c, drive, onFile);
  disk.freeBytes = c.capture.freeBytes;
  disk.comment = AskComment(c, onFile);

  ShowUpdatingBanner(con);
  std::string problem = StoreDiskNowWithFacts(c.files, c.machine.Files(), disk, contents);
  // What of the floppy could not be read for the side store, said at the end
  // (the screens stay as they always were).
  for (const std::string& line : ContentsProblemLines(contents, n)) c.machine.ReportAtExit("KORVANE3: " + line + "\n");
  if (!problem.empty() && c.sideStoreProblem.empty()) {
    c.sideStoreProblem = problem;
    c.machine.ReportAtExit("KORVANE3: " + problem + "\n");
  }
  return {AddDiskDialogue};
}

}  // namespace korv
