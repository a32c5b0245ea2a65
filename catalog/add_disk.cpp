// Adding a disk to the index (F2): the insert prompt, the disk number, the
// room rule, the directory capture, the volume name and the comment, then the
// disk's block appended behind the used records, its pointers and the
// settings saved, all as one update, and the next disk offered.
#include "catalog/add_disk.h"
#include "catalog/disk_block.h"

#include <algorithm>
#include <string>

#include "catalog/capture.h"
#include "common/text_rules.h"

namespace korv {

namespace {

constexpr int kRoomReserve = 115;  // records a disk may need, checked up front
constexpr int kLowestDisk = 1;
constexpr int kHighestDisk = 999;  // DiskNumberText holds three digits

constexpr int kLargestRecord = 32767;  // record numbers are 16-bit

const std::string kBlankRow(79, ' ');

// A new block goes right behind the used records (from record 1 when a
// damaged settings file gives a negative count).
int FirstFreeRecord(const SettingsRecord& s) { return std::max(s.usedRecords, 0) + 1; }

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
// outside 1..999 cannot be told apart in the records: the tone, and again.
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
    if (n >= kLowestDisk && n <= kHighestDisk) return n;
    con.Tone(500, 5);
    BlankRows(con, 18, 22);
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

// The volume name, exactly 20 characters: Enter keeps the capture's default,
// a typed name longer than 20 sounds the tone and is asked again.
std::string AskVolumeName(Catalogue& c, char drive) {
  Console& con = c.console;
  const CaptureResults& r = c.capture;
  for (;;) {
    ShowUpdatingBanner(con);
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
    con.PrintText(std::string(20, static_cast<char>(kShade)), true);
    VisibleAt(con, 14, 58);
    std::string entry = con.InputText("");
    std::string volume = entry.empty() ? r.defaultVolume : entry;
    At(con, 14, 63);
    if (volume.size() > 20) {
      con.Tone(500, 5);
      continue;
    }
    return Fit(volume, 20);
  }
}

// The disk comment, exactly 64 characters: cut to 64 and padded with
// character 255; nothing typed gives 64 characters 176.
std::string AskComment(Catalogue& c) {
  Console& con = c.console;
  VisibleAt(con, 12, 10);
  con.PrintText("INPUT DISK COMMENT NOW OR PRESS ENTER TO DO IT LATER", true);
  At(con, 14, 1);
  con.PrintText(kBlankRow, true);
  VisibleAt(con, 14, 10);
  std::size_t guide = c.files.settings.printerCode == "MX-80" ? 63 : 43;
  con.PrintText(std::string(guide, static_cast<char>(kShade)), true);
  VisibleAt(con, 14, 10);
  std::string entry = con.InputLine("");
  if (entry.empty()) return std::string(64, static_cast<char>(kShade));
  entry.resize(std::min<std::size_t>(entry.size(), 64));
  entry.resize(64, static_cast<char>(kHardBlank));
  return entry;
}

// One disk's writes as one update. Abandoned before its journal is written
// (the error trap's A, also during the commit), the update is dropped and the
// settings and pointers are put back as they were, so memory keeps agreeing
// with the files; once the journal is written the update counts as made (the
// next file step finishes it).
class DiskUpdate {
 public:
  explicit DiskUpdate(CatalogFiles& files) : files_(files), settings_(files.settings), pointers_(files.pointers) {
    files_.BeginUpdate();
  }
  ~DiskUpdate() {
    if (done_ || !files_.updating()) return;
    files_.AbandonUpdate();
    files_.settings = settings_;
    files_.pointers = pointers_;
  }
  void Commit() {
    files_.CommitUpdate();
    done_ = true;
  }
  DiskUpdate(const DiskUpdate&) = delete;
  DiskUpdate& operator=(const DiskUpdate&) = delete;

 private:
  CatalogFiles& files_;
  SettingsRecord settings_;
  DiskPointerTable pointers_;
  bool done_ = false;
};

// Stores the disk built in c.buffer (entries 1..3 set, f file records behind
// them) as disk n: the old block blanked, the new one appended, the pointers
// and settings saved. A crash leaves the disk wholly old or wholly new.
void StoreDisk(Catalogue& c, int n, int f) {
  CatalogFiles& files = c.files;
  SettingsRecord& s = files.settings;
  DiskUpdate update(files);
  if (s.lastDiskNumber >= n) {
    int oldFirst = files.pointers.firstRecord(n);
    int oldLast = TrustedBlockEnd(c, n);
    if (oldFirst != 0 && oldLast != 0) files.BlankRecordRange(oldFirst, oldLast);
  }
  int first = FirstFreeRecord(s);
  int last = first + 2 + f;
  files.pointers.Set(n, first, last);
  ShowUpdatingBanner(c.console);
  WriteDiskBlock(c, first, last);
  if (n > s.lastDiskNumber) s.lastDiskNumber = n;
  if (last > s.usedRecords) s.usedRecords = last;
  files.SaveSettingsAndPointers();
  update.Commit();
}

}  // namespace

void ShowUpdatingBanner(Console& con) {
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(30);
  con.PrintText("UPDATING DISK DATA", true);
  con.PrintText(std::string(79, '\xCD'), true);
}

void WriteDiskBlock(Catalogue& c, int first, int last) {
  for (int k = 1; k <= last - first + 1 && k <= kBufferEntries; ++k) {
    const std::string& text = c.buffer[k];
    CatalogRecord record;
    record.diskNumber = Mid(text, 1, 3);
    record.fileName = Mid(text, 4, 8);
    // A file record holds "." and the extension; a blank-named one (read
    // back from a block that had it) keeps its own extension field.
    bool plainText = k <= 3 || AllBlanks(record.fileName);
    record.extension = plainText ? Mid(text, 12, 4) : "." + Mid(text, 13, 3);
    record.description = Mid(text, 16, 17);
    c.files.WriteRecord(first + k - 1, record);
  }
}

Screen AddDiskDialogue(Catalogue& c) {
  Console& con = c.console;
  const SettingsRecord& s = c.files.settings;
  const char drive = ReadDriveLetter(s);

  ShowUpdatingBanner(con);
  if (UpperCase(InsertDiskPrompt(con, drive)) == "M") return {MainMenu};

  const int n = AskDiskNumber(c);
  if (s.usedRecords + kRoomReserve > s.recordCapacity) return DataFileFilled(con);

  CaptureDirectory(c, drive);
  const std::string t = DiskNumberText(n);
  // A disk with very many files close to the limit would run past the
  // prepared record file (or past the largest record number): refused like
  // a full one.
  const int last = FirstFreeRecord(s) + 2 + ParseListing(c, t);
  if (last > s.recordCapacity || last > kLargestRecord) {
    ShowUpdatingBanner(con);
    return DataFileFilled(con);
  }

  std::string volume = AskVolumeName(c, drive);
  int f = ParseListing(c, t);
  c.buffer[1] = t + volume + c.capture.freeBytes + "   ";
  std::string comment = AskComment(c);
  c.buffer[2] = comment.substr(0, 32);
  c.buffer[3] = comment.substr(32, 32);

  StoreDisk(c, n, f);
  return {AddDiskDialogue};
}

}  // namespace korv
