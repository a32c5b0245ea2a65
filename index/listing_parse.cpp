// Reading the captured DIR listing: its lines as text items, the volume line,
// and the file lines and free-bytes line that make a disk's file records. The
// parser goes by fixed line lengths and key words, as the MS-DOS 3.x listing
// lays them out.
#include "index/listing_parse.h"

#include <algorithm>
#include <vector>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// The file's lines (CRLF or LF alone, a DOS end-of-file mark ends the text),
// each as a text item: blanks and tabs trimmed at both ends. (A comma would
// end a text item of the data files; DOS short names hold none, and a whole
// line is kept so a stray one cannot shift the lines.)
std::vector<std::string> ListingItems(std::string_view bytes) {
  std::vector<std::string> items;
  for (std::string_view line : TextLines(bytes)) items.push_back(Trim(line));
  return items;
}

// Position (from 1) of the first occurrence of `word`, 0 when there is none.
int Position(std::string_view text, std::string_view word) {
  std::size_t p = text.find(word);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool IsFreeBytesLine(std::string_view line) {
  return line.size() < kFileLineLength && Position(line, "byte") != 0;
}

}  // namespace

// A file line's name (columns 1 to 8), a blank and its extension (10 to
// 12) stand where a file record's name and extension fields stand: the
// blank becomes the period when the record is written.
constexpr std::size_t kListingNameLength = kNameField.length;
constexpr std::size_t kListingNameAndExtensionLength = kNameAndExtensionField.length;

bool IsFileLine(std::string_view line) {
  return line.size() == kFileLineLength && !AllBlanks(line.substr(0, kListingNameLength));
}

namespace {

// What F2 offers for a disk whose listing shows no label.
void ShowsNoLabel(CaptureResults& r) {
  r.separator = " has ";
  r.defaultVolume = "NO LABEL";
}

}  // namespace

void ClearCapture(CaptureResults& r) {
  for (auto& line : r.listingLines) line.clear();
  r.lineCount = 0;
  ShowsNoLabel(r);
  r.fileRecords = 0;
  r.nextFree = kFirstFileEntry;
  r.freeBytes.clear();
  r.filesLeftOut = 0;
}

bool ShowsNoFiles(const DriveListing& listing) { return listing.entries.empty(); }

void CaptureWithoutFiles(const DriveListing& listing, CaptureResults& r) {
  ClearCapture(r);
  // A label byte that would end a line or the text is shown as "_".
  std::string label = listing.label.value_or("");
  for (char& ch : label) {
    if (ch == '\r' || ch == '\n' || ch == '\x1a') ch = '_';
  }
  std::string lines = std::string("\r\n Volume in drive ") + listing.drive;
  lines += listing.label ? " is " + Fit(label, 11) : std::string(" has no label");
  lines += "\r\n        0 File(s) ";
  std::string free = WriteForm(static_cast<long>(std::min<std::uint64_t>(listing.freeBytes, 999999999)));
  lines += std::string(free.size() < 9 ? 9 - free.size() : 0, ' ') + free + " bytes free\r\n";
  ReadListingLines(lines, r);
  ParseVolumeLine(r);
}

void CaptureReading(const DriveListing& listing, std::string_view listingBytes, CaptureResults& r) {
  if (ShowsNoFiles(listing)) {
    CaptureWithoutFiles(listing, r);
    return;
  }
  ClearCapture(r);
  ReadListingLines(listingBytes, r);
  ParseVolumeLine(r);
}

void ReadListingLines(std::string_view bytes, CaptureResults& r) {
  for (auto& line : r.listingLines) line.clear();
  r.lineCount = 0;
  r.filesLeftOut = 0;
  std::vector<std::string> lines = ListingItems(bytes);

  int fileLines = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) fileLines += IsFileLine(lines[i]);
  if (lines.size() <= static_cast<std::size_t>(kBufferEntries) && fileLines <= kMaxFileRecords) {
    for (const auto& line : lines) r.listingLines[++r.lineCount] = line;
    return;
  }

  // Too long: keep what the parser reads. Lines 1 and 2 stay where they are
  // (the volume line is line 2); after them only file lines, up to what one
  // block holds, and the last free-bytes line, in file order. That is at most
  // 2 + 117 + 1 = 120 lines.
  std::size_t lastFreeBytes = lines.size();
  for (std::size_t i = 2; i < lines.size(); ++i)
    if (IsFreeBytesLine(lines[i])) lastFreeBytes = i;
  int kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    bool file = i >= 1 && IsFileLine(line);
    if (file && kept == kMaxFileRecords) {
      ++r.filesLeftOut;
      continue;
    }
    if (i >= 2 && !file && i != lastFreeBytes) continue;
    kept += file;
    r.listingLines[++r.lineCount] = line;
  }
}

void ParseVolumeLine(CaptureResults& r) {
  const std::string& line = r.listingLines[2];
  int start = 0;
  r.separator = " is ";
  if (int p = Position(line, "is"); p != 0) start = p + 3;
  if (int q = Position(line, "has"); q != 0) {
    start = q + 4;
    r.separator = " has ";
  }
  if (start == 0) {
    // No label start on this line: shown as a disk without a label.
    ShowsNoLabel(r);
    return;
  }
  r.defaultVolume = UpperCase(Mid(line, start, 11));
}

int ParseListing(CaptureResults& r, const std::string& diskNumberText, RecordBuffer& buffer) {
  r.fileRecords = 0;
  r.nextFree = kFirstFileEntry;
  r.freeBytes.clear();
  int count = std::min(r.lineCount, kBufferEntries);
  for (int i = 2; i <= count; ++i) {
    const std::string& line = r.listingLines[i];
    if (IsFileLine(line)) {
      if (r.nextFree > kBufferEntries) continue;  // the block is full
      buffer[r.nextFree] = diskNumberText + line.substr(0, kListingNameAndExtensionLength) + kUnwrittenDescription;
      ++r.nextFree;
      ++r.fileRecords;
    } else if (IsFreeBytesLine(line)) {
      // The six characters that end two positions before "byte"; a line
      // that starts too early for six gives what there is. A seven-digit
      // figure keeps its last six: why, at NewDisk::freeBytes.
      int from = Position(line, "byte") - 7;
      int length = 6;
      if (from < 1) {
        length += from - 1;
        from = 1;
      }
      r.freeBytes = Mid(line, from, length);
    }
  }
  return r.fileRecords;
}

}  // namespace korv
