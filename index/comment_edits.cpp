// Comment mode's rules on a held block.
#include "index/comment_edits.h"

#include <algorithm>

#include "store/catalogue_layout.h"
#include "index/catalogue_writers.h"
#include "index/disk_block.h"

namespace korv {

// Both pointers must be above 0, so a half-set pair counts as not on file. TrustedBlockEnd can
// only shorten the range: with last 40, a result of 25 ends it at 25, while 0 or 50 leaves it at
// 40.
std::optional<HeldRange> HeldRangeOf(CatalogueFiles& files, int disk) {
  const int first = files.pointers.firstRecord(disk);
  const int last = files.pointers.lastRecord(disk);
  if (first <= 0 || last <= 0) return std::nullopt;
  const int trusted = TrustedBlockEnd(files, disk);
  return HeldRange{first, trusted != 0 && trusted < last ? trusted : last};
}

// Entries count from 1. A block of one record gives an empty comment, which CommitComment later
// ignores.
HeldTexts TextsOfHeldBlock(const RecordBuffer& block, int length) {
  HeldTexts t;
  t.diskNumber = EntryField(block[1], kDiskNumberField);
  t.volume = EntryField(block[1], kVolumeField);
  t.freeBytes = EntryField(block[1], kFreeBytesField);
  if (length >= 2) t.comment += block[2];
  if (length >= 3) t.comment += block[3];
  return t;
}

int FileCountOf(const RecordBuffer& block, int length) {
  int count = 0;
  // The second bound keeps the index inside the buffer if `length` is larger.
  for (int k = kFirstFileEntry; k <= length && k <= kBufferEntries; ++k)
    if (NamesAFile(block[k])) ++count;
  return count;
}

std::string FieldText(std::string_view typed, std::size_t width) {
  std::string text(typed.substr(0, width));
  text.resize(width, ' ');
  return text;
}

std::string CommentAsEdited(std::string text) {
  // This test must come before the replacement, which leaves no blanks to compare. Only a
  // full-width blank field matches; a shorter one just has its blanks replaced.
  if (text == std::string(kCommentLength, ' ')) text = kUnwrittenComment;
  std::replace(text.begin(), text.end(), ' ', static_cast<char>(kHardBlank));
  return text;
}

void CommitComment(RecordBuffer& block, const std::string& edited) {
  if (edited.size() <= 1) return;
  block[2] = std::string(CommentRecordPart(edited, 0));
  block[3] = std::string(CommentRecordPart(edited, 1));
}

void CommitHeader(RecordBuffer& block, const std::string& volume, const std::string& freeBytes) {
  // Fields are joined by position, so `volume` must already have its full width, or the free bytes
  // would shift.
  block[1] = EntryField(block[1], kDiskNumberField) + volume + freeBytes;
}

void CommitDescription(RecordBuffer& block, int entry, const std::string& description) {
  block[entry] = EntryField(block[entry], kFileIdentityField) + description;
}

std::optional<HeldDisk> LoadHeldDisk(CatalogueFiles& files, int disk) {
  std::optional<HeldRange> range = HeldRangeOf(files, disk);
  if (!range) return std::nullopt;
  HeldDisk held;
  held.range = *range;
  held.length = LoadDiskBlock(files, range->first, range->last, held.block);
  held.fileCount = FileCountOf(held.block, held.length);
  return held;
}

// With 10 named files the last entry is 13, since files start at entry 4; with 200 it stops at
// 115.
int LastDescribedEntry(const HeldDisk& disk) { return std::min(kLastEditableEntry, disk.fileCount + kBlockHeadRecords); }

void ApplyCommentPass(HeldDisk& disk, const CommentPass& pass) {
  // The texts are copied out before the commits below overwrite the entries they come from.
  const HeldTexts texts = TextsOfHeldBlock(disk.block, HeldBlockLength(disk.range.first, disk.range.last));
  const std::string volume = pass.volume ? FieldText(*pass.volume, kVolumeLength) : texts.volume;
  const std::string comment = pass.comment ? FieldText(*pass.comment, kCommentLength) : texts.comment;
  CommitComment(disk.block, CommentAsEdited(comment));
  CommitHeader(disk.block, volume, texts.freeBytes);
  for (const auto& [entry, description] : pass.descriptions) {
    // Skipping entries below the first file entry keeps a description from overwriting the header
    // or comment records.
    if (entry < kFirstFileEntry || entry > LastDescribedEntry(disk)) continue;
    CommitDescription(disk.block, entry, FieldText(description, kDescriptionLength));
  }
}

void WriteBackHeld(CatalogueFiles& files, const RecordBuffer& block, const HeldRange& range) {
  // `range` must be the one the block was loaded with, as it alone decides which records are
  // overwritten.
  WriteBackBlock(files, block, range.first, HeldBlockLength(range.first, range.last));
}

}  // namespace korv
