// The printed file list by disk (F7): for a range of disks, each disk's
// heading, comment and files two to a line with their descriptions, with the
// report's own page counting.
#include <string>

#include "catalog/catalogue.h"
#include "store/catalogue_layout.h"
#include "store/printer_kind.h"
#include "store/text_rules.h"
#include "index/disk_block.h"

namespace korv {

namespace {

constexpr int kPageLines = 66;
constexpr int kLastLine = 61;

// The comment of a block with its fill characters (255, 176) made blanks.
std::string PlainComment(const RecordBuffer& block) { return CommentAsPrinted(block[2] + block[3]); }

struct Report {
  Catalogue& c;
  int lineCount = 0;

  PrinterChannel& lpt() { return c.console.Printer(); }

  // Feeds to the top of the next page; every page after the first begins
  // with three empty lines and carries no title.
  void NewReportPage() {
    int feed = kPageLines - lineCount;
    if (feed < 0) feed = 0;
    feed += 3;
    for (int i = 0; i < feed; ++i) lpt().PrintText("", true);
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

Half FileHalf(const RecordBuffer& block, int entry) {
  if (entry > kBufferEntries || block[entry].empty()) return {};
  const std::string& text = block[entry];
  Half half{Mid(text, 4, 12), LastCharacters(text, kDescriptionLength)};
  if (AllBlanks(Mid(half.name, 1, 8))) half = {std::string(29, ' '), ""};
  if (half.description == kUnwrittenDescription) half.description = std::string(kDescriptionLength, ' ');
  return half;
}

}  // namespace

Screen PrintFilesByDisk(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.PrintText("", true);
  con.Tab(25);
  con.PrintText("LIST FLOPPY FILES BY DISK NUMBER", true);
  con.PrintText(kDoubleRule, true);
  con.Locate(12, 20, 1);
  int firstDisk = con.InputInteger("INPUT THE FIRST DISK TO PRINT OUT");
  con.Locate(12, 1, 0);
  con.PrintText(kBlankRow, false);
  con.Locate(12, 20, 1);
  int lastDisk = con.InputInteger("INPUT THE LAST DISK TO PRINT OUT ");
  con.Locate(12, 20, 0);
  con.PrintText("Printer ready?  Press <enter> when ready", false);
  con.InputText("");

  Report report{c};
  if (ParsePrinterKind(c.files.settings.printerCode) == PrinterKind::Mx80) report.lpt().PrintText("\x1b@", false);
  for (int i = 0; i < 3; ++i) report.lpt().PrintText("", true);
  report.lpt().Tab(25);
  report.lpt().PrintText("KORVANE Software Index by Disk   " + con.MakeDateText(), true);
  report.lineCount = 4;

  RecordBuffer& block = c.buffer;
  for (int disk = firstDisk;; ++disk) {
    if (disk > firstDisk && disk > lastDisk) break;
    block.Clear();
    int first = c.files.pointers.firstRecord(disk);
    int last = c.files.pointers.lastRecord(disk);
    if (first == 0 || last == 0) continue;
    int entries = LoadDiskBlock(c.files, first, last, block);
    if (entries == 0) continue;
    const std::string& header = block[1];

    if (report.lineCount + 4 > kLastLine) report.NewReportPage();
    report.lpt().PrintText("", true);
    report.lpt().Tab(10);
    report.lpt().PrintText("DISK : " + Mid(header, 1, 3) + "  VOLUME: " + Mid(header, 4, 20) + "  FREE BYTES: " +
                               Mid(header, 24, 6),
                           true);
    report.Count(3);
    report.lpt().Tab(10);
    report.lpt().PrintText(PlainComment(block), true);
    report.lpt().Tab(9);
    report.lpt().PrintText(std::string(70, '='), true);
    report.Count(2);

    if (last == first) {
      report.lpt().Tab(10);
      report.lpt().PrintText("THIS DISK DIRECTORY HAS NO READABLE FILES", true);
      report.Count(1);
      continue;
    }
    for (int i = 4; i <= entries; i += 2) {
      Half left = FileHalf(block, i);
      Half right = FileHalf(block, i + 1);
      if (left.name == std::string(29, ' ')) break;
      report.lpt().Tab(10);
      report.lpt().PrintText(left.name + "   " + left.description + "   " + right.name + "   " + right.description,
                             true);
      report.Count(1);
      // A range given backwards ends after the first file line.
      if (lastDisk < disk) {
        report.lpt().PrintText("\f", true);
        return {MainMenu};
      }
    }
  }
  report.lpt().PrintText("\f", true);
  return {MainMenu};
}

}  // namespace korv
