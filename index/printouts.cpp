// The printer streams of the labels, the file list and the volume lists.
#include "index/printouts.h"

#include <algorithm>

#include "store/catalogue_layout.h"
#include "store/catalogue_record.h"
#include "store/printer_columns.h"
#include "store/text_rules.h"

namespace korv {

void PrintedBytes::PrintText(std::string_view text, bool lineEnd) {
  bytes_.append(text);
  if (lineEnd) bytes_.append("\r\n");
  column_ = lineEnd ? 1 : PrinterColumnAfter(column_, text);
}

void PrintedBytes::Tab(int column) {
  std::string bytes = PrinterTabBytes(column_, column);
  bytes_.append(bytes);
  column_ = PrinterColumnAfter(column_, bytes);
}

std::optional<Disk> PrintedDisk(const DiskPointerTable& pointers, int d, const RecordReader& recordAt) {
  const int first = pointers.firstRecord(d);
  const int last = pointers.lastRecord(d);
  if (first < 1 || last < first) return std::nullopt;
  return DiskFromBlock(d, first, last, recordAt);
}

namespace {

// Entry k (from 1) of a disk's block as the printouts count them: 1 the
// header, 2 and 3 the comment records, 4 on the file records.
int BlockEntries(const Disk& disk) { return HeldBlockLength(disk.firstRecord, disk.lastRecord); }

// The file records of a disk by their entry in the block; entries that are
// no file (a blank name field) hold nothing.
std::vector<const DiskFileEntry*> FilesByEntry(const Disk& disk) {
  std::vector<const DiskFileEntry*> entries(static_cast<std::size_t>(kBufferEntries) + 2, nullptr);
  for (const DiskFileEntry& file : disk.files) {
    const int k = file.record - disk.firstRecord + 1;
    if (k >= 1 && k <= kBufferEntries) entries[static_cast<std::size_t>(k)] = &file;
  }
  return entries;
}

// ---- the disk labels ----

constexpr int kSlots = 120;

struct LabelTexts {
  std::string disk;     // 3
  std::string volume;   // 20
  std::string free;     // "Free:" + 6
  std::string comment;  // 64, fill characters as blanks
  std::string date;     // DDMONYY
  std::vector<std::string> slots;  // 1..120, 8 blanks when unfilled
  int names = 0;
};

std::string SetUpCodes(PrinterKind printer) {
  if (printer == PrinterKind::Diablo) return "\x1b" "E10" "\x1b" "L06";
  if (printer == PrinterKind::Mx80) return "\x0f\x1b" "0";
  return "";
}

LabelTexts BuildTexts(const Disk& disk, const PrintoutSettings& settings) {
  const bool mx80 = settings.printer == PrinterKind::Mx80;
  LabelTexts t;
  t.disk = DiskNumberText(disk.number);
  t.volume = disk.volume;
  t.free = "Free:" + disk.freeBytes;
  t.comment = CommentAsPrinted(disk.comment);
  t.date = settings.date;
  t.slots.assign(kSlots + 1, std::string(8, ' '));
  // Records with a blank name are passed over without ending the list.
  for (const DiskFileEntry& file : disk.files) {
    if (t.names == kSlots) break;
    t.slots[static_cast<std::size_t>(++t.names)] = mx80 ? file.name + "." + file.extension : file.name;
  }
  return t;
}

void PrintLabel525(PrinterOutput& lpt, const LabelTexts& t, bool mx80) {
  if (mx80) lpt.PrintText(t.volume + std::string(11, ' ') + t.date + "  " + t.free + " #" + t.disk, true);
  else lpt.PrintText(t.volume + " " + t.date + " " + t.free + " #" + t.disk, true);
  lpt.PrintText(mx80 ? t.comment : Mid(t.comment, 1, 38), true);
  int rows = t.names / 5;
  rows = rows <= 9 ? 9 : rows <= 20 ? 20 : 30;
  for (int r = 1; r <= rows; ++r) {
    const int k = 5 * r - 4;
    if (k <= kSlots) {
      std::string line = t.slots[static_cast<std::size_t>(k)];
      for (int s = k + 1; s <= k + 4; ++s) line += " " + t.slots[static_cast<std::size_t>(s)];
      lpt.PrintText(line, true);
      if (k == kSlots - 4) lpt.PrintText("", true);
    } else {
      lpt.PrintText("", true);
    }
    if (r == 9 || r == 20 || r == 30) lpt.PrintText("", true);
  }
}

void PrintLabel35(PrinterOutput& lpt, const LabelTexts& t, PrinterKind printer) {
  if (printer == PrinterKind::Mx80) {
    lpt.PrintText(t.volume + " " + t.free + " #" + t.disk, true);
    lpt.PrintText(t.date + " " + Mid(t.comment, 1, 34), true);
    lpt.PrintText(Mid(t.comment, 35, 30), true);
  } else {
    lpt.PrintText(t.volume + "  #" + t.disk, true);
    lpt.PrintText(Mid(t.comment, 1, 32), true);
    lpt.PrintText(Mid(t.comment, 33, 21) + t.free, true);
  }
  const std::string gap = printer == PrinterKind::Any ? " " : "   ";
  auto slot = [&t](int s) -> const std::string& { return t.slots[static_cast<std::size_t>(s)]; };
  for (int r = 1; r <= 12; ++r) {
    std::string line = slot(3 * r - 2) + gap + slot(3 * r - 1) + gap + slot(3 * r);
    if (r == 12 && t.names > 36) line += "+";
    lpt.PrintText(line, true);
  }
  lpt.PrintText("", true);
}

// ---- the file list ----

constexpr int kPageLines = 66;
constexpr int kLastLine = 61;

struct Report {
  PrinterOutput& lpt;
  int lineCount = 0;  // the lines on this form, its top margin included

  // Feeds to the top of the next page; every page after the first begins
  // with three empty lines and carries no title.
  void NewReportPage() {
    const int feed = std::max(kPageLines - lineCount, 0) + 3;
    for (int i = 0; i < feed; ++i) lpt.PrintText("", true);
    lineCount = 3;
  }
  void Count(int lines) {
    lineCount += lines;
    if (lineCount > kLastLine) NewReportPage();
  }
};

// One half of a file line: the name and extension, and the description.
struct Half {
  std::string name;
  std::string description;
};

// Entry k of the block: a file, a record with a blank name (29 blanks and
// no description), or nothing past the block.
Half FileHalf(const std::vector<const DiskFileEntry*>& files, int entries, int k) {
  if (k > entries || k > kBufferEntries) return {};
  const DiskFileEntry* file = files[static_cast<std::size_t>(k)];
  if (!file) return {std::string(29, ' '), ""};
  Half half{file->name + "." + file->extension, file->description};
  if (half.description == kUnwrittenDescription) half.description = std::string(kDescriptionLength, ' ');
  return half;
}

// One disk of the report; false when the report ends with it (a reversed
// range, after its first file line).
bool PrintDiskOfList(Report& report, const Disk& disk, int lastDisk) {
  PrinterOutput& lpt = report.lpt;
  if (report.lineCount + 4 > kLastLine) report.NewReportPage();
  lpt.PrintText("", true);
  lpt.Tab(10);
  lpt.PrintText("DISK : " + DiskNumberText(disk.number) + "  VOLUME: " + disk.volume + "  FREE BYTES: " + disk.freeBytes,
                true);
  // The empty line and the heading line: two lines on the paper, so two
  // counted. The page feed makes up the form from the count; a count ahead
  // of the paper by a line for every heading would begin each page that
  // much higher on its form than the one before, and the feed between
  // report pages would walk up the forms into the middle of them.
  report.Count(2);
  lpt.Tab(10);
  lpt.PrintText(CommentAsPrinted(disk.comment), true);
  lpt.Tab(9);
  lpt.PrintText(std::string(70, '='), true);
  report.Count(2);

  if (disk.lastRecord == disk.firstRecord) {
    lpt.Tab(10);
    lpt.PrintText("THIS DISK DIRECTORY HAS NO READABLE FILES", true);
    report.Count(1);
    return true;
  }
  const int entries = BlockEntries(disk);
  const std::vector<const DiskFileEntry*> files = FilesByEntry(disk);
  for (int i = kFirstFileEntry; i <= entries; i += 2) {
    Half left = FileHalf(files, entries, i);
    Half right = FileHalf(files, entries, i + 1);
    if (left.name == std::string(29, ' ')) break;
    lpt.Tab(10);
    lpt.PrintText(left.name + "   " + left.description + "   " + right.name + "   " + right.description, true);
    report.Count(1);
    if (lastDisk < disk.number) return false;
  }
  return true;
}

}  // namespace

void PrintDiskLabels(PrinterOutput& out, const PrintoutSettings& settings, const std::vector<DiskRange>& ranges,
                     const PrintedDiskSource& diskAt) {
  const std::string codes = SetUpCodes(settings.printer);
  for (const DiskRange& range : ranges) {
    int d = range.first;
    do {
      if (!codes.empty()) out.PrintText(codes, false);
      if (std::optional<Disk> disk = diskAt(d)) {
        LabelTexts t = BuildTexts(*disk, settings);
        if (settings.driveSize == "3.5") PrintLabel35(out, t, settings.printer);
        else PrintLabel525(out, t, settings.printer == PrinterKind::Mx80);
      }
      ++d;
    } while (d <= range.last);
  }
}

void PrintFileList(PrinterOutput& out, const PrintoutSettings& settings, const std::vector<DiskRange>& ranges,
                   const PrintedDiskSource& diskAt) {
  Report report{out};
  if (settings.printer == PrinterKind::Mx80) out.PrintText("\x1b@", false);
  for (int i = 0; i < 3; ++i) out.PrintText("", true);
  out.Tab(25);
  out.PrintText("KORVANE Software Index by Disk   " + settings.date, true);
  report.lineCount = 4;
  for (const DiskRange& range : ranges) {
    for (int d = range.first; d == range.first || d <= range.last; ++d) {
      std::optional<Disk> disk = diskAt(d);
      if (!disk) continue;
      if (!PrintDiskOfList(report, *disk, range.last)) {
        out.PrintText("\f", true);
        return;
      }
    }
  }
  out.PrintText("\f", true);
}

VolumeListPrintout::VolumeListPrintout(PrinterOutput& out, bool alphabetical) : out_(out) {
  out_.Tab(10);
  out_.PrintText(alphabetical ? "KORVANE ALPHABETICAL LIST OF VOLUME NAMES" : "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER",
                 true);
  out_.PrintText("", true);
  out_.PrintText("DISK #   VOLUME             FREEBYTES", true);
  out_.PrintText(std::string(40, '_'), true);
  printed_ = 4;
}

void VolumeListPrintout::Line(long diskNumber, std::string_view volume, long freeBytes) {
  out_.PrintText(UsingForm(diskNumber, "######"), false);
  out_.PrintText("   " + std::string(volume), false);
  out_.PrintText(UsingForm(freeBytes, "#######"), false);
  out_.PrintText("", true);
  if (++printed_ > 60) {
    out_.PrintText("\f", true);
    printed_ = 0;
  }
}

void VolumeListPrintout::End() { out_.PrintText("\f", true); }

}  // namespace korv
