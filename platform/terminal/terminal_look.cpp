// The pure rules of showing the PC screen on a terminal.
#include "platform/terminal/terminal_look.h"

#include <array>

#include "platform/host/cp437.h"

namespace korv {

namespace {

// The bits of a PC colour number (0-15): the colour (0-7) and the bright bit.
constexpr int kColourBits = 7, kBrightBit = 8, kPcColourBits = kColourBits | kBrightBit;
// The bits of a PC attribute byte: the foreground colour in bits 0-3, the
// background colour in bits 4-6, blink in bit 7.
constexpr int kAttributeForeground = kPcColourBits;
constexpr int kAttributeBackgroundShift = 4, kAttributeBackground = kColourBits;
constexpr int kAttributeBlink = 0x80;

}  // namespace

int AnsiColour(int pcColour) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white.
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  pcColour &= kPcColourBits;
  return kAnsi[pcColour & kColourBits] + (pcColour & kBrightBit);
}

int PcRgbOfAnsiColour(int ansiColour) {
  static constexpr std::array<int, 16> kPcRgb = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return kPcRgb[AnsiColour(ansiColour)];  // the swap of red and blue is its own inverse
}

namespace {

// Greys with the colour signal off: black stays black, bright black is dark
// grey, the other dark colours grey, the other bright ones bright white.
int GreyForeground(int pc) {
  if (pc == 0) return 0;
  if (pc == 8) return 8;
  return pc < 8 ? 7 : 15;
}

}  // namespace

CellLook LookOf(Attribute attribute, bool colourOn, Palette palette) {
  int fg = attribute & kAttributeForeground;
  int bg = (attribute >> kAttributeBackgroundShift) & kAttributeBackground;
  CellLook look;
  look.blink = (attribute & kAttributeBlink) != 0;
  if (!colourOn) {
    fg = GreyForeground(fg);
    bg = bg == 7 ? 7 : 0;
    if (bg == 7 && (fg == 7 || fg == 15)) fg = 0;  // reversed text stays readable
  }
  look.blank = fg == bg;  // the same colour: only the background shows
  if (palette == Palette::None) {
    // Light text on dark, or dark on light (reverse); bright is bold.
    bool lightBackground = bg == 7;
    look.reverse = lightBackground;
    look.bold = fg >= 8 && fg != 8;
    look.foreground = 7;
    look.background = 0;
    return look;
  }
  look.background = AnsiColour(bg);
  if (palette == Palette::Sixteen) {
    look.foreground = AnsiColour(fg);
  } else {
    look.foreground = AnsiColour(fg & kColourBits);
    look.bold = (fg & kBrightBit) != 0;
  }
  return look;
}

int BorderColour(int pcBorder, bool colourOn, Palette palette) {
  if (!colourOn || palette == Palette::None) return 0;
  int ansi = AnsiColour(pcBorder);
  return palette == Palette::Sixteen ? ansi : (ansi & kColourBits);
}

Placement PlaceScreen(int lines, int cols) {
  Placement p;
  p.fits = lines >= VideoBuffer::kRows && cols >= VideoBuffer::kCols;
  if (!p.fits) return p;
  p.top = (lines - VideoBuffer::kRows) / 2;
  p.left = (cols - VideoBuffer::kCols) / 2;
  return p;
}

std::vector<std::string> SmallTerminalNotice(int lines, int cols) {
  return {
      "The terminal is too small:",
      std::to_string(cols) + " x " + std::to_string(lines) + ".",
      "It needs 80 x 25.",
      "Please enlarge it.",
  };
}

int CursorVisibility(bool visible, int startLine, int stopLine) {
  if (!visible) return 0;
  bool block = startLine > stopLine || stopLine - startLine >= 3;
  return block ? 2 : 1;
}

int CursorShape(int startLine, int stopLine) { return startLine <= 3 || startLine > stopLine ? 2 : 1; }

namespace {

bool IsBlankByte(std::uint8_t b) { return b == ' ' || b == 0 || b == 255; }

}  // namespace

std::string LastScreenUtf8(const VideoBuffer& video) {
  std::vector<std::string> rows;
  int last = 0;
  for (int r = 1; r <= VideoBuffer::kRows; ++r) {
    std::string bytes = video.RowText(r);
    std::size_t end = bytes.size();
    while (end > 0 && IsBlankByte(static_cast<std::uint8_t>(bytes[end - 1]))) --end;
    bytes.resize(end);
    if (!bytes.empty()) last = r;
    rows.push_back(Cp437ToUtf8(bytes));
  }
  std::string out;
  for (int r = 0; r < last; ++r) {
    out += rows[static_cast<std::size_t>(r)];
    out += '\n';
  }
  return out;
}

std::string ReportForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
              static_cast<std::uint8_t>(text[i + 1]) <= 0x9F;
    if (c1) {
      out += '?';
      ++i;
    } else if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) {
      out += '?';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace korv
