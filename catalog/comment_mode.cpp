// Comment mode: the volume name, the disk comment and the file descriptions
// of the disk held in ReviewState, edited in place field by field. Nothing is
// written while the fields are walked; the end prompt writes the whole block
// back into the records it was read from.
#include "catalog/comment_mode.h"

#include <algorithm>

#include "catalog/read_only.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"
#include "index/comment_edits.h"
#include "index/disk_block.h"

namespace korv {
namespace {

constexpr int kFirstFileRow = 5;
constexpr int kLastFileRow = 21;

void ReverseVideo(Console& con, bool blackBorder) { con.SetColour(0, 7, blackBorder ? 0 : -1); }
void SchemeColours(Catalogue& c) { c.console.SetMonitorColours(c.files.settings.monitorCode); }

// One file row: name and extension, three blanks, the description in
// reverse video.
void DrawFileRow(Catalogue& c, int row, const std::string& entry) {
  Console& con = c.console;
  con.Locate(row, 1, 0);
  con.PrintText(EntryField(entry, kNameAndExtensionField), false);
  con.PrintText("   ", false);
  ReverseVideo(con, false);
  con.PrintText(LastCharacters(entry, kDescriptionLength), true);
  SchemeColours(c);
}

void DrawCommentScreen(Catalogue& c) {
  Console& con = c.console;
  const ReviewState& r = c.review;
  con.ClearScreen();
  con.PrintText("DISK NUMBER  ", false);
  con.PrintText(r.diskNumberText, false);
  con.PrintText("  VOLUME: ", false);
  ReverseVideo(con, true);
  con.PrintText(r.volumeText, false);
  SchemeColours(c);
  con.PrintText("  FREE BYTES: ", false);
  con.PrintText(r.freeBytesText, true);

  con.PrintText("COMMENT: ", false);
  ReverseVideo(con, true);
  con.PrintText(r.commentText, true);
  SchemeColours(c);

  con.Locate(3, 1, 1);
  con.PrintText("NAME    :EXT   [DESCRIPTION-----]", true);
  con.PrintText(kSingleRule, true);
  con.Locate(23, 10, 0);
  con.PrintText("Press <INS>,<ENTER>,<END>, or <", false);
  con.PrintText(std::string(1, static_cast<char>(25)), false);
  con.PrintText("> keys.", true);

  int row = kFirstFileRow;
  for (int i = kFirstFileEntry; i <= r.fileCount + kBlockHeadRecords && row <= kLastFileRow; ++i, ++row) {
    if (!NamesAFile(r.block[i])) break;
    DrawFileRow(c, row, r.block[i]);
  }
}

// The next screenful of files from entry `next` on; records that are not
// files, and entries past the block, leave their rows empty.
void ShowNextFiles(Catalogue& c, int next) {
  Console& con = c.console;
  for (int row = kFirstFileRow; row <= 22; ++row) {
    con.Locate(row, 1, 0);
    con.PrintText(kBlankRow, true);
  }
  for (int row = kFirstFileRow, i = next; row <= kLastFileRow && i <= kBufferEntries; ++row, ++i) {
    const std::string& entry = c.review.block[i];
    if (entry.empty() || !NamesAFile(entry)) continue;
    DrawFileRow(c, row, entry);
  }
}

// The field walk: volume, comment, the header commit, then the descriptions.
// Returns when the walk is over, at its end or on End.
void WalkFields(Catalogue& c) {
  Console& con = c.console;
  ReviewState& r = c.review;

  std::string volume = r.volumeText;
  if (EditField(c, 1, 47, static_cast<int>(kVolumeField.length), volume) == FieldOutcome::EndWalk) return;
  con.Locate(1, 27, 0);
  con.PrintText(volume, true);
  r.volumeText = volume;

  std::string comment = r.commentText;
  con.Locate(2, 10, 0);
  ReverseVideo(con, false);
  con.PrintText(comment, true);
  SchemeColours(c);
  if (EditField(c, 2, 74, static_cast<int>(kCommentLength), comment) == FieldOutcome::EndWalk) return;
  comment = CommentAsEdited(comment);
  CommitComment(r.block, comment);
  con.Locate(2, 10, 0);
  con.PrintText(comment, true);

  // The volume reaches the header only here, after the comment field.
  CommitHeader(r.block, r.volumeText, r.freeBytesText);

  int row = kFirstFileRow;
  for (int i = kFirstFileEntry; i <= kLastEditableEntry && i <= r.fileCount + kBlockHeadRecords; ++i) {
    std::string description = LastCharacters(r.block[i], kDescriptionLength);
    if (EditField(c, row, 33, static_cast<int>(kDescriptionLength), description) == FieldOutcome::EndWalk) return;
    con.Locate(row, 16, 0);
    con.PrintText(description, true);
    CommitDescription(r.block, i, description);
    if (++row == kLastFileRow + 1) {
      ShowNextFiles(c, i + 1);
      row = kFirstFileRow;
    }
  }
}

// Writes the held block back over exactly the records it was read from (at
// most one RecordBuffer of them), as one update: after a crash the block is
// either all old or all new, never half of each.
void WriteBack(Catalogue& c) {
  const ReviewState& r = c.review;
  WriteBackHeld(c.files, r.block, {r.firstRecord, r.lastRecord});
}

// Shades the field and reads a line over it until one fits.
void TypeField(Catalogue& c, int row, int cursorColumn, int width, std::string& text) {
  Console& con = c.console;
  const int start = cursorColumn - width;
  for (;;) {
    con.Locate(row, start, 1);
    con.PrintText(std::string(static_cast<std::size_t>(width), static_cast<char>(kShade)), true);
    con.Locate(row, start, 1);
    const std::string line = con.InputLine("");
    if (line.size() > static_cast<std::size_t>(width)) {
      con.Beep();
      continue;
    }
    text = FieldText(line, static_cast<std::size_t>(width));
    return;
  }
}

}  // namespace

FieldOutcome EditField(Catalogue& c, int row, int cursorColumn, int width, std::string& text) {
  Console& con = c.console;
  for (;;) {
    con.Locate(row, cursorColumn, 1);
    const std::string key = con.WaitKey();
    if (key.size() == 1) {
      if (key[0] == '\r') return FieldOutcome::Next;
      con.Beep();
      continue;
    }
    if (key == keys::kIns) {
      TypeField(c, row, cursorColumn, width, text);
      return FieldOutcome::Next;
    }
    if (key == keys::kDown) return FieldOutcome::Next;
    if (key == keys::kEnd) return FieldOutcome::EndWalk;
    con.Beep();
    // Cursor up: there is no way back; a description beeps twice.
    if (key == keys::kUp && row >= kFirstFileRow) con.Beep();
  }
}

Screen CommentMode(Catalogue& c) {
  if (WriterRefused(c, CommentMode)) return {MainMenu};
  // The texts are taken from the block again: after comment mode on the same
  // disk (C at the end-of-index screen), they show what the block now holds.
  TakeDiskTexts(c.review);
  // A signal while the edits are held writes them back, as M would.
  c.writeBackOnEnd = [&c] { WriteBack(c); };
  try {
    DrawCommentScreen(c);
    WalkFields(c);
  } catch (const AbandonToMenu&) {
    c.writeBackOnEnd = nullptr;
    throw;
  }
  return {EndOfDiskPrompt};
}

Screen EndOfDiskPrompt(Catalogue& c) {
  Console& con = c.console;
  con.Locate(23, 1, 0);
  con.Tab(5);
  con.PrintText("THATS ALL ON THIS DISK!  PRESS (+) NEXT DISK, (M) MENU", true);
  for (;;) {
    const std::string key = con.WaitKey();
    const bool toMenu = key == "M" || key == "m";
    if (!toMenu && key != "+") continue;
    try {
      WriteBack(c);
    } catch (const AbandonToMenu&) {
      // The user gave up the write-back: nothing is left to save on a signal.
      c.writeBackOnEnd = nullptr;
      throw;
    }
    c.writeBackOnEnd = nullptr;
    return toMenu ? Screen{MainMenu} : Screen{NextDisk};
  }
}

}  // namespace korv
