// What the tool's comment, describe and rename share: one pass of comment
// mode (index/comment_edits.h) on a disk, under the catalogue lock, written
// back in one update; and the file of a disk named on the command line.
#pragma once

#include <string>

#include "cli/tool.h"
#include "index/comment_edits.h"

namespace korv::cli {

// Loads disk `number` as comment mode holds it, lets `edit` fill in the
// pass (it may refuse by throwing ToolFailure: nothing is written then),
// applies it and writes the block back. ToolFailure status 1 when the disk
// is not on file.
void RunCommentPass(Tool& tool, const std::string& verb, int number,
                    const std::function<void(const HeldDisk&, CommentPass&)>& edit);

// The entry (4 on) of the file NAME.EXT (or NAME for a file without an
// extension; letter case ignored) among the held block's files; 0 when the
// disk has no such file.
int EntryOfFile(const HeldDisk& disk, const std::string& nameCp437);

}  // namespace korv::cli
