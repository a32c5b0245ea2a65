// What comment mode does to a disk's block, as rules of their own: the
// block it holds (the pointer range as far as it surely is the disk's), the
// texts it takes from it, the stored forms of the fields it edits (volume
// name, disk comment, file descriptions) and how each is put back into the
// block, and the write-back. KORVANE3's comment mode and the tool's
// comment, describe and rename go through these, so both store the same
// bytes for the same text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "store/catalogue_files.h"
#include "store/catalogue_layout.h"

namespace korv {

// The widths of the fields comment mode edits: the volume name, the
// comment (kCommentLength) and a description (kDescriptionLength), as the
// record layout has them.
constexpr std::size_t kVolumeLength = kVolumeField.length;

// The last entry comment mode lets the user describe: descriptions of the
// files after it (a disk of more than 112 files) cannot be edited there.
constexpr int kLastEditableEntry = 115;

// The records of disk `disk` comment mode holds: from its first record to
// its last, or only as far as the records surely are the disk's (a damaged
// pointer range that runs on into other disks). Nothing when the disk is
// not on file.
struct HeldRange {
  int first = 0;
  int last = 0;
};
std::optional<HeldRange> HeldRangeOf(CatalogueFiles& files, int disk);

// The texts comment mode starts from, taken from the held block (entries
// 1..length): the header's fields and the comment records it holds.
struct HeldTexts {
  std::string diskNumber;  // characters 1 to 3 of the header
  std::string volume;      // 4 to 23
  std::string freeBytes;   // 24 to 29
  std::string comment;     // the comment records the block holds, run together
};
HeldTexts TextsOfHeldBlock(const RecordBuffer& block, int length);

// Named files among entries 4..length, as the review counts them.
int FileCountOf(const RecordBuffer& block, int length);

// A typed line in a field of `width`: blank-padded to it (an empty line is
// `width` blanks). The caller has checked that it fits.
std::string FieldText(std::string_view typed, std::size_t width);

// The comment field as it is stored once the walk leaves it, typed or
// kept: a comment of 64 blanks becomes 64 characters 176, and every blank
// becomes character 255.
std::string CommentAsEdited(std::string text);
// Puts the edited comment into the comment records (entries 2 and 3); a
// comment of one character or none (a block without comment records) is
// not put anywhere.
void CommitComment(RecordBuffer& block, const std::string& edited);
// Rebuilds the header entry from its disk number, the volume text and the
// free-bytes text (29 characters; the write pads the record with blanks).
void CommitHeader(RecordBuffer& block, const std::string& volume, const std::string& freeBytes);
// Puts a description (17 characters) into file entry `entry` after its
// disk number, name and extension.
void CommitDescription(RecordBuffer& block, int entry, const std::string& description);

// One pass of comment mode made without its screen (the tool's comment,
// describe and rename): the volume and comment fields are walked, each
// kept (Enter) unless a text is given for it (Ins and the text), so the
// comment takes its edited form and the header is rebuilt either way;
// then the descriptions are walked up to the last entry given, each given
// one typed, and the walk ends there (End). Texts are CP437 and fit their
// fields (the caller checks).
struct CommentPass {
  std::optional<std::string> volume;
  std::optional<std::string> comment;
  std::map<int, std::string> descriptions;  // by entry, 4..kLastEditableEntry
};
// The block of disk `disk` as comment mode holds it: its range, and its
// entries 1..length read into `block`.
struct HeldDisk {
  HeldRange range;
  int length = 0;     // entries held
  int fileCount = 0;  // named files among them
  RecordBuffer block;
};
std::optional<HeldDisk> LoadHeldDisk(CatalogueFiles& files, int disk);
// The last entry whose description comment mode reaches on this disk.
int LastDescribedEntry(const HeldDisk& disk);
// Applies `pass` to the held block; descriptions of entries it cannot
// reach are not applied (the caller checks LastDescribedEntry).
void ApplyCommentPass(HeldDisk& disk, const CommentPass& pass);

// Writes the held block back over the records it was read from, as one
// update (index/catalogue_writers.h).
void WriteBackHeld(CatalogueFiles& files, const RecordBuffer& block, const HeldRange& range);

}  // namespace korv
