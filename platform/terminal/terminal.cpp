// The ncursesw terminal: drawing the video buffer through the screen
// writer, reading the keyboard without spinning, and giving the terminal
// back on every way out.
//
// ncurses never draws. Every byte shown goes out through the ScreenWriter's
// frame, which knows what the terminal shows; a refresh of ncurses' own
// screen (refresh, wrefresh, doupdate, addch, printw, clear, ...) would
// write behind the writer's back and leave the two out of step, so none is
// called, and the key reading is kept from refreshing stdscr (untouchwin).
// The one exception is the start-up clear in Start(). The test
// TerminalDrawing (tests/unit/terminal_drawing_test.cpp) fails when any
// program links an ncurses drawing call or the start-up pair appears anywhere
// else.
#include "platform/terminal/terminal.h"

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
#include <climits>
#include <array>
#include <utility>

#include "platform/host/cp437.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_io.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminfo_padding.h"
#include "platform/host/private_directory.h"
#include "platform/host/process.h"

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
struct sigaction gOldCont;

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
    EndChildWaits();  // a reading of a drive in progress ends too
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

void OnContinue(int) {
  int savedErrno = errno;
  gWindowChanged = 1;
  Wake();
  errno = savedErrno;
}

void RestoreAtExit() {
  if (gOpenTerminal) gOpenTerminal->Restore();
}

// How the terminal's padding is sent: by the rules of its entry and the
// speed of its line.
PaddingRules gPadding;

PaddingRules PaddingOfTerminal(int fd) {
  PaddingRules rules;
  int paddingBaud = tigetnum("pb");
  termios modes{};
  long baud = 0;
  if (tcgetattr(fd, &modes) == 0) {
    static constexpr struct {
      speed_t speed;
      long baud;
    } kSpeeds[] = {{B300, 300},     {B1200, 1200},   {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}, {B230400, 230400}};
    const speed_t speed = cfgetospeed(&modes);
    for (const auto& s : kSpeeds)
      if (s.speed == speed) baud = s.baud;
  }
  rules.baud = static_cast<int>(baud);
  rules.normalDelays = tigetflag("xon") <= 0 && (paddingBaud <= 0 || baud >= paddingBaud);
  rules.noPadChar = tigetflag("npc") > 0;
  const char* pad = tigetstr("pad");
  if (pad != nullptr && pad != reinterpret_cast<char*>(-1) && *pad != '\0') rules.padChar = *pad;
  return rules;
}

// A capability as terminfo writes it, padding delays and all: for
// tiparm, which keeps them.
std::string RawCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// A capability without parameters as it is sent (its padding as tputs
// sends it).
std::string Capability(const char* name) { return WithPadding(RawCapability(name), gPadding); }

void AppendCapability(const char* name) {
  const std::string value = Capability(name);
  if (gLeaveLength + value.size() > sizeof gLeaveBytes) return;
  std::memcpy(gLeaveBytes + gLeaveLength, value.data(), value.size());
  gLeaveLength += value.size();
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

// Why `type` cannot be drawn on, or "": terminfo must describe it, and the
// screen is drawn by addressing the cursor (cup). Asked before newterm,
// which keeps memory of its own when it fails.
std::string TerminalTypeProblem(const char* type, int fd) {
  const std::string named = std::string("the terminal type TERM=") + (type ? type : "");
  if (type == nullptr || *type == '\0') return named + " is not known";
  int status = 0;
  if (setupterm(type, fd, &status) != OK) return named + " is not known";
  char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addressable ? std::string() : named + " cannot address its cursor";
}

// A parameterised capability (as RawCapability gives it) with its
// parameters, as it is sent; empty when the terminal has none.
std::string WithParameters(const std::string& capability, long a, long b = 0) {
  if (capability.empty()) return {};
  char* bytes = tiparm(capability.c_str(), a, b);
  return bytes ? WithPadding(bytes, gPadding) : std::string();
}

// The glyph of each CP437 byte in the locale's encoding (UTF-8, as a rule).
std::array<std::string, 256> GlyphBytes() {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(DrawableGlyph(static_cast<std::uint8_t>(b))), &state);
    glyphs[static_cast<std::size_t>(b)] = n == static_cast<std::size_t>(-1) ? std::string("?") : std::string(bytes, n);
  }
  return glyphs;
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
  std::string problem = TerminalTypeProblem(type, fd);
  close(fd);
  return problem;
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
  std::string typeProblem = TerminalTypeProblem(type, fd_);
  screen_ = typeProblem.empty() ? newterm(nullptr, tty_, tty_) : nullptr;
  if (screen_ == nullptr) {
    problem_ = typeProblem.empty() ? std::string("the terminal type TERM=") + (type ? type : "") + " is not known"
                                   : typeProblem;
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
  gPadding = PaddingOfTerminal(fd_);
  gLeaveLength = 0;
  AppendCapability("sgr0");
  AppendCapability("Se");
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
  typeahead(-1);  // no look for typed keys while ncurses writes
  keypad(stdscr, TRUE);
  // ncurses waits a whole second after ESC by default; sequences from the
  // terminal arrive much faster than that.
  set_escdelay(25);
  SetUpColours();
  BindKeys();
  MakeScreenWriter();

  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &gOldWinch);
  // Back from a stop, the terminal may show anything: drawn whole again,
  // as after a resize.
  struct sigaction resumed {};
  resumed.sa_handler = OnContinue;
  resumed.sa_flags = SA_RESTART;
  sigemptyset(&resumed.sa_mask);
  sigaction(SIGCONT, &resumed, &gOldCont);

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
  // Full-screen mode entered and the terminal cleared by ncurses, with
  // stdscr refreshed into its screen: reading a key, which refreshes a
  // window with changes, then leaves the terminal alone (the screen writer
  // draws it).
  // The only ncurses drawing of the program (see the top of this file).
  endwin();
  wnoutrefresh(stdscr);
  doupdate();
  gOpenTerminal = this;
  dirty_ = true;
}

void Terminal::Restore() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  sigaction(SIGWINCH, &gOldWinch, nullptr);
  sigaction(SIGCONT, &gOldCont, nullptr);
  for (int i = 0; i < 5; ++i) sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  // The terminal given back by bytes of the program's own: its attributes,
  // colours and cursor shape, the cursor shown, the keypad as it was, and
  // the normal screen, where the cursor stands where the shell left it.
  // A terminal without an alternate screen is cleared, so that the last
  // screen, printed after this, stands where it stood, with the prompt
  // right below it. ncurses' own end (endwin) is not used: it erases the
  // bottom row and moves the cursor there after leaving the alternate
  // screen, so the prompt would come up at the bottom, or over the last
  // row of the screen.
  std::string leave = writer_->Normal() + Capability("op") + Capability("cnorm") + Capability("rmkx");
  const std::string normalScreen = Capability("rmcup");
  leave += normalScreen.empty() ? Capability("clear") : normalScreen;
  Send(leave);
  gActive = 0;
  tcsetattr(fd_, TCSADRAIN, &gShellModes);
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

// The palette: 16 colours where the terminal has them (and the pairs a
// program of 16 x 16 looks would need), else 8, else none. A direct-colour
// terminal (more colours than a palette has) is given the PC's own colours
// as RGB values by the screen writer.
void Terminal::SetUpColours() {
  palette_ = Palette::None;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 16) palette_ = Palette::Sixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) palette_ = Palette::Eight;
}

// The terminal's sequences from its terminfo entry, for the screen writer.
void Terminal::MakeScreenWriter() {
  TerminalSequences seq;
  const std::string cup = RawCapability("cup");
  seq.move = [cup](int row, int col) { return WithParameters(cup, row, col); };
  // Colours in ANSI order (setaf); a terminal with only the older setf
  // counts them in the PC's order, red and blue swapped.
  std::string setaf = RawCapability("setaf"), setab = RawCapability("setab");
  bool pcOrder = false;
  if (setaf.empty() || setab.empty()) {
    setaf = RawCapability("setf");
    setab = RawCapability("setb");
    pcOrder = true;
  }
  if (palette_ != Palette::None && !setaf.empty() && !setab.empty()) {
    auto order = [pcOrder](int colour) { return pcOrder ? (colour & ~5) | (colour & 1) << 2 | (colour & 4) >> 2 : colour; };
    seq.foreground = [setaf, order](int colour) { return WithParameters(setaf, order(colour)); };
    seq.background = [setab, order](int colour) { return WithParameters(setab, order(colour)); };
  }
  seq.normal = Capability("sgr0");
  seq.bold = Capability("bold");
  seq.blink = Capability("blink");
  seq.reverse = Capability("rev");
  seq.hideCursor = Capability("civis");
  seq.normalCursor = Capability("cnorm");
  seq.veryVisibleCursor = Capability("cvvis");
  const std::string rep = RawCapability("rep");
  if (!rep.empty()) seq.repeat = [rep](int ch, int count) { return WithParameters(rep, ch, count); };
  seq.marginsOff = Capability("rmam");
  seq.marginsOn = Capability("smam");
  seq.insertOn = Capability("smir");
  seq.insertOff = Capability("rmir");
  seq.insertOne = Capability("ich1");
  if (seq.insertOne.empty()) seq.insertOne = WithParameters(RawCapability("ich"), 1);
  const std::string shape = RawCapability("Ss");
  if (!shape.empty()) {
    seq.cursorShape = [shape](int n) { return WithParameters(shape, n); };
    seq.cursorShapeReset = Capability("Se");
  }
  seq.autoMargins = tigetflag("am") > 0;
  seq.eatsNewline = tigetflag("xenl") > 0;
  seq.moveInStandout = tigetflag("msgr") > 0;
  int ncv = tigetnum("ncv");
  seq.noColourVideo = ncv > 0 ? ncv : 0;
  seq.glyphs = GlyphBytes();
  writer_ = std::make_unique<ScreenWriter>(std::move(seq));
  writer_->SetPalette(palette_, COLORS > 256);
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

// The whole of `bytes` to the terminal, in one write where the terminal
// takes it. A terminal that refuses them is gone.
void Terminal::Send(const std::string& bytes) {
  try {
    WriteAll(fd_, bytes, "/dev/tty");
  } catch (const DosError&) {
    hungUp_ = true;
  }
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
  Placement at = PlaceScreen(now.lines, now.cols);
  if (at.fits) {
    // Every cell again after a resize or the notice, and when the colour
    // signal changed the look of every cell.
    bool whole = dirty_ || !screenShown_ || now.colourOn != shown_.colourOn;
    Send(writer_->Frame(video, at, now.lines, now.cols, whole));
  } else {
    Send(writer_->Notice(SmallTerminalNotice(now.lines, now.cols), now.lines, now.cols));
  }
  screenShown_ = at.fits;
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
    untouchwin(stdscr);  // nothing for the key reading to refresh (a resize touches every window)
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
