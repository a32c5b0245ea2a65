// How the terminal shows the PC screen, as pure rules: PC colour numbers to
// the terminal's, the grey rendering with the colour signal off, 8 or 16
// colour terminals, where the 80 x 25 area sits in a larger terminal, the
// cursor shape, and the last screen left on the normal screen at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/video_buffer.h"

namespace korv {

// The terminal's (ANSI) number of a PC colour 0-15. The PC counts blue as 1
// and red as 4; ANSI the other way round. Bright colours keep their +8.
int AnsiColour(int pcColour);

// The red, green and blue (0xRRGGBB) of the PC's colour shown as ANSI
// colour `ansiColour` (0-15), for terminals that take colours as RGB values.
int PcRgbOfAnsiColour(int ansiColour);

// What a terminal can show.
enum class Palette {
  None,     // no colours: bold, reverse and blink only
  Eight,    // 8 colours: a bright foreground is shown bold
  Sixteen,  // 16 colours or more: bright foregrounds as colours
};

// How one cell looks on a terminal, in ANSI colour numbers.
struct CellLook {
  int foreground = 7;  // 0-15 with Sixteen, 0-7 otherwise
  int background = 0;  // 0-7
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // Palette::None only: a light background
  bool blank = false;    // the glyph cannot be seen (same foreground and background)
  bool operator==(const CellLook&) const = default;
};

// The look of a PC attribute. With the colour signal off the screen is
// grey: foregrounds are black, grey, white or bright white, and the only
// background besides black is the light grey of reversed text.
CellLook LookOf(Attribute attribute, bool colourOn, Palette palette);

// The colour of the border around the 80 x 25 area (ANSI 0-15 with
// Sixteen, 0-7 otherwise); black with the colour signal off.
int BorderColour(int pcBorder, bool colourOn, Palette palette);

// Where the 80 x 25 area stands in a terminal of `lines` x `cols`:
// centred, with the border around it.
struct Placement {
  bool fits = false;
  int top = 0;   // 0-based terminal row of PC row 1
  int left = 0;  // 0-based terminal column of PC column 1
};
Placement PlaceScreen(int lines, int cols);

// The lines of the notice shown while the terminal is smaller than 80 x 25.
std::vector<std::string> SmallTerminalNotice(int lines, int cols);

// The cursor as the terminal shows it: 0 hidden, 1 underline, 2 block.
// A shape that covers most of the character cell (the main menu's 1 to 13)
// is a block.
int CursorVisibility(bool visible, int startLine, int stopLine);

// The cursor's shape on a terminal that can set it (DECSCUSR): 2 a block
// when the PC's cursor starts in the upper part of the character (scan line
// 3 or above, or split over the bottom and the top), 1 an underline when it
// starts lower. An entry's two modes differ so: the menu's block of lines
// 1-13 and the insert cursor 6-13, the default underline 6-7 and its
// insert cursor 3-7.
int CursorShape(int startLine, int stopLine);

// The last screen for the normal screen after the program ends: the rows
// up to the last one that is not blank, as UTF-8, trailing blanks removed,
// each ended by a line feed. Empty when the whole screen is blank.
std::string LastScreenUtf8(const VideoBuffer& video);

// A report for the normal screen with every control character that a
// terminal would act on (C0 but line feed and tab, DEL, and C1 as UTF-8)
// shown as '?': reports quote mtools' messages and names, which may hold
// bytes from a floppy.
std::string ReportForTerminal(std::string_view text);

}  // namespace korv
