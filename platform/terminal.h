// The terminal of the real machine: ncursesw on /dev/tty. Shows the 80 x 25
// video buffer (CP437 glyphs, PC colours, border, cursor) and hands over
// what the keyboard sends. Restores the terminal when it goes, and offers
// an async-signal-safe restore for a process that is dying.
#pragma once

#include <cstdint>
#include <string>

#include "platform/video_buffer.h"

struct screen;
typedef struct screen SCREEN;

namespace korv {

class Terminal {
 public:
  // Opens /dev/tty and starts ncursesw on it. Without a terminal ok() is
  // false: nothing is drawn and reads only wait.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return screen_ != nullptr; }
  // Why there is no terminal, when there is none.
  const std::string& problem() const { return problem_; }

  // Draws the video buffer if anything shown changed, and refreshes.
  void Draw(const VideoBuffer& video);

  struct Input {
    enum Kind { Nothing, Character, KeyCode, Resized, HungUp } kind = Nothing;
    char32_t character = 0;
    int code = 0;
  };
  // One input event, waiting at most `waitMs` (negative: until one comes).
  Input Read(int waitMs);

  void Bell();

  // Ends ncursesw and gives the tty back as it was; safe to call twice.
  void Restore();

 private:
  struct Shown {
    std::uint64_t generation = 0;
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    int cursorStart = 0, cursorStop = 0;
    bool colourOn = true;
    int border = 0;
    int lines = 0, cols = 0;
    bool operator==(const Shown&) const = default;
  };
  struct Look {
    unsigned attrs = 0;
    short pair = 0;
    bool blank = false;  // foreground and background look the same
  };

  void Start();
  void SetUpColours();
  void BindKeys();
  void PrepareSignalRestore(int fd);
  Look LookOf(std::uint8_t attribute, bool colourOn) const;
  short BorderPair(int border, bool colourOn) const;
  short GreyPair() const;
  void PutCell(int y, int x, char32_t glyph, unsigned attrs, short pair);
  void DrawScreen(const VideoBuffer& video);
  void DrawNotice();
  void ShowCursor(int visibility);

  enum class Palette { None, Eight, Sixteen };

  SCREEN* screen_ = nullptr;
  std::FILE* tty_ = nullptr;
  std::string problem_;
  Palette palette_ = Palette::None;
  short pairBase_ = 1;
  bool brightBorders_ = false;
  char32_t glyphs_[256] = {};
  Shown shown_;
  bool dirty_ = true;
  int cursorVisibility_ = -1;
};

// Puts the tty modes back and leaves the full-screen mode, using only
// async-signal-safe calls: for a process killed by a signal.
void RestoreTerminalFromSignal();

}  // namespace korv
