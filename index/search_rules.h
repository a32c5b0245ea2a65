// The rules of the search (F4, and the tool's find): the six kinds of search,
// the preparation of the typed entry into the search text, the rules by which
// a record matches, the result lines, and the scan of the catalogue that
// finds the matches in the order the search shows them. Plain functions of
// texts, so that every reader of the catalogue searches alike.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"

namespace korv {

struct CatalogueSnapshot;

// The function key pressed on the search sub-menu.
enum class SearchKind : int {
  VolumeComment = 1,      // F1: keyword in the volume name or the comment
  FileName = 2,           // F2: file name, to the screen
  FileNamePrinted = 3,    // F3: file name, to the printer
  Extension = 4,          // F4: extension, to the screen
  ExtensionPrinted = 5,   // F5: extension, to the printer
  DescriptionKeyword = 6  // F6: keyword in the file description
};

// The width of the entry field: 17 for the keywords, 8 for file names, 3 for
// extensions. For names and extensions the entry is also cut to it.
int SearchFieldWidth(SearchKind kind);
bool SearchPrints(SearchKind kind);
// F1 and F6: the entry is a keyword found anywhere.
bool IsKeywordKind(SearchKind kind);
// F2 and F3.
bool IsNameKind(SearchKind kind);

struct SearchText {
  std::string text;       // the prepared search text
  bool wildcard = false;  // the entry (after the keyword "*") ended in "*"
};

// The seven steps from the entry as typed to the search text.
SearchText PrepareSearchText(SearchKind kind, std::string_view entry);

// The scan of a disk stops at the first record whose positions 4 to 11 are
// eight blanks; that record is not examined.
bool EndsDiskScan(std::string_view record);
// A file record has "." in position 12.
bool IsFileRecord(std::string_view record);

// Whether a keyword (already upper case) occurs in a text upper-cased; an
// empty keyword occurs everywhere. Byte 255 and the blank are the same
// character to a keyword, in the text and in the keyword. Compared in place, without a copy; the
// keyword's shift table (Horspool) is made once for a whole scan, so most
// texts are passed over in a few steps.
class KeywordFinder {
 public:
  explicit KeywordFinder(std::string_view upper);
  bool In(std::string_view text) const;

 private:
  std::string key_;
  std::array<std::size_t, 256> shift_{};
};

// F2 to F6: whether a record of a disk's block is listed.
bool MatchesFileRecord(SearchKind kind, const SearchText& search, std::string_view record);
// F1: whether a disk is listed, on its header record and two comment records.
bool MatchesDisk(const SearchText& search, std::string_view header, std::string_view comment1,
                 std::string_view comment2);

// The result lines. On the screen a file line is three blanks, the disk
// number, two blanks, name and extension, three blanks and the description.
std::string ScreenFileLine(std::string_view record);
// On the printer the same from column 11 (the caller tabs there), with a
// description still unwritten (17 characters 176) printed as nothing.
std::string PrinterFileLine(std::string_view record);
// The same two lines written into `out`, without a new string: a view of it.
using FileLineBuffer = std::array<char, 48>;
std::string_view ScreenFileLine(std::string_view record, FileLineBuffer& out);
std::string_view PrinterFileLine(std::string_view record, FileLineBuffer& out);
// The printer's line written at `out`, which has room for a FileLineBuffer's
// worth; its length.
std::size_t WritePrinterFileLine(std::string_view record, char* out);
// F1: the disk number and the volume name, then the 64-character comment.
std::string ScreenVolumeLine(std::string_view header);
std::string ScreenCommentLine(std::string_view comment1, std::string_view comment2);

// One match as the scan meets it. For F1 `record` is the disk's header record
// and the comment records follow; for F2 to F6 it is the matching file
// record and the comment views are empty. The views are valid only during
// the call that receives them.
struct SearchHit {
  int disk = 0;
  int recordNumber = 0;
  std::string_view record;
  std::string_view comment1;
  std::string_view comment2;
};

// The scan of every disk's block in disk-number order (disks 1 to
// lastDiskNumber in the index), as the search screen runs it: a block longer
// than a buffer is scanned only as far as a buffer holds, the scan of a block
// stops at the first record with a blank name field, F1 examines a disk once
// its three first records are read. `recordAt` gives record n (from 1) as 32
// bytes, valid until its next call. `onHit` returns false to stop the scan
// (the user's M at a page prompt); the scan then returns false.
bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<bool(const SearchHit&)>& onHit);
// The same scan, reading the records straight from the record file's bytes
// in memory (record n at byte 32(n-1), past the end blank) when
// `recordBytes` gives them, through `recordAt` when it gives nothing (reads
// that must see an update's pending writes). It is asked at the first read
// and again after each hit, whose handler may have run other steps.
bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<std::string_view>()>& recordBytes,
                    const std::function<bool(const SearchHit&)>& onHit);
// What a hit's handler answers: stop the scan (the user's M at a page
// prompt), go on, or go on after running steps that may have changed the
// record file (a wait for a key, a printer write and its trap). Only after
// the last does the scan ask `recordBytes` again; a handler that only
// draws saves it the asking.
enum class HitAnswer { Stop, GoOn, GoOnAfterSteps };
bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<std::string_view>()>& recordBytes,
                    const std::function<HitAnswer(const SearchHit&)>& onHit);
// The same, with the record file in memory given with its columns of the
// name and extension fields where the reader keeps them: a search for a
// file name or an extension then passes over the records in the column and
// reads only the records it stops at (each decided by the rules, as ever).
bool ScanForMatches(SearchKind kind, const SearchText& search, int lastDiskNumber, const DiskPointerTable& pointers,
                    const std::function<std::string_view(int)>& recordAt,
                    const std::function<std::optional<RecordsInMemory>()>& records,
                    const std::function<HitAnswer(const SearchHit&)>& onHit);

// One match of a search over a catalogue, owning its texts.
struct SearchMatch {
  int disk = 0;
  int recordNumber = 0;  // the file record, or the header record for F1
  std::string record;    // its 32 bytes
  std::string comment;   // F1: the 64 bytes of the two comment records
};

// Every match of the search over the catalogue, in the order F4 shows them.
std::vector<SearchMatch> SearchCatalogue(const CatalogueSnapshot& catalogue, SearchKind kind, const SearchText& search);

}  // namespace korv
