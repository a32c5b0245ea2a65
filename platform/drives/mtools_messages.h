// The one table from the messages of a failed mtools run (mdir, mcopy, mdel,
// mren) to the PC's error codes. Pure function, no processes.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// The PC's code for a failed mtools run, from its error messages, the first
// rule that matches winning:
//   53 a file that is not there;
//   61 the disk is full;
//   70 access or writing is refused (write-protected, read-only);
//   71 the image or device cannot be opened (missing, no medium, no such
//      drive, busy);
//   72 the medium is not a readable FAT volume, or its sectors cannot be read
//      ("Cannot initialize" with no cause named above: mtools opened the
//      drive but found no FAT volume on it);
//   57 anything else.
int DosCodeFromMtoolsMessages(std::string_view err);

// What a failed reading of an image or a floppy says is wrong with it, in
// plain words for the user, by the same messages ("not a DOS floppy image:
// it holds no FAT file system"), with mtools' own first line after it in
// parentheses; mtools' first line alone when no rule knows the message.
std::string MtoolsFailureText(std::string_view err);

}  // namespace korv
