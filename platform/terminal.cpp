// The ncursesw terminal: drawing the video buffer, reading the keyboard
// without spinning, and giving the terminal back on every way out.
#include "platform/terminal.h"

#include <curses.h>
#include <term.h>  // setupterm, del_curterm
#undef lines  // term.h names its capabilities by macros
#undef columns
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/private_directory.h"

namespace korv {

namespace {

// ---- what the signal handlers need: one terminal per process ----

volatile sig_atomic_t gEndSignal = 0;  // SIGINT, SIGTERM or SIGHUP not yet taken
volatile sig_atomic_t gActive = 0;     // the tty is in full-screen mode
volatile sig_atomic_t gWindowChanged = 0;
int gWakeRead = -1;                    // self-pipe: a signal wakes the poll
int gWakeWrite = -1;
int gTtyFd = -1;
struct termios gShellModes;
char gLeaveBytes[256];  // sequences that leave full-screen mode, from terminfo
std::size_t gLeaveLength = 0;
Terminal* gOpenTerminal = nullptr;  // for exit()

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction gOldEnd[3];
struct sigaction gOldFatal[5];
struct sigaction gOldWinch;

void Wake() {
  if (gWakeWrite < 0) return;
  char b = 0;
  [[maybe_unused]] ssize_t n = write(gWakeWrite, &b, 1);
}

// Only async-signal-safe calls: the tty modes back, full-screen mode left.
void LeaveFullScreenFromSignal() {
  if (!gActive) return;
  gActive = 0;
  if (gLeaveLength > 0) {
    [[maybe_unused]] ssize_t n = write(gTtyFd, gLeaveBytes, gLeaveLength);
  }
  tcsetattr(gTtyFd, TCSAFLUSH, &gShellModes);
}

int EndSignalIndex(int sig) {
  for (int i = 0; i < 3; ++i)
    if (kEndSignals[i] == sig) return i;
  return 0;
}

void OnEndSignal(int sig) {
  int savedErrno = errno;
  if (gEndSignal != 0 && sig == SIGINT) {
    // SIGINT again before the first request was seen: end at once. (A
    // closed terminal may send SIGHUP more than once; the program still
    // saves and ends.)
    LeaveFullScreenFromSignal();
    RemovePrivateDirectoriesFromSignal();
    sigaction(sig, &gOldEnd[EndSignalIndex(sig)], nullptr);
    raise(sig);
  } else if (gEndSignal == 0) {
    gEndSignal = sig;
    Wake();
  }
  errno = savedErrno;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  LeaveFullScreenFromSignal();
  RemovePrivateDirectoriesFromSignal();
  for (int i = 0; i < 5; ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &gOldFatal[i], nullptr);
  // A fault repeats when the handler returns and then reaches the old
  // action with its own details; a signal that was sent must be sent again.
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

void OnWindowChange(int sig) {
  int savedErrno = errno;
  if (!(gOldWinch.sa_flags & SA_SIGINFO) && gOldWinch.sa_handler != SIG_DFL && gOldWinch.sa_handler != SIG_IGN)
    gOldWinch.sa_handler(sig);
  gWindowChanged = 1;
  Wake();
  errno = savedErrno;
}

void RestoreAtExit() {
  if (gOpenTerminal) gOpenTerminal->Restore();
}

void AppendCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(value);
  if (gLeaveLength + n > sizeof gLeaveBytes) return;
  std::memcpy(gLeaveBytes + gLeaveLength, value, n);
  gLeaveLength += n;
}

// The characters typed and shown are Unicode: ncursesw needs the locale. The
// number formats stay those of C, whatever the user's locale. A process
// with no locale at all (C or POSIX) is given C.UTF-8, as a modern terminal
// is UTF-8.
void SetUpLocale() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) return;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The glyph a byte is drawn with: its CP437 glyph when the terminal's
// locale can show it in one column, else a question mark.
char32_t DrawableGlyph(std::uint8_t byte) {
  char32_t glyph = Cp437ToUnicode(byte);
  if (glyph < 0x80) return glyph;
  return wcwidth(static_cast<wchar_t>(glyph)) == 1 ? glyph : U'?';
}

// Whether terminfo describes `type`. Asked before newterm, which keeps
// memory of its own when it fails.
bool KnownTerminalType(const char* type, int fd) {
  if (type == nullptr || *type == '\0') return false;
  int status = 0;
  if (setupterm(type, fd, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace

std::string Terminal::Unavailable() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    SetUpLocale();  // the reason in the user's language, as Start gives it
    return std::string("no terminal: /dev/tty: ") + std::strerror(err);
  }
  const char* type = std::getenv("TERM");
  bool known = KnownTerminalType(type, fd);
  close(fd);
  if (!known) return std::string("the terminal type TERM=") + (type ? type : "") + " is not known";
  return {};
}

Terminal::Terminal() { Start(); }

Terminal::~Terminal() { Restore(); }

void Terminal::Start() {
  SetUpLocale();
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    problem_ = std::string("no terminal: /dev/tty: ") + std::strerror(errno);
    return;
  }
  tty_ = fdopen(fd_, "r+");
  int wake[2];
  if (tty_ == nullptr || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    problem_ = std::string("no terminal: ") + std::strerror(errno);
    if (tty_) std::fclose(tty_); else close(fd_);
    tty_ = nullptr;
    fd_ = -1;
    return;
  }
  gWakeRead = wake[0];
  gWakeWrite = wake[1];
  gTtyFd = fd_;
  tcgetattr(fd_, &gShellModes);

  // Before newterm: ncurses installs handlers of its own only where none is.
  struct sigaction end {};
  end.sa_handler = OnEndSignal;
  end.sa_flags = SA_RESTART;
  sigemptyset(&end.sa_mask);
  for (int i = 0; i < 3; ++i) {
    sigaction(kEndSignals[i], &end, &gOldEnd[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (!(gOldEnd[i].sa_flags & SA_SIGINFO) && gOldEnd[i].sa_handler == SIG_IGN)
      sigaction(kEndSignals[i], &gOldEnd[i], nullptr);
  }

  const char* type = std::getenv("TERM");
  screen_ = KnownTerminalType(type, fd_) ? newterm(nullptr, tty_, tty_) : nullptr;
  if (screen_ == nullptr) {
    problem_ = std::string("the terminal type TERM=") + (type ? type : "") + " is not known";
    for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &gOldEnd[i], nullptr);
    close(gWakeRead);
    close(gWakeWrite);
    gWakeRead = gWakeWrite = -1;
    std::fclose(tty_);
    tty_ = nullptr;
    fd_ = gTtyFd = -1;
    return;
  }
  set_term(screen_);
  gLeaveLength = 0;
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmkx");
  AppendCapability("rmcup");
  gActive = 1;

  // Raw input: Ctrl+C, Ctrl+Z and Ctrl+\ reach the program as the key
  // readings 3, 26 and 28, as on the PC, where they are ordinary keys that
  // a screen refuses with a beep. SIGINT sent from outside still ends the
  // program as SIGTERM does.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // A screen is drawn whole: ncurses would otherwise look for typed keys
  // (a poll of the terminal) every few lines of every redraw.
  typeahead(-1);
  keypad(stdscr, TRUE);
  // ncurses waits a whole second after ESC by default; sequences from the
  // terminal arrive much faster than that.
  set_escdelay(25);
  SetUpColours();
  BindKeys();

  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &gOldWinch);

  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  fatal.sa_flags = SA_SIGINFO;
  sigemptyset(&fatal.sa_mask);
  for (int i = 0; i < 5; ++i) sigaction(kFatalSignals[i], &fatal, &gOldFatal[i]);

  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(RestoreAtExit);
    atExitSet = true;
  }
  // Until it has once left the screen and come back, ncurses takes every
  // cursor movement for a lone one of a terminfo program and writes out
  // what it has at once: a redraw went out in one write for each changed
  // row. Left and entered again before anything is drawn, each redraw goes
  // out in one write.
  endwin();
  doupdate();
  gOpenTerminal = this;
  dirty_ = true;
}

void Terminal::Restore() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  sigaction(SIGWINCH, &gOldWinch, nullptr);
  for (int i = 0; i < 5; ++i) sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  curs_set(1);
  endwin();
  gActive = 0;
  delscreen(screen_);
  screen_ = nullptr;
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &gOldEnd[i], nullptr);
  int wakeRead = gWakeRead, wakeWrite = gWakeWrite;
  gWakeRead = gWakeWrite = -1;  // before the close: a late signal must not write to a reused descriptor
  close(wakeRead);
  close(wakeWrite);
  std::fclose(tty_);
  tty_ = nullptr;
  fd_ = gTtyFd = -1;
  gOpenTerminal = nullptr;
}

void Terminal::SetUpColours() {
  palette_ = Palette::None;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 16) {
    palette_ = Palette::Sixteen;
    paletteColours_ = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    palette_ = Palette::Eight;
    paletteColours_ = 8;
  } else {
    return;
  }
  // A direct-colour terminal (more colours than a palette has) takes colour
  // numbers of 8 and more as RGB values: give it the PC's own colours.
  bool direct = COLORS > 256;
  auto colour = [direct](int ansi) { return direct ? PcRgbOfAnsiColour(ansi) : ansi; };
  // Pair bg * n + fg for every foreground and background; a pair with the
  // same colour twice is never needed (such a cell is drawn as a blank), so
  // pair 0, which ncurses keeps for itself, is never asked for.
  for (int bg = 0; bg < paletteColours_; ++bg)
    for (int fg = 0; fg < paletteColours_; ++fg)
      if (fg != bg && bg * paletteColours_ + fg < COLOR_PAIRS)
        init_extended_pair(bg * paletteColours_ + fg, colour(fg), colour(bg));
}

short Terminal::PairFor(int foreground, int background) {
  if (palette_ == Palette::None) return 0;
  if (foreground == background) foreground = background == 7 ? 0 : 7;
  return static_cast<short>(background * paletteColours_ + foreground);
}

// Every sequence the decoder knows is bound to a key code of its own, so a
// key arrives as one code whatever the terminal type's terminfo entry says
// (ALT F10 as ESC [ 21 ; 3 ~ on terminals whose entry has no kf58, End as
// ESC O F and ESC [ 4 ~, the Linux console's F1 as ESC [ [ A ...).
void Terminal::BindKeys() {
  const auto& table = TerminalKeySequences();
  for (std::size_t i = 0; i < table.size(); ++i) {
    define_key(table[i].bytes.c_str(), 0);
    define_key(table[i].bytes.c_str(), KeyDecoder::kSequenceCodeBase + static_cast<int>(i));
  }
}

void Terminal::PutCell(int y, int x, char32_t glyph, const CellLook& look) {
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {static_cast<wchar_t>(look.blank ? U' ' : glyph), 0};
  cchar_t cell;
  setcchar(&cell, text, attrs, PairFor(look.foreground, look.background), nullptr);
  mvwadd_wch(stdscr, y, x, &cell);  // ERR in the bottom right corner: the cell is drawn all the same
}

// Draws what changed since the last draw: the border only when its colour
// or the place of the screen changed, and of the 80 x 25 cells only those
// that differ from what was drawn.
void Terminal::DrawScreen(const VideoBuffer& video, const Placement& at, bool whole) {
  if (whole) drawn_.Invalidate();
  if (whole || video.border != shown_.border) DrawBorder(video, at);
  drawn_.Update(video, [&](int r, int c, const Cell& cell) {
    PutCell(at.top + r - 1, at.left + c - 1, DrawableGlyph(cell.ch), LookOf(cell.attr, video.colourOn, palette_));
  });
  wmove(stdscr, at.top + video.cursorRow() - 1, at.left + video.cursorCol() - 1);
  SetCursor(CursorVisibility(video.cursorVisible, video.cursorStart, video.cursorStop));
}

// The border: every cell around the 80 x 25 area, painted (a terminal
// without background colour erase would leave it in its own colours).
void Terminal::DrawBorder(const VideoBuffer& video, const Placement& at) {
  CellLook border;
  border.background = BorderColour(video.border, video.colourOn, palette_);
  border.foreground = border.background;
  border.blank = true;
  if (palette_ != Palette::Sixteen) border.background &= 7;
  for (int y = 0; y < LINES; ++y) {
    bool inside = y >= at.top && y < at.top + VideoBuffer::kRows;
    for (int x = 0; x < COLS; ++x) {
      if (inside && x >= at.left && x < at.left + VideoBuffer::kCols) continue;
      PutCell(y, x, U' ', border);
    }
  }
}

void Terminal::DrawNotice() {
  CellLook plain;
  for (int y = 0; y < LINES; ++y)
    for (int x = 0; x < COLS; ++x) PutCell(y, x, U' ', plain);
  std::vector<std::string> lines = SmallTerminalNotice(LINES, COLS);
  int top = (LINES - static_cast<int>(lines.size())) / 2;
  if (top < 0) top = 0;
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    const std::string& text = lines[i];
    int left = (COLS - static_cast<int>(text.size())) / 2;
    if (left < 0) left = 0;
    for (std::size_t k = 0; k < text.size() && left + static_cast<int>(k) < COLS; ++k)
      PutCell(top + static_cast<int>(i), left + static_cast<int>(k), static_cast<unsigned char>(text[k]), plain);
  }
  SetCursor(0);
}

void Terminal::SetCursor(int visibility) {
  if (visibility == cursorVisibility_) return;
  // The very visible cursor of tmux and screen (cvvis) only makes the cursor
  // blink and does not show a hidden one: show the ordinary one first.
  if (visibility == 2 && cursorVisibility_ == 0) curs_set(1);
  // A terminal without a very visible cursor shows the ordinary one.
  if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
  cursorVisibility_ = visibility;
}

void Terminal::Draw(const VideoBuffer& video) {
  if (!ok() || hungUp_) return;
  Shown now;
  now.generation = video.generation();
  now.cursorRow = video.cursorRow();
  now.cursorCol = video.cursorCol();
  now.pendingWrap = video.pendingWrap();
  now.cursorVisible = video.cursorVisible;
  now.cursorStart = video.cursorStart;
  now.cursorStop = video.cursorStop;
  now.colourOn = video.colourOn;
  now.border = video.border;
  getmaxyx(stdscr, now.lines, now.cols);
  if (!dirty_ && now == shown_) return;
  if (now.lines != shown_.lines || now.cols != shown_.cols) clearok(curscr, TRUE);
  Placement at = PlaceScreen(now.lines, now.cols);
  if (at.fits) {
    // Every cell again after a resize or the notice, and when the colour
    // signal changed the look of every cell.
    bool whole = dirty_ || !screenShown_ || now.colourOn != shown_.colourOn;
    DrawScreen(video, at, whole);
  } else {
    DrawNotice();
  }
  screenShown_ = at.fits;
  wnoutrefresh(stdscr);
  doupdate();
  shown_ = now;
  dirty_ = false;
}

std::vector<Terminal::Input> Terminal::Read(double waitSeconds) {
  std::vector<Input> inputs;
  if (!ok() || hungUp_) return inputs;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {gWakeRead, POLLIN, 0}};
  timespec span{};
  if (waitSeconds >= 0) {
    span.tv_sec = static_cast<time_t>(waitSeconds);
    span.tv_nsec = static_cast<long>((waitSeconds - static_cast<double>(span.tv_sec)) * 1e9);
  }
  int ready = ppoll(fds, 2, waitSeconds >= 0 ? &span : nullptr, nullptr);
  if (ready < 0 && errno != EINTR) {
    hungUp_ = true;
    return inputs;
  }
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(gWakeRead, drain, sizeof drain) > 0) {
    }
  }
  bool inputWaiting = (fds[0].revents & POLLIN) != 0;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    hungUp_ = true;
    return inputs;
  }

  // Everything that is there now, without waiting (ncurses still allows a
  // sequence its escape delay to complete). A resize shows as KEY_RESIZE.
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t ch = 0;
    int rc = wget_wch(stdscr, &ch);
    if (rc == ERR) break;
    Input in;
    if (rc == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        in.kind = Input::Resized;
        dirty_ = true;
      } else {
        in.kind = Input::KeyCode;
        in.code = static_cast<int>(ch);
      }
    } else {
      in.kind = Input::Character;
      in.character = static_cast<char32_t>(ch);
    }
    in.tooSmall = !PlaceScreen(LINES, COLS).fits;
    inputs.push_back(in);
  }
  if (gWindowChanged) {
    // ncurses may not have seen the change itself: follow the tty's size.
    gWindowChanged = 0;
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
      resize_term(size.ws_row, size.ws_col);
    dirty_ = true;
    Input in;
    in.kind = Input::Resized;
    inputs.push_back(in);
  }
  // Readable but nothing to read, again and again: the terminal is gone
  // (a closed pseudo-terminal reads as end of file).
  if (inputWaiting && inputs.empty()) {
    if (++emptyReads_ >= 3) hungUp_ = true;
  } else {
    emptyReads_ = 0;
  }
  return inputs;
}

int Terminal::TakeEndSignal() {
  int sig = gEndSignal;
  if (sig != 0) {
    gEndSignal = 0;
    return sig;
  }
  if (hungUp_) return SIGHUP;
  return 0;
}

void Terminal::Bell() {
  if (!ok() || hungUp_) return;
  beep();
}

}  // namespace korv
