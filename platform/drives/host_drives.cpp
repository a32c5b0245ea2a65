// The drives' directories and the two DIR command forms. FAT images and
// floppies are read with mdir (an argument vector, never a shell), directory
// drives with std::filesystem and statvfs; both give a DriveListing, which is
// written in the MS-DOS 3.x listing form the catalogue's parser reads.
#include "platform/drives/host_drives.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/host/dos_error.h"
#include "platform/drives/mdir_reader.h"
#include "platform/drives/mtools_messages.h"
#include "platform/host/process.h"
#include "platform/drives/short_names.h"

namespace korv {

namespace {

namespace fs = std::filesystem;

// mdir's layout pinned whatever the user's mtools set-up says: English
// messages, names as UTF-8 of code page 437 (so every byte of a short name
// comes back), four-digit years, the 24-hour clock, no lower-casing.

std::string DriveName(char letter) { return std::string(1, letter) + ":"; }

// A directory that cannot be read answers as a drive would: gone is not
// ready, the rest by the errno table.
[[noreturn]] void ThrowDirectoryError(const std::error_code& ec, char letter) {
  int err = ec.value();
  int code = (err == ENOENT || err == ENOTDIR) ? kDriveNotReady : DosCodeFromErrno(err);
  throw DosError(code, "drive " + DriveName(letter) + " (" + ec.message() + ")");
}

void SetTimes(DirectoryEntry& e, std::time_t when) {
  std::tm local{};
  if (!localtime_r(&when, &local)) return;
  e.year = local.tm_year + 1900;
  e.month = local.tm_mon + 1;
  e.day = local.tm_mday;
  e.hour = local.tm_hour;
  e.minute = local.tm_min;
}

// On a mounted FAT floppy the kernel shows hidden and system files like any
// other; their attributes tell. Elsewhere the query fails and nothing is
// hidden but dot files.
bool FatHiddenOrSystem(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  __u32 attributes = 0;
  bool hidden = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 && (attributes & (ATTR_HIDDEN | ATTR_SYS));
  ::close(fd);
  return hidden;
}

DriveListing ReadDirectoryDrive(const std::string& path, char letter) {
  DriveListing listing;
  listing.drive = letter;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) ThrowDirectoryError(ec, letter);

  struct HostEntry {
    std::string name;
    struct stat st;
  };
  std::vector<HostEntry> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // dot files are the host's hidden files
    HostEntry entry{name, {}};
    if (stat(it->path().c_str(), &entry.st) != 0) continue;  // a dangling link
    if (!S_ISREG(entry.st.st_mode) && !S_ISDIR(entry.st.st_mode)) continue;
    if (FatHiddenOrSystem(it->path())) continue;
    found.push_back(std::move(entry));
  }
  if (ec) ThrowDirectoryError(ec, letter);
  std::sort(found.begin(), found.end(), [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });

  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  std::vector<ShortName> shortNames = ShortNamesFor(names);
  for (std::size_t i = 0; i < found.size(); ++i) {
    DirectoryEntry e;
    e.name = shortNames[i].name;
    e.extension = shortNames[i].extension;
    e.isDirectory = S_ISDIR(found[i].st.st_mode);
    e.size = e.isDirectory ? 0 : static_cast<std::uint64_t>(found[i].st.st_size);
    SetTimes(e, found[i].st.st_mtime);
    listing.entries.push_back(std::move(e));
  }

  struct statvfs vfs {};
  if (statvfs(path.c_str(), &vfs) == 0) {
    listing.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
  }
  return listing;
}

DriveListing ReadWithMdir(const DriveTarget& target, const std::string& program, std::chrono::milliseconds limit) {
  std::string what = "drive " + DriveName(target.letter);
  std::vector<std::string> argv = {program};
  // The view outlives the run: a map's targets share their images; a
  // target made without one gets images of its own for this reading.
  std::shared_ptr<DriveImages> images = target.images ? target.images : std::make_shared<DriveImages>();
  if (target.kind == DriveKind::Image) {
    argv.insert(argv.end(), {"-i", images->View(target.path, what).mtoolsPath, "::"});
  } else {
    argv.push_back(std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(target.letter)))) + ":");
  }
  // A reading of a drive ends when the program is asked to end, as every
  // other wait does (a floppy that never answers keeps no one waiting).
  ProcessResult run = RunProcess(argv, MdirEnvironment(), {}, limit, 0, OutputKept::Kept, WaitEnds::OnRequestToEnd);
  if (!run.started) throw DosError(kDeviceIoError, what + " (mdir could not be run)");
  if (run.ended) throw DosError(kDriveNotReady, what + " (the reading was ended: the program is asked to end)");
  if (run.timedOut) throw DosError(kDriveNotReady, what + " (no answer)");
  if (run.exitStatus != 0) throw DosError(DosCodeFromMtoolsMessages(run.err), what + " " + MtoolsFailureText(run.err));
  MdirReading reading = ReadMdirOutput(run.out, target.letter);
  // A directory that could not be read to its end has no free-bytes line.
  if (!reading.sawFreeBytes) throw DosError(kMediaError, what + " (" + run.err + ")");
  return reading.listing;
}

// Bytes that would break the listing's lines (line ends, the end-of-file
// mark of DOS text files, and a tab, which the reader strips as a blank at
// the start of a line) are shown as '_'; every other byte stays.
void AppendField(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  for (char c : text) out += (c == '\r' || c == '\n' || c == '\x1a' || c == '\0' || c == '\t') ? '_' : c;
  out.append(width - text.size(), ' ');
}

std::string Field(std::string_view text, std::size_t width) {
  std::string out;
  AppendField(out, text, width);
  return out;
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// A number right-aligned in `width` columns (printf's %*llu).
void AppendNumber(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (width > n) out.append(width - n, ' ');
  while (n > 0) out += digits[--n];
}

// 0..99 as two digits (printf's %02d).
void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

std::string HeadingLines(const DriveListing& listing) {
  std::string out = "\r\n Volume in drive ";
  out += listing.drive;
  if (listing.label) out += " is " + Field(*listing.label, 11);
  else out += " has no label";
  out += "\r\n Directory of  ";
  out += listing.drive;
  out += ":\\\r\n\r\n";
  return out;
}

// Figures past nine digits would lengthen the lines beyond the form.
constexpr std::uint64_t kLargestFigure = 999999999;

void AppendSummaryLine(std::string& out, const DriveListing& listing) {
  AppendNumber(out, std::min<std::uint64_t>(listing.entries.size(), kLargestFigure), 9);
  out += " File(s) ";
  AppendNumber(out, std::min(listing.freeBytes, kLargestFigure), 9);
  out += " bytes free";
}

std::string SummaryLine(const DriveListing& listing) {
  std::string out;
  AppendSummaryLine(out, listing);
  return out;
}

// "NAME     EXT     1234  3-17-87  12:00p": the name and extension fields,
// the size (or <DIR>), the date and the 12-hour time.
void AppendEntryLine(std::string& out, const DirectoryEntry& e) {
  AppendField(out, e.name, 8);
  out += ' ';
  AppendField(out, e.extension, 3);
  if (e.isDirectory) out += " <DIR>   ";
  else AppendNumber(out, std::min<std::uint64_t>(e.size, kLargestFigure), 9);
  const int hour = Clamp(e.hour, 0, 23);
  out += "  ";
  AppendNumber(out, static_cast<std::uint64_t>(Clamp(e.month, 1, 12)), 2);
  out += '-';
  AppendTwoDigits(out, Clamp(e.day, 1, 31));
  out += '-';
  AppendTwoDigits(out, ((e.year % 100) + 100) % 100);
  out += "  ";
  AppendNumber(out, static_cast<std::uint64_t>(hour % 12 == 0 ? 12 : hour % 12), 2);
  out += ':';
  AppendTwoDigits(out, Clamp(e.minute, 0, 59));
  out += hour < 12 ? 'a' : 'p';
}

// Teletype output as the command interpreter's own: each character takes the
// colour of the cell it lands on, as the PC's BIOS does in text mode.
void Put(VideoBuffer& video, std::string_view text) {
  for (char c : text) {
    if (c == '\r') continue;
    const Cell& here = video.At(video.cursorRow(), video.cursorCol());
    if (c == '\n') video.LineEnd(here.attr);
    else video.PutChar(static_cast<std::uint8_t>(c), here.attr);
  }
}

void ShowWideListing(const DriveListing& listing, VideoBuffer& video) {
  Put(video, HeadingLines(listing));
  std::size_t column = 0;
  for (const auto& e : listing.entries) {
    if (column > 0) Put(video, "    ");
    Put(video, Field(e.name, 8) + " " + Field(e.extension, 3));
    if (++column == 5) {
      Put(video, "\n");
      column = 0;
    }
  }
  if (column > 0) Put(video, "\n");
  Put(video, SummaryLine(listing) + "\n");
}

enum class DirForm { ToFiledat, Wide };

struct DirCommand {
  char drive;
  DirForm form;
};

// Exactly "DIR X: > FILEDAT" or "DIR X:/W" for a drive A to E: the two lines
// the programs issue. This is no general command interpreter.
std::optional<DirCommand> ParseDirCommand(const std::string& line) {
  if (line.size() < 7 || line.compare(0, 4, "DIR ") != 0 || line[4] < 'A' || line[4] > 'E' || line[5] != ':') {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(line).substr(6);
  if (rest == " > FILEDAT") return DirCommand{line[4], DirForm::ToFiledat};
  if (rest == "/W") return DirCommand{line[4], DirForm::Wide};
  return std::nullopt;
}

// What identifies the medium a reading came from: the image or directory
// as the host sees it now. A link swapped to another image, or a directory
// whose entries changed, gives another stamp.
std::string MediumStamp(const DriveTarget& target) {
  std::string stamp = std::to_string(static_cast<int>(target.kind)) + ":" + target.path;
  struct stat st {};
  if (!target.path.empty() && stat(target.path.c_str(), &st) == 0) {
    stamp += ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
             ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return stamp;
}

}  // namespace

// mdir's layout pinned whatever the user's mtools set-up says: English
// messages, names as UTF-8 of code page 437 (so every byte of a short name
// comes back), four-digit years, the 24-hour clock, no lower-casing.
const std::vector<std::string>& MdirEnvironment() {
  static const std::vector<std::string> environment = {
      "LC_ALL=C.UTF-8",           "MTOOLS_SKIP_CHECK=1",           "DEFAULT_CODEPAGE=437",
      "MTOOLS_DATE_STRING=yyyy-mm-dd", "MTOOLS_TWENTY_FOUR_HOUR_CLOCK=1", "MTOOLS_LOWER_CASE=0",
      "MTOOLS_DOTTED_DIR=0",
  };
  return environment;
}

DriveListing HostDrives::ReadDrive(char drive, std::string* stamp) {
  if (drive < 'A' || drive > 'E') throw DosError(kDriveNotReady, "drive " + DriveName(drive) + " (no such drive)");
  DriveTarget target = drives_.Resolve(drive);
  if (stamp) *stamp = MediumStamp(target);
  ++readings_;
  if (target.kind == DriveKind::Directory) return ReadDirectoryDrive(target.path, target.letter);
  return ReadWithMdir(target, mdirProgram, mtoolsLimit);
}

DriveListing HostDrives::List(char drive) {
  lastReading_.reset();
  std::string stamp;
  DriveListing listing = ReadDrive(drive, &stamp);
  lastReading_ = Reading{listing, stamp};
  return listing;
}

void HostDrives::RunCommand(const std::string& commandLine, VideoBuffer& video) {
  std::optional<DirCommand> command = ParseDirCommand(commandLine);
  if (!command) throw DosError(kDeviceIoError, "command \"" + commandLine + "\" (not a DIR form this PC runs)");

  // The reading of the file list just shown serves the listing file, so the
  // two agree and the floppy is read once; a reading is used at most once.
  std::optional<Reading> cached;
  cached.swap(lastReading_);
  if (command->form == DirForm::ToFiledat && cached && cached->listing.drive == command->drive &&
      cached->stamp == MediumStamp(drives_.Resolve(command->drive))) {
    files_.WriteScratch("FILEDAT", FormatDirListing(cached->listing));
    return;
  }
  DriveListing listing = ReadDrive(command->drive, nullptr);
  if (command->form == DirForm::ToFiledat) files_.WriteScratch("FILEDAT", FormatDirListing(listing));
  else ShowWideListing(listing, video);
}

std::string FormatDirListing(const DriveListing& listing) {
  std::string out = HeadingLines(listing);
  out.reserve(out.size() + (listing.entries.size() + 1) * 41);
  for (const auto& e : listing.entries) {
    AppendEntryLine(out, e);
    out += "\r\n";
  }
  AppendSummaryLine(out, listing);
  out += "\r\n";
  return out;
}

}  // namespace korv
