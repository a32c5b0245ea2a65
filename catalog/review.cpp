// The index review (F3): shows the index one disk at a time from a typed
// beginning number, in the full listing (every file with its description,
// pages of 18 lines) or the abbreviated listing (names only, six to a row).
// The review only reads the record file; comment mode does the writing.
#include "catalog/review.h"

#include <algorithm>
#include <optional>

#include "store/catalogue_layout.h"
#include "index/comment_edits.h"
#include "index/disk_block.h"

namespace korv {
namespace {

constexpr int kPageLines = 18;  // file lines on one page, rows 5 to 22

void DrawTitle(Catalogue& c) {
  Console& con = c.console;
  con.ClearScreen();
  con.Tab(20);
  con.PrintText("REVIEW DISK INDEX FILE", true);
  con.PrintText(kDoubleRule, true);
}

void LoadBlock(Catalogue& c) {
  ReviewState& r = c.review;
  const int length = LoadDiskBlock(c.files, r.firstRecord, r.lastRecord, r.block);
  r.fileCount = FileCountOf(r.block, length);
  TakeDiskTexts(r);
}

void DrawDiskHeader(Catalogue& c) {
  Console& con = c.console;
  const ReviewState& r = c.review;
  con.ClearScreen();
  con.PrintText("DISK NUMBER: ", false);
  con.PrintText(r.diskNumberText, false);
  con.PrintText(" VOLUME: ", false);
  con.PrintText(r.volumeText, false);
  con.PrintText(" FREE BYTES:", false);
  con.PrintText(r.freeBytesText, false);
  con.PrintText(" FILES:", false);
  con.PrintInteger(r.fileCount, true);
  con.PrintText("COMMENT: ", false);
  con.PrintText(r.commentText, true);
}

void AbbreviatedListing(Catalogue& c) {
  Console& con = c.console;
  const ReviewState& r = c.review;
  con.PrintText(kSingleRule, true);
  // The first name is printed even when there is none, so that a block of
  // the header record alone gets its notice after it.
  int i = kFirstFileEntry;
  do {
    con.PrintText(EntryField(r.block[i], kNameAndExtensionField), false);
    con.PrintText(" ", false);
    if (r.lastRecord == r.firstRecord) {
      con.Locate(4, 1, 0);
      con.PrintText("NO READABLE FILES ON THIS DISK DIRECTORY", true);
      return;
    }
    ++i;
  } while (i <= r.fileCount + kBlockHeadRecords && i <= kBufferEntries);
}

void StartPage(Console& con) {
  con.Locate(3, 1, 0);
  con.PrintText("NAME    .EXT  {DESCRIPTION----}", true);
  con.PrintText(kSingleRule, true);
  for (int row = 5; row <= 23; ++row) {
    con.Locate(row, 1, 0);
    con.PrintText(kBlankRow, true);
  }
  con.Locate(5, 1, 0);
}

void FullListing(Catalogue& c) {
  Console& con = c.console;
  const ReviewState& r = c.review;
  const int lastFile = r.fileCount + kBlockHeadRecords;
  int i = kFirstFileEntry;
  for (;;) {
    StartPage(con);
    if (r.lastRecord == r.firstRecord + 2) {
      con.Locate(5, 1, 0);
      con.PrintText("NO READABLE FILES ON THIS DISK DIRECTORY", true);
      return;
    }
    bool lastLineBlank = false;
    for (int line = 1; line <= kPageLines; ++line) {
      std::string name = EntryField(r.block[i], kNameAndExtensionField);
      std::string description = EntryField(r.block[i], kDescriptionField);
      if (name == std::string(12, ' ')) description = std::string(kDescriptionLength, ' ');
      if (i > lastFile) {
        name = std::string(12, ' ');
        description = std::string(kDescriptionLength, ' ');
      }
      con.PrintText(name, false);
      con.PrintText("  ", false);
      con.PrintText(description, true);
      lastLineBlank = name == std::string(12, ' ');
      ++i;
      // The last page of a disk is filled to 18 lines before the prompt.
      if (i > lastFile && line == kPageLines) return;
      if (i > kBufferEntries) return;
    }
    if (lastLineBlank) return;
    con.Locate(24, 10, 1);
    con.PrintText("PRESS ANY KEY TO CONTINUE LISTING", false);
    con.WaitKey();
    if (i > lastFile) return;
  }
}

// The key dispatch of the prompt and of the end-of-index screen. Comment
// mode is offered only while the block holds the disk looked up last: after
// NOT ON FILE, or before any disk was shown, the block and its record range
// belong to no shown disk, and editing them would write another disk's
// records.
Screen DispatchReviewKey(Catalogue& c) {
  for (;;) {
    const std::string key = c.console.WaitKey();
    if (key == "M" || key == "m") return {MainMenu};
    if (key == "+") return {NextDisk};
    if ((key == "C" || key == "c") && c.review.holdsShownDisk) return {CommentMode};
    c.console.Beep();
  }
}

}  // namespace

void TakeDiskTexts(ReviewState& review) {
  HeldTexts texts = TextsOfHeldBlock(review.block, HeldBlockLength(review.firstRecord, review.lastRecord));
  review.diskNumberText = std::move(texts.diskNumber);
  review.volumeText = std::move(texts.volume);
  review.freeBytesText = std::move(texts.freeBytes);
  review.commentText = std::move(texts.comment);
}

Screen ReviewIndex(Catalogue& c) {
  Console& con = c.console;
  ReviewState& r = c.review;
  r = ReviewState{};
  DrawTitle(c);
  con.Locate(14, 15, 1);
  con.PrintText("INPUT BEGINNING DISK NUMBER", false);
  r.currentDisk = con.InputInteger("");
  const int lastDisk = c.files.settings.lastDiskNumber;
  if (r.currentDisk > lastDisk) {
    con.SetColour(31);
    con.Locate(23, 15, 1);
    con.PrintText("LAST DISK ON FILE IS = ", false);
    con.PrintInteger(lastDisk, true);
    con.SetMonitorColours(c.files.settings.monitorCode);
    return {ReviewPrompt};
  }
  DrawTitle(c);
  con.Locate(14, 20, 1);
  con.PrintText("DO YOU WANT ABBREVIATED LISTING?", true);
  con.Locate(16, 20, 1);
  con.PrintText("Press (Y)es or (N)o", false);
  const std::string answer = con.WaitKey();
  r.abbreviated = answer == "Y" || answer == "y";
  return {ShowDisk};
}

Screen ShowDisk(Catalogue& c) {
  Console& con = c.console;
  ReviewState& r = c.review;
  DrawTitle(c);
  con.Locate(4, 1, 0);
  r.holdsShownDisk = false;
  // Disks outside the pointer table (a beginning number below 0) have no
  // pointers; a negative pointer is a damaged entry and is not read either.
  const std::optional<HeldRange> held = HeldRangeOf(c.files, r.currentDisk);
  if (!held) {
    con.Locate(12, 20, 1);
    con.PrintText("DISK ", false);
    con.PrintInteger(r.currentDisk, false);
    con.PrintText(" NOT ON FILE", true);
    return {ReviewPrompt};
  }
  // A range that runs on into another disk's records (a damaged pointer
  // file) is shown, and written back by comment mode, only as far as it
  // surely is this disk's.
  r.firstRecord = held->first;
  r.lastRecord = held->last;
  LoadBlock(c);
  r.holdsShownDisk = true;
  DrawDiskHeader(c);
  if (r.abbreviated) {
    AbbreviatedListing(c);
  } else {
    FullListing(c);
  }
  return {ReviewPrompt};
}

Screen ReviewPrompt(Catalogue& c) {
  c.console.Locate(24, 10, 1);
  c.console.PrintText("COMPLETE INDEX--PRESS (M)MENU, (+)NEXT DISK, (C)COMMENT", false);
  return DispatchReviewKey(c);
}

Screen NextDisk(Catalogue& c) {
  Console& con = c.console;
  ReviewState& r = c.review;
  const int lastDisk = c.files.settings.lastDiskNumber;
  ++r.currentDisk;
  if (r.currentDisk <= lastDisk) return {ShowDisk};
  con.ClearScreen();
  con.SetColour(31);
  con.Locate(12, 21, 1);
  con.PrintText("LAST DISK ON FILE IS = ", false);
  con.PrintInteger(lastDisk, true);
  con.SetMonitorColours(c.files.settings.monitorCode);
  con.Locate(14, 17, 1);
  con.PrintText("COMPLETE INDEX -- Press (M) for MENU", false);
  return DispatchReviewKey(c);
}

}  // namespace korv
