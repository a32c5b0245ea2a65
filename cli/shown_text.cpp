// Stored fields as shown text.
#include "cli/shown_text.h"

#include <array>

#include "platform/host/cp437.h"

namespace korv::cli {

namespace {

// Converts between stored CP437 fields and UTF-8. Going out, text is first trimmed, cut or padded
// as CP437, where a byte is a character, and then mapped through one shared glyph table by
// AppendShown. Cp437FromUtf8 goes the other way and gives nothing at all if one character fails.
// ShownHostName takes names that are meant to be UTF-8 already and replaces only what must not
// reach the output.
std::string TrimBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && text[begin] == ' ') ++begin;
  return std::string(text.substr(begin, end - begin));
}

// The UTF-8 of every CP437 byte, made once from the code's one table.
const std::array<std::string, 256>& Utf8Glyphs() {
  // A function-local static is filled on the first call, and the language makes that safe with
  // several threads; later calls just return the reference.
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) AppendUtf8(table[b], Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    return table;
  }();
  return glyphs;
}

}  // namespace

std::string MeantCp437(std::string_view stored) { return MeantText(stored); }

// Only the outer blanks go: "MY FILE " gives "MY FILE".
std::string NamePart(const DiskFileEntry& file) { return TrimBlanks(file.name); }
std::string ExtensionPart(const DiskFileEntry& file) { return TrimBlanks(file.extension); }

std::string FileNameCp437(const DiskFileEntry& file) {
  std::string name = NamePart(file);
  std::string extension = ExtensionPart(file);
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::string Shown(std::string_view stored) {
  std::string out;
  AppendShown(out, MeantText(stored));
  return out;
}

std::string ShownFileName(const DiskFileEntry& file) {
  std::string out;
  AppendShown(out, FileNameCp437(file));
  return out;
}

// Text shorter than `width` is allowed, since substr stops at the end: "A.TXT" at width 12 gets 7
// blanks.
std::string PadCp437(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string RightCp437(std::string_view text, std::size_t width) {
  // Returning early also keeps the unsigned subtraction below from wrapping round.
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

long FreeBytesValue(const Disk& disk) {
  std::string text = MeantText(disk.freeBytes);
  if (text.empty()) return -1;
  long value = 0;
  for (char c : text) {
    // One character that is not a digit, an inner blank or a sign included, makes the whole field
    // -1 rather than a partial number.
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The high bits of the lead byte give the length: 110 means 2 bytes, 1110 means 3, 11110 means
    // 4. A continuation byte in this place gives 0 and ends the conversion.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) return std::nullopt;
    // The mask drops the length bits. For C3 A9, C3 & 1F leaves 3, and the loop makes (3 << 6) |
    // 29 = E9, which is U+00E9.
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    std::optional<std::uint8_t> byte = UnicodeToCp437(codePoint);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

void AppendShown(std::string& out, std::string_view cp437) {
  const std::array<std::string, 256>& glyphs = Utf8Glyphs();
  for (char c : cp437) {
    // Bytes from 80 up fail this test whether char is signed or not, and the cast below turns them
    // into an index from 0 to 255. Control bytes and 7F go through the table too.
    if (c >= ' ' && c < 0x7F) out += c;
    else out += glyphs[static_cast<std::uint8_t>(c)];
  }
}

std::string ShownHostName(std::string_view name) {
  const std::array<std::string, 256>& glyphs = Utf8Glyphs();
  std::string out;
  out.reserve(name.size());
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = byte(i);
    if (c < 0x20 || c == 0x7F) {
      out += glyphs[c];
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, 0 for none.
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // The length is checked against the end of the name first, so the reads of the following bytes
    // stay inside it.
    bool whole = length > 0 && i + length <= name.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (byte(i + k) & 0xC0) == 0x80;
    if (whole && length == 3 && c == 0xE0) whole = byte(i + 1) >= 0xA0;       // no overlong form
    if (whole && length == 3 && c == 0xED) whole = byte(i + 1) < 0xA0;        // no surrogate
    if (whole && length == 4 && c == 0xF0) whole = byte(i + 1) >= 0x90;       // no overlong form
    if (whole && length == 4 && c == 0xF4) whole = byte(i + 1) < 0x90;        // not past U+10FFFF
    const bool c1 = whole && c == 0xC2 && byte(i + 1) < 0xA0;                 // U+0080-U+009F
    if (!whole || c1) {
      out += "\xEF\xBF\xBD";
      // A C1 control is a complete two-byte sequence and is skipped whole. After a malformed lead
      // only one byte is skipped, so the next is judged afresh: C3 41 gives U+FFFD and then "A".
      i += c1 ? 2 : 1;
      continue;
    }
    out.append(name.substr(i, length));
    i += length;
  }
  return out;
}

// Takes CP437 only, as text already in UTF-8 would be converted a second time. Blanks are cut
// before conversion, and a line of nothing but blanks becomes an empty line.
void AppendLine(std::string& out, std::string_view cp437Line) {
  std::size_t end = cp437Line.size();
  while (end > 0 && cp437Line[end - 1] == ' ') --end;
  AppendShown(out, cp437Line.substr(0, end));
  out += '\n';
}

}  // namespace korv::cli
