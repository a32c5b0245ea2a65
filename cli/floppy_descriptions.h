// Descriptions a floppy carries for its own files: the DESCRIPT.ION of its
// root ("NAME.EXT description" lines, quoted names too) and, for an archive
// on it (.ZIP, .LZH, .RAR, .7Z), the first line of the FILE_ID.DIZ inside.
// They fill the 17-character descriptions the user has not written.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "index/store_disk.h"
#include "platform/host/file_system.h"

namespace korv::cli {

// DESCRIPT.ION's lines by upper-cased file name ("README.TXT"), CP437.
std::map<std::string, std::string> ReadDescriptionFile(std::string_view bytes);
// The first line with text of the FILE_ID.DIZ in an archive, or nothing.
std::optional<std::string> FileIdDizLine(std::string_view archive);

// The first line with text of the floppy's FILE_ID.DIZ: the one in its
// root, else the one in the first archive on it that holds one (CP437);
// nothing when there is none. A file that cannot be read is passed over.
std::optional<std::string> FloppyDizLine(FileSystem& files, const std::string& drive, const NewDisk& disk);

// Fills the unwritten descriptions of `disk` from the floppy in `drive`
// ("A:"). Returns how many were filled. A file that cannot be read is
// passed over: a description is a help, never a reason to skip a disk.
int FillDescriptionsFromFloppy(FileSystem& files, const std::string& drive, NewDisk& disk);

}  // namespace korv::cli
