// The stored CP437 fields of a disk as a person or a program sees them:
// UTF-8 through the code's one CP437 table, the 176 shading and the 255
// padding taken as what they mean. Widths are counted in characters, so
// columns are padded on the CP437 side, one byte a character, and only then
// converted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "index/disk.h"

namespace korv::cli {

// MeantText of a field, in CP437 bytes (volume, comment, description, free bytes).
std::string MeantCp437(std::string_view stored);
// The file's name as the shell writes it: "NAME.EXT", or "NAME" without an
// extension. Only blanks are trimmed: 255 is a character of a DOS file name.
std::string FileNameCp437(const DiskFileEntry& file);
std::string NamePart(const DiskFileEntry& file);
std::string ExtensionPart(const DiskFileEntry& file);

// The same in UTF-8.
std::string Shown(std::string_view stored);
std::string ShownFileName(const DiskFileEntry& file);

// A host file name (a source's path) as it may reach a terminal: its UTF-8
// kept, but a control character shown as the CP437 names are shown (ESC as
// its glyph, so no name can set a terminal's title or clear its screen), a
// C1 control and a byte that is not UTF-8 as U+FFFD.
std::string ShownHostName(std::string_view hostName);

// CP437 text padded with blanks (or cut) to `width` characters.
std::string PadCp437(std::string_view text, std::size_t width);
// CP437 text right-aligned in `width` characters (never cut).
std::string RightCp437(std::string_view text, std::size_t width);

// The free-bytes field as a number, or -1 when it holds no digits (a disk
// read from a listing without a summary line).
long FreeBytesValue(const Disk& disk);

// Text from the command line (UTF-8) as the CP437 bytes the catalogue
// holds; nothing when it is not UTF-8 or holds a character CP437 lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

// Appends CP437 bytes as UTF-8; a line with trailing blanks removed.
void AppendShown(std::string& out, std::string_view cp437);
void AppendLine(std::string& out, std::string_view cp437Line);

}  // namespace korv::cli
