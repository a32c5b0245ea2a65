// The chunked HTML writer and the escaping table it shares with
// AppendHtmlText.
#include "cli/html_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "index/disk.h"
#include "platform/host/cp437.h"

namespace korv::cli {

namespace {

// What one CP437 byte becomes: the UTF-8 of its glyph, or the entity of
// the four characters that HTML gives a meaning.
struct Glyph {
  char bytes[6] = {};
  std::uint8_t size = 0;
  bool plain = false;  // the byte stands for itself
};
constexpr std::size_t kLongestGlyph = sizeof Glyph{}.bytes;

const std::array<Glyph, 256>& HtmlGlyphs() {
  static const std::array<Glyph, 256> glyphs = [] {
    std::array<Glyph, 256> table;
    for (int b = 0; b < 256; ++b) {
      std::string text;
      AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
      if (b == '&') text = "&amp;";
      if (b == '<') text = "&lt;";
      if (b == '>') text = "&gt;";
      if (b == '"') text = "&quot;";
      Glyph& glyph = table[static_cast<std::size_t>(b)];
      std::memcpy(glyph.bytes, text.data(), text.size());
      glyph.size = static_cast<std::uint8_t>(text.size());
      glyph.plain = text.size() == 1 && static_cast<unsigned char>(text[0]) == b;
    }
    return table;
  }();
  return glyphs;
}

// Writes the HTML of `cp437` at `out`, which has room for kLongestGlyph
// bytes a character; returns the end.
char* EscapeInto(char* out, std::string_view cp437) {
  const std::array<Glyph, 256>& glyphs = HtmlGlyphs();
  for (char c : cp437) {
    const Glyph& glyph = glyphs[static_cast<std::uint8_t>(c)];
    if (glyph.plain) {
      *out++ = c;
      continue;
    }
    std::memcpy(out, glyph.bytes, kLongestGlyph);
    out += glyph.size;
  }
  return out;
}

}  // namespace

HtmlWriter::HtmlWriter(Sink sink, std::size_t chunkBytes) : sink_(std::move(sink)), buffer_(chunkBytes, '\0') {}

void HtmlWriter::MakeRoom(std::size_t bytes) {
  Flush();
  if (buffer_.size() < bytes) buffer_.resize(bytes);
}

void HtmlWriter::PutText(std::string_view cp437) {
  // A whole glyph is copied at a time, so the last one needs its full width.
  char* start = Room(cp437.size() * kLongestGlyph + kLongestGlyph);
  used_ += static_cast<std::size_t>(EscapeInto(start, cp437) - start);
}

void HtmlWriter::PutMeantText(std::string_view cp437) {
  for (std::size_t from = 0; from < cp437.size();) {
    std::size_t at = from;
    while (at < cp437.size() && MeantChar(cp437[at]) == cp437[at]) ++at;
    PutText(cp437.substr(from, at - from));
    if (at == cp437.size()) break;
    const char shown = MeantChar(cp437[at]);
    PutText(std::string_view(&shown, 1));
    from = at + 1;
  }
}

void HtmlWriter::PutNumber(long value) {
  char* start = Room(24);
  used_ += static_cast<std::size_t>(std::to_chars(start, start + 24, value).ptr - start);
}

void HtmlWriter::Flush() {
  if (used_ == 0) return;
  sink_(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void AppendHtmlText(std::string& out, std::string_view cp437) {
  std::size_t at = out.size();
  out.resize(at + cp437.size() * kLongestGlyph + kLongestGlyph);
  out.resize(static_cast<std::size_t>(EscapeInto(out.data() + at, cp437) - out.data()));
}

}  // namespace korv::cli
