// The terminal of the real machine: ncursesw on /dev/tty. Shows the 80 x 25
// video buffer (CP437 glyphs, PC colours, border, cursor) and hands over
// what the keyboard sends. ncursesw reads the keyboard, knows the terminal
// type (terminfo) and switches the terminal's modes; what is shown goes out
// as the changed cells in one write made by a ScreenWriter; ncurses itself
// never draws (terminal.cpp says why, and a test holds it). Restores the
// terminal when it goes, on exit(), and on a fatal signal; turns SIGINT,
// SIGTERM and SIGHUP into a request to end that the keyboard reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_look.h"
#include "platform/terminal/video_buffer.h"

struct screen;
typedef struct screen SCREEN;

namespace korv {

class Terminal {
 public:
  // Opens /dev/tty and starts ncursesw on it. Without a terminal ok() is
  // false: nothing is drawn and there is no keyboard.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return screen_ != nullptr; }
  // Why there is no terminal, when there is none.
  const std::string& problem() const { return problem_; }

  // Whether a Terminal would have a terminal to start on (/dev/tty opens,
  // terminfo knows TERM), found out without starting one: empty when it
  // would, else what problem() would say.
  static std::string Unavailable();

  // Draws the video buffer if anything shown changed, and refreshes.
  void Draw(const VideoBuffer& video);

  struct Input {
    enum Kind { Character, KeyCode, Resized } kind = Character;
    char32_t character = 0;
    int code = 0;
    // The terminal was too small for the screen when the key came: the
    // notice was up, and the screen the key would act on was not seen.
    bool tooSmall = false;
  };
  // Waits at most `waitSeconds` (negative: until something comes) for the
  // keyboard, a resize or a signal, then returns all input that is there.
  // Blocks in ppoll(): never spins.
  std::vector<Input> Read(double waitSeconds);

  // The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to end, or
  // 0; taking it clears it. A terminal that went away counts as SIGHUP.
  int TakeEndSignal();

  void Bell();

  // Ends ncursesw and gives the tty back as it was; safe to call twice.
  void Restore();

 private:
  struct Shown {
    std::uint64_t generation = 0;
    int cursorRow = 0, cursorCol = 0;
    bool pendingWrap = false;
    bool cursorVisible = false;
    int cursorStart = 0, cursorStop = 0;
    bool colourOn = true;
    int border = 0;
    int lines = 0, cols = 0;
    bool operator==(const Shown&) const = default;
  };

  void Start();
  void SetUpColours();
  void BindKeys();
  void MakeScreenWriter();
  void Send(const std::string& bytes);

  SCREEN* screen_ = nullptr;
  std::FILE* tty_ = nullptr;
  int fd_ = -1;
  bool hungUp_ = false;
  int emptyReads_ = 0;
  std::string problem_;
  Palette palette_ = Palette::None;
  Shown shown_;
  std::unique_ptr<ScreenWriter> writer_;
  bool screenShown_ = false;   // the last draw showed the screen, not the notice
  bool dirty_ = true;
};

}  // namespace korv
