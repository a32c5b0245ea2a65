// The bytes that bring a terminal from what it shows to the video buffer:
// the cells that changed since the last frame (or every cell and the
// border), each in its look and its glyph, the cursor put where the buffer
// has it and shown or hidden, all in one string for one write. The
// terminal's own sequences (cursor addressing, attributes, colours, cursor
// visibility) come from its terminfo entry through TerminalSequences; the
// writer knows no terminal type.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/drawn_screen.h"
#include "platform/terminal/terminal_look.h"
#include "platform/terminal/video_buffer.h"

namespace korv {

struct TerminalSequences {
  // The cursor to 0-based terminal row and column (cup).
  std::function<std::string(int row, int col)> move;
  // Foreground and background colour n (setaf and setab); empty functions
  // for a terminal without colours.
  std::function<std::string(int colour)> foreground, background;
  std::string normal;  // every attribute off, colours back to the terminal's own (sgr0)
  std::string bold, blink, reverse;
  std::string hideCursor, normalCursor, veryVisibleCursor;  // civis, cnorm, cvvis
  // The single-byte character `ch` written `count` times (rep); an empty
  // function where the terminal cannot repeat.
  std::function<std::string(int ch, int count)> repeat;
  // Automatic margins off and on again (rmam, smam), for the bottom right
  // cell of a terminal that scrolls after writing it.
  std::string marginsOff, marginsOn;
  // Where margins cannot be switched off, the bottom right cell is painted
  // by inserting: insert mode on and off (smir, rmir), or the insertion of
  // one blank (ich1, or ich with 1).
  std::string insertOn, insertOff, insertOne;
  // The cursor's shape (Ss with a DECSCUSR number: 1 block, 3 underline,
  // both blinking) and the terminal's own shape back (Se); an empty
  // function where the terminal cannot set it.
  std::function<std::string(int shape)> cursorShape;
  std::string cursorShapeReset;
  bool autoMargins = false;      // am: a glyph in the last column moves the cursor on
  bool eatsNewline = false;      // xenl: ... but not before the next glyph
  bool moveInStandout = true;    // msgr: the cursor may move with attributes on
  // The attributes the terminal cannot show together with colours (ncv's
  // bits: reverse 4, blink 8, bold 32).
  int noColourVideo = 0;
  // The bytes of each CP437 byte's glyph in the terminal's encoding.
  std::array<std::string, 256> glyphs;
};

class ScreenWriter {
 public:
  explicit ScreenWriter(TerminalSequences sequences);

  // How cells look: the palette, and for a terminal that takes colours as
  // RGB values (direct colour) the PC's own colours.
  void SetPalette(Palette palette, bool directColour);

  // The bytes of one frame: the terminal is `lines` x `cols`, the 80 x 25
  // area stands at `at` (it must fit). `whole`: every cell and the border
  // are written, whatever the terminal shows (after a resize, a stop, the
  // notice); else the cells that changed, and the border when its colour
  // did. Empty when nothing changed. No frame assumes the terminal's
  // attributes are still the writer's: another program may have written
  // to the terminal since (a colour reset, a message), so the first cell
  // of a frame sets its look whole.
  const std::string& Frame(const VideoBuffer& video, const Placement& at, int lines, int cols, bool whole);

  // The notice of a terminal too small for the screen: its `text` lines
  // centred on a blank terminal of `lines` x `cols`, the cursor hidden.
  const std::string& Notice(const std::vector<std::string>& text, int lines, int cols);

  // The terminal's attributes back to its own (before another writer takes
  // over, or the program ends), and its own cursor shape where the writer
  // set one; the bytes to send.
  std::string Normal();

  // Someone else wrote to the terminal: its cells, look, cursor place and
  // visibility are unknown, and the next frame must be whole. (A whole
  // frame forgets them first itself.)
  void Forget();

 private:
  // A look as a number: foreground (0-15 or an RGB value's index), background,
  // attributes; kUnknown when the terminal's is not known.
  static constexpr int kUnknown = -1;
  static constexpr int kPlain = -2;  // look_: every attribute off (sgr0 sent)
  int LookKey(const CellLook& look) const;
  int BlankKey(const CellLook& look) const;
  // How a cell is written: its look key and its glyph's bytes (a blank:
  // the writer's own blank glyph).
  struct Shown {
    int look;
    const std::string* glyph;
  };
  Shown ShownOf(const Cell& cell);
  const std::string& LookBytes(int key);
  void Put(int y, int x, int lookKey, const std::string& glyph, int lines, int cols);
  void Write(int y, int x, int lookKey, const std::string& glyph, int lines, int cols);
  bool Continues(int look, const std::string& glyph) const;
  void FlushRun();
  const std::string& Address(int y, int x);
  void MoveTo(int y, int x);
  void BridgeTo(const VideoBuffer& video, const Placement& at, int y, int x);
  void PaintBorder(const VideoBuffer& video, const Placement& at, int lines, int cols);
  void AppendCursorTo(int visibility, int shape);
  void PaintLastCell(int y, int x, int lookKey, const std::string& glyph);

  TerminalSequences seq_;
  Palette palette_ = Palette::None;
  bool direct_ = false;
  bool colourOn_ = true;
  // Each attribute's look key for colourOn_ (with a bit for a blank), or
  // kUnknown.
  std::array<int, 256> attrKey_{};
  std::array<int, 256> blankKey_{};  // the look of a blank in each attribute
  std::vector<std::string> lookBytes_;
  std::vector<bool> lookKnown_;
  DrawnScreen drawn_;
  std::string out_;
  int look_ = kUnknown;
  int row_ = kUnknown, col_ = kUnknown;  // where the terminal's cursor is
  int visibility_ = kUnknown;
  int shape_ = kUnknown;  // the cursor shape last set (Ss)
  // The cell left of the terminal's bottom right one as last written: an
  // insertion there paints the bottom right cell.
  int beforeLastLook_ = kUnknown;
  const std::string* beforeLastGlyph_ = nullptr;
  int border_ = kUnknown;  // the border colour painted
  std::vector<std::string> addresses_;  // cup of each cell, made on first use
  int addressLines_ = 0, addressCols_ = 0;
  std::string blankGlyph_ = " ";
  std::array<bool, 256> blankGlyphs_{};  // the bytes whose glyph is a blank
  // Cells held back: `count` cells of `glyph` from row y, column x, in
  // look `look`, on a terminal of `lines` x `cols`.
  struct Run {
    int y = 0, x = 0, count = 0, look = 0;
    const std::string* glyph = nullptr;
    int lines = 0, cols = 0;
  };
  Run run_;
};

}  // namespace korv
