// KORVANE.SRC: tab-separated lines, the path last, with tab, line end and
// backslash written as \t, \n and \\ so any path fits on one line.
#include "index/disk_sources.h"

#include <map>

#include "store/text_rules.h"
#include "index/content_hash.h"
#include "index/disk_block.h"
#include "platform/host/dos_error.h"

namespace korv {

namespace {

// Escaping the backslash itself keeps the form reversible: C:\temp is written C:\\temp, so its \t
// is not read back as a tab. A carriage return is written as \r.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Undoes Escaped in one pass, taking each backslash together with the character after it. A lone
// backslash at the end is kept, and before any other character the backslash is dropped.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::optional<DiskSource> ParseLine(std::string_view line) {
  DiskSource source;
  std::string_view fields[4];
  // Three tabs are cut off the front and the rest is the path; a line with fewer tabs is refused.
  for (int i = 0; i < 3; ++i) {
    auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[3] = line;
  // At most three digits keep the number within 999 and the sum below from overflowing; "007"
  // reads as 7.
  if (fields[0].empty() || fields[0].size() > 3) return std::nullopt;
  for (char c : fields[0]) {
    if (c < '0' || c > '9') return std::nullopt;
    source.number = source.number * 10 + (c - '0');
  }
  source.contentHash = fields[1];
  source.namesHash = fields[2];
  source.path = Unescaped(fields[3]);
  // Disk 0 and a missing content hash refuse the line; an empty names hash or path does not.
  if (source.number == 0 || source.contentHash.empty()) return std::nullopt;
  return source;
}

}  // namespace

std::vector<DiskSource> ReadDiskSources(FileSystem& files, const std::string& drivePrefix) {
  const std::string name = drivePrefix + kDiskSourcesFile;
  if (!files.Exists(name)) return {};
  std::string bytes = files.ReadWhole(name);
  std::vector<DiskSource> sources;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // A last line without its line end is still read.
    if (end == std::string::npos) end = bytes.size();
    if (auto source = ParseLine(std::string_view(bytes).substr(start, end - start))) sources.push_back(*source);
    start = end + 1;
  }
  return sources;
}

void WriteDiskSources(FileSystem& files, const std::vector<DiskSource>& sources, const std::string& drivePrefix) {
  std::map<int, const DiskSource*> byNumber;
  // The map holds pointers into `sources`, so nothing is copied; a later line for the same number
  // replaces the earlier pointer, and the map's order gives the number order.
  for (const DiskSource& s : sources) byNumber[s.number] = &s;
  std::string bytes;
  for (const auto& [number, s] : byNumber) {
    bytes += std::to_string(number) + "\t" + s->contentHash + "\t" + s->namesHash + "\t" + Escaped(s->path) + "\n";
  }
  files.ReplaceWhole(drivePrefix + kDiskSourcesFile, bytes);
}

// Lines on file hold this 16-character cut, so a change to the cut or to the text hashed would
// make SourceOfDisk reject them.
std::string SourceLineNamesHash(const std::vector<std::string>& fileEntries) {
  return ContentHash(FileNamesText(fileEntries)).substr(0, 16);
}

// Has to agree with the overload above for the same disk; FileNamesText pads both fields to full
// length here for that.
std::string SourceLineNamesHash(const Disk& disk) { return ContentHash(FileNamesText(disk)).substr(0, 16); }

std::optional<DiskSource> SourceOfDisk(const std::vector<DiskSource>& sources, const std::optional<Disk>& onFile) {
  if (!onFile) return std::nullopt;
  std::optional<DiskSource> found;
  for (const DiskSource& s : sources) {
    // The search runs on to the last line of the number, as WriteDiskSources would keep it. Only
    // that line is then checked against the names on file; an earlier one is not tried instead.
    if (s.number == onFile->number) found = s;
  }
  if (found && found->namesHash != SourceLineNamesHash(*onFile)) return std::nullopt;
  return found;
}

}  // namespace korv
