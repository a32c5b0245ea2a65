// The search (F4): the six kinds of search, the preparation of the typed
// entry into the search text, and the rules by which a record matches. The
// rules are plain functions of texts so that they can be checked one by one;
// SearchMenu (catalogue.h) puts them on the screen and the printer.
#pragma once

#include <string>
#include <string_view>

namespace korv {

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
// F1: the disk number and the volume name, then the 64-character comment.
std::string ScreenVolumeLine(std::string_view header);
std::string ScreenCommentLine(std::string_view comment1, std::string_view comment2);

}  // namespace korv
