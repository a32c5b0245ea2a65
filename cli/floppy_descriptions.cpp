// DESCRIPT.ION and FILE_ID.DIZ, read from the floppy through the drive
// layer (mtools on an image, libarchive on an archive found there).
#include "cli/floppy_descriptions.h"

#include "store/catalogue_files.h"
#include "store/text_rules.h"
#include "index/disk_block.h"
#include "platform/host/dos_error.h"
#include "platform/drives/image_unpack.h"

namespace korv::cli {

namespace {

// An archive on a floppy is small; a larger one is passed over.
constexpr std::uint64_t kLargestArchiveRead = 4u << 20;
// 64 KiB. The same bound is handed to the archive reader for members and applied by FloppyDizLine
// to a FILE_ID.DIZ in the floppy's root.
constexpr std::uint64_t kLargestDizRead = 64u << 10;

// Cuts at either kind of slash, so an archive member stored as DOCS\FILE_ID.DIZ or
// DOCS/FILE_ID.DIZ is recognised by its last part alone.
std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "NAME.EXT" of a file entry (disk number, name 8, blank, extension 3, ...).
std::string EntryName(const std::string& entry) {
  // The fields are blank-padded, so both are trimmed before joining. A file without an extension
  // gets no dot, which is how it must read to match a DESCRIPT.ION key.
  std::string name = Trim(EntryField(entry, kNameField));
  std::string ext = Trim(EntryField(entry, kExtensionField));
  return ext.empty() ? name : name + "." + ext;
}

// Only an entry that still holds the exact placeholder counts, so a description somebody has typed
// is never replaced.
bool UnwrittenDescription(const std::string& entry) {
  return EntryField(entry, kDescriptionField) == kUnwrittenDescription;
}

bool IsArchiveName(const std::string& entry) {
  std::string ext = Trim(EntryField(entry, kExtensionField));
  return ext == "ZIP" || ext == "LZH" || ext == "RAR" || ext == "7Z";
}

// A missing file and a DosError both come back as nothing, which lets callers go on to the next
// source. Other exceptions still pass through.
std::optional<std::string> ReadIfThere(FileSystem& files, const std::string& name) {
  try {
    if (!files.Exists(name)) return std::nullopt;
    return files.ReadWhole(name);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

}  // namespace

std::map<std::string, std::string> ReadDescriptionFile(std::string_view bytes) {
  std::map<std::string, std::string> out;
  for (std::string_view line : TextLines(bytes)) {
    std::string name;
    std::size_t rest = 0;
    // A quoted name may hold blanks: in "A B.TXT" notes the closing quote is at 8, the name is the
    // 7 characters between, and the text starts at 9. Without a closing quote the line is skipped.
    if (!line.empty() && line[0] == '"') {
      auto close = line.find('"', 1);
      if (close == std::string_view::npos) continue;
      name = std::string(line.substr(1, close - 1));
      rest = close + 1;
    } else {
      rest = line.find_first_of(" \t");
      // A line with no blank or tab has a name but no description. A line that begins with a blank
      // gives an empty name and is dropped further down.
      if (rest == std::string_view::npos) continue;
      name = std::string(line.substr(0, rest));
    }
    std::string_view text = line.substr(rest);
    // A 4DOS extension (a second part after ^D) is not part of the text.
    if (auto mark = text.find('\x04'); mark != std::string_view::npos) text = text.substr(0, mark);
    std::string description = Trim(text);
    if (name.empty() || description.empty()) continue;
    // When a name occurs twice, the later line wins.
    out[UpperCase(name)] = description;
  }
  return out;
}

std::optional<std::string> FileIdDizLine(std::string_view archive) {
  std::optional<std::string> line;
  ForEachArchiveMember(archive, kLargestDizRead, [&](const std::string& name, const std::string& bytes) {
    // True goes on to the next member. The first FILE_ID.DIZ ends the walk with false even when
    // all its lines are blank, and the result is then nothing.
    if (UpperCase(BaseName(name)) != "FILE_ID.DIZ") return true;
    for (std::string_view each : TextLines(bytes)) {
      std::string text = Trim(each);
      if (!text.empty()) {
        line = text;
        break;
      }
    }
    return false;
  });
  return line;
}

std::optional<std::string> FloppyDizLine(FileSystem& files, const std::string& drive, const NewDisk& disk) {
  for (const std::string& entry : disk.files) {
    if (EntryName(entry) != "FILE_ID.DIZ") continue;
    auto bytes = ReadIfThere(files, drive + "FILE_ID.DIZ");
    // Leaves only this loop: an unreadable or oversized root file still lets the archives below be
    // tried.
    if (!bytes || bytes->size() > kLargestDizRead) break;
    for (std::string_view line : TextLines(*bytes))
      if (std::string text = Trim(line); !text.empty()) return text;
  }
  for (const std::string& entry : disk.files) {
    if (!IsArchiveName(entry)) continue;
    auto archive = ReadIfThere(files, drive + EntryName(entry));
    if (!archive || archive->size() > kLargestArchiveRead) continue;
    if (std::optional<std::string> line = FileIdDizLine(*archive)) return line;
  }
  return std::nullopt;
}

int FillDescriptionsFromFloppy(FileSystem& files, const std::string& drive, NewDisk& disk) {
  std::map<std::string, std::string> descriptIon;
  if (auto bytes = ReadIfThere(files, drive + "DESCRIPT.ION")) descriptIon = ReadDescriptionFile(*bytes);
  int filled = 0;
  for (std::string& entry : disk.files) {
    if (!UnwrittenDescription(entry)) continue;
    const std::string name = EntryName(entry);
    std::optional<std::string> text;
    // DESCRIPT.ION goes first; an archive is opened only when it has no line for the file, which
    // saves reading archives from the floppy needlessly.
    if (auto it = descriptIon.find(name); it != descriptIon.end()) text = it->second;
    if (!text && IsArchiveName(entry)) {
      auto archive = ReadIfThere(files, drive + name);
      if (archive && archive->size() <= kLargestArchiveRead) text = FileIdDizLine(*archive);
    }
    if (!text) continue;
    // As a description typed in comment mode: cut to 17, blank-padded.
    entry = EntryField(entry, kFileIdentityField) + Fit(*text, kDescriptionLength);
    ++filled;
  }
  return filled;
}

}  // namespace korv::cli
