// The printed outputs of the catalogue as printer streams: the disk labels,
// the file list by disk, and the printed volume-name lists. KORVANE3's
// screens (F6, F7, F8) send them to the printer port and the tool renders
// them or writes them raw; both go through these functions, so a label
// printed from either is the same bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/pointer_file.h"
#include "store/printer_kind.h"
#include "index/disk.h"
#include "index/disk_block.h"

namespace korv {

// Where a printout goes, one printing step at a time: a text with or
// without its line end, or a tab to a printer column. A program that runs
// each step on its own (KORVANE3, which retries a failed step from its
// error trap) sends each piece as it is made.
class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  virtual void PrintText(std::string_view text, bool lineEnd) = 0;
  virtual void Tab(int column) = 0;
};

// A printout collected in memory, with the printer's column count for tabs.
class PrintedBytes : public PrinterOutput {
 public:
  void PrintText(std::string_view text, bool lineEnd) override;
  void Tab(int column) override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int column_ = 1;
};

// What the printouts take from the settings and the clock.
struct PrintoutSettings {
  PrinterKind printer = PrinterKind::Mx80;
  std::string driveSize;  // "5.25" or "3.5" (anything but "3.5" is 5.25)
  std::string date;       // today as DDMONYY
};

// A range of disk numbers as the screens ask for it: first to last, the
// first always handled, also when the last is below it.
struct DiskRange {
  int first = 0;
  int last = 0;
};

// The disk a printout prints for number `d`: its pointer range read as a
// block (at most a buffer's worth of records); nothing when either pointer
// is 0, the range is reversed or `d` lies outside the table.
std::optional<Disk> PrintedDisk(const DiskPointerTable& pointers, int d, const RecordReader& recordAt);
using PrintedDiskSource = std::function<std::optional<Disk>(int)>;

// The disk labels of each range: before every disk number the printer's
// set-up codes, then the label of a disk in the index in the layout of the
// drive size (five names a row on 12, 24 or 36 lines for 5.25 inches, three
// a row on 16 lines for 3.5).
void PrintDiskLabels(PrinterOutput& out, const PrintoutSettings& settings, const std::vector<DiskRange>& ranges,
                     const PrintedDiskSource& diskAt);

// The file list by disk: the title with the date, then for every disk of
// the ranges that is in the index its heading, comment, rule and files two
// to a line, with the report's own page counting, and a form feed at the
// end. A reversed range prints its first disk's heading and at most one
// file line, then ends the report.
void PrintFileList(PrinterOutput& out, const PrintoutSettings& settings, const std::vector<DiskRange>& ranges,
                   const PrintedDiskSource& diskAt);

// The printed volume-name list, made line by line as the list screen goes
// (KORVANE3 shows the screen pages while it prints): the heading, a line
// for every disk listed (a form feed after each 57 or so, counted from the
// heading; later pages have none), a form feed at the end.
class VolumeListPrintout {
 public:
  VolumeListPrintout(PrinterOutput& out, bool alphabetical);
  void Line(long diskNumber, std::string_view volume, long freeBytes);
  void End();

 private:
  PrinterOutput& out_;
  int printed_ = 0;
};

}  // namespace korv
