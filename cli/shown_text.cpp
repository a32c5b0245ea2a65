// Stored fields as shown text.
#include "cli/shown_text.h"

#include "platform/cp437.h"

namespace korv::cli {

namespace {

std::string TrimBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && text[begin] == ' ') ++begin;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string MeantCp437(std::string_view stored) { return MeantText(stored); }

std::string NamePart(const DiskFileEntry& file) { return TrimBlanks(file.name); }
std::string ExtensionPart(const DiskFileEntry& file) { return TrimBlanks(file.extension); }

std::string FileNameCp437(const DiskFileEntry& file) {
  std::string name = NamePart(file);
  std::string extension = ExtensionPart(file);
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::string Shown(std::string_view stored) { return Cp437ToUtf8(MeantText(stored)); }
std::string ShownFileName(const DiskFileEntry& file) { return Cp437ToUtf8(FileNameCp437(file)); }

std::string PadCp437(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string RightCp437(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

long FreeBytesValue(const Disk& disk) {
  std::string text = MeantText(disk.freeBytes);
  if (text.empty()) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

void AppendShown(std::string& out, std::string_view cp437) {
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
}

void AppendLine(std::string& out, std::string_view cp437Line) {
  std::size_t end = cp437Line.size();
  while (end > 0 && cp437Line[end - 1] == ' ') --end;
  AppendShown(out, cp437Line.substr(0, end));
  out += '\n';
}

}  // namespace korv::cli
