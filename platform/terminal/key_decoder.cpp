// Terminal key sequences and ncurses key codes to PC keyboard readings.
#include "platform/terminal/key_decoder.h"

#include <curses.h>

#include <array>
#include <map>

#include "platform/host/cp437.h"
#include "platform/terminal/keys.h"

namespace korv {

namespace {

constexpr char32_t kEscChar = 0x1b;

enum class Mod { None, Shift, Ctrl, Alt };

// The xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, sums + 1 for more
// than one) as the one modifier a PC reading can carry: Alt before Ctrl
// before Shift.
Mod ModFromParameter(int m) {
  int bits = m - 1;
  if (bits & 2) return Mod::Alt;
  if (bits & 4) return Mod::Ctrl;
  if (bits & 1) return Mod::Shift;
  return Mod::None;
}

// F1..F12 with a modifier.
std::string FunctionKey(int n, Mod mod) {
  static constexpr std::array<int, 4> kF11 = {133, 135, 137, 139};
  static constexpr std::array<int, 4> kF12 = {134, 136, 138, 140};
  int m = static_cast<int>(mod);
  if (n == 11) return keys::Extended(kF11[m]);
  if (n == 12) return keys::Extended(kF12[m]);
  static constexpr std::array<int, 4> kBase = {58, 83, 93, 103};
  return keys::Extended(kBase[m] + n);
}

enum class Pad { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del };

// Scan codes of the cursor block: plain (Shift gives the same), Ctrl, Alt.
struct PadScans {
  int plain, ctrl, alt;
};
constexpr std::array<PadScans, 10> kPadScans = {{
    {72, 141, 152},  // Up
    {80, 145, 160},  // Down
    {75, 115, 155},  // Left
    {77, 116, 157},  // Right
    {71, 119, 151},  // Home
    {79, 117, 159},  // End
    {73, 132, 153},  // PgUp
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
}};

std::string PadKey(Pad key, Mod mod) {
  const PadScans& s = kPadScans[static_cast<int>(key)];
  if (mod == Mod::Ctrl) return keys::Extended(s.ctrl);
  if (mod == Mod::Alt) return keys::Extended(s.alt);
  return keys::Extended(s.plain);
}

// Alt letters by their PC scan codes.
constexpr std::array<int, 26> kAltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::vector<KeySequence> BuildSequences() {
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  std::vector<KeySequence> table;
  auto add = [&table](std::string bytes, std::string reading) {
    table.push_back({std::move(bytes), std::move(reading)});
  };

  // Cursor keys, Home and End by letter: CSI A, SS3 A (keypad on),
  // CSI 1;m A with a modifier.
  const std::array<std::pair<char, Pad>, 6> letterKeys = {{
      {'A', Pad::Up}, {'B', Pad::Down}, {'C', Pad::Right}, {'D', Pad::Left}, {'H', Pad::Home}, {'F', Pad::End},
  }};
  for (auto [letter, key] : letterKeys) {
    add(csi + letter, PadKey(key, Mod::None));
    add(ss3 + letter, PadKey(key, Mod::None));
    for (int m = 2; m <= 8; ++m) add(csi + "1;" + std::to_string(m) + letter, PadKey(key, ModFromParameter(m)));
  }

  // The editing block by number: CSI n ~ (tmux, screen, the Linux console;
  // 7 and 8 are Home and End of rxvt), CSI n;m ~ with a modifier (xterm),
  // CSI n ^ and CSI n $ for Ctrl and Shift (rxvt).
  const std::array<std::pair<int, Pad>, 8> numberKeys = {{
      {1, Pad::Home}, {2, Pad::Ins}, {3, Pad::Del}, {4, Pad::End},
      {5, Pad::PgUp}, {6, Pad::PgDn}, {7, Pad::Home}, {8, Pad::End},
  }};
  for (auto [number, key] : numberKeys) {
    std::string n = std::to_string(number);
    add(csi + n + "~", PadKey(key, Mod::None));
    for (int m = 2; m <= 8; ++m) add(csi + n + ";" + std::to_string(m) + "~", PadKey(key, ModFromParameter(m)));
    add(csi + n + "^", PadKey(key, Mod::Ctrl));
    add(csi + n + "$", PadKey(key, Mod::Shift));
  }

  // F1-F4: SS3 P..S (xterm, tmux, screen), CSI 1;m P..S and the older
  // SS3 m P..S with a modifier, CSI 11~..14~ (rxvt, PuTTY).
  for (int n = 1; n <= 4; ++n) {
    char letter = static_cast<char>('P' + n - 1);
    add(ss3 + letter, FunctionKey(n, Mod::None));
    for (int m = 2; m <= 8; ++m) {
      add(csi + "1;" + std::to_string(m) + letter, FunctionKey(n, ModFromParameter(m)));
      add(ss3 + std::to_string(m) + letter, FunctionKey(n, ModFromParameter(m)));
    }
  }
  // F1-F12 by number, with the xterm modifier parameter.
  const std::array<int, 12> fNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int n = 1; n <= 12; ++n) {
    std::string number = std::to_string(fNumbers[n - 1]);
    add(csi + number + "~", FunctionKey(n, Mod::None));
    for (int m = 2; m <= 8; ++m) add(csi + number + ";" + std::to_string(m) + "~", FunctionKey(n, ModFromParameter(m)));
  }
  // The Linux console: F1-F5 as CSI [ A..E; its Shift F3-F10 send the
  // codes of F13-F20 (Shift F1 and F2 are F11 and F12 there).
  for (int n = 1; n <= 5; ++n) add(csi + "[" + static_cast<char>('A' + n - 1), FunctionKey(n, Mod::None));
  const std::array<int, 8> shiftNumbers = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) add(csi + std::to_string(shiftNumbers[i]) + "~", FunctionKey(i + 3, Mod::Shift));

  // Shift Tab, and the numeric keypad in application mode.
  add(csi + "Z", keys::Extended(15));
  add(ss3 + "M", keys::kEnter);
  for (int d = 0; d <= 9; ++d) add(ss3 + static_cast<char>('p' + d), std::string(1, static_cast<char>('0' + d)));
  add(ss3 + "k", "+");
  add(ss3 + "m", "-");
  add(ss3 + "j", "*");
  add(ss3 + "o", "/");
  add(ss3 + "n", ".");
  return table;
}

const std::map<std::string, std::string, std::less<>>& SequenceMap() {
  static const auto map = [] {
    std::map<std::string, std::string, std::less<>> m;
    for (const KeySequence& s : TerminalKeySequences()) m.emplace(s.bytes, s.reading);
    return m;
  }();
  return map;
}

const std::string* FindSequence(const std::string& bytes) {
  const auto& map = SequenceMap();
  auto it = map.find(bytes);
  return it == map.end() ? nullptr : &it->second;
}

// True when some known sequence is longer and starts with `bytes`.
bool IsSequencePrefix(const std::string& bytes) {
  const auto& map = SequenceMap();
  auto it = map.upper_bound(bytes);
  return it != map.end() && it->first.size() > bytes.size() && it->first.compare(0, bytes.size(), bytes) == 0;
}

// The shape of a CSI sequence (ESC [ parameters intermediates final) or an
// SS3 sequence (ESC O digits final): 1 complete, 0 still open, -1 not one.
int GenericSequenceState(const std::string& s) {
  if (s.size() < 3 || s[0] != '\x1b') return -1;
  if (s[1] == '[') {
    for (std::size_t i = 2; i < s.size(); ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7e) return i + 1 == s.size() ? 1 : -1;
      if (c < 0x20 || c > 0x3f) return -1;
    }
    return 0;
  }
  if (s[1] == 'O') {
    for (std::size_t i = 2; i < s.size(); ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7e) return i + 1 == s.size() ? 1 : -1;
      if (c < '0' || c > '9') return -1;
    }
    return 0;
  }
  return -1;
}

bool IsPlainFunctionKey(const std::string& reading) {
  if (reading.size() != 2 || reading[0] != '\0') return false;
  int scan = static_cast<unsigned char>(reading[1]);
  return (scan >= 59 && scan <= 68) || scan == 133 || scan == 134;
}

}  // namespace

const std::vector<KeySequence>& TerminalKeySequences() {
  static const std::vector<KeySequence> table = BuildSequences();
  return table;
}

std::string ReadingForKeyCode(int code) {
  const auto& table = TerminalKeySequences();
  if (code >= KeyDecoder::kSequenceCodeBase && code < KeyDecoder::kSequenceCodeBase + static_cast<int>(table.size()))
    return table[code - KeyDecoder::kSequenceCodeBase].reading;
  // Function keys as terminfo numbers them for xterm and tmux: F13-F24
  // are Shift F1-F12, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt, so
  // ALT F10 is KEY_F(58).
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    int n = code - KEY_F0;
    static constexpr std::array<Mod, 6> kGroups = {Mod::None, Mod::Shift, Mod::Ctrl, Mod::Ctrl, Mod::Alt, Mod::Alt};
    return FunctionKey((n - 1) % 12 + 1, kGroups[(n - 1) / 12]);
  }
  switch (code) {
    case KEY_UP: case KEY_SR: return keys::kUp;
    case KEY_DOWN: case KEY_SF: return keys::kDown;
    case KEY_LEFT: case KEY_SLEFT: return keys::kLeft;
    case KEY_RIGHT: case KEY_SRIGHT: return keys::kRight;
    case KEY_HOME: case KEY_SHOME: case KEY_A1: return keys::kHome;
    case KEY_END: case KEY_SEND: case KEY_C1: return keys::kEnd;
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return keys::kPgUp;
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return keys::kPgDn;
    case KEY_IC: case KEY_SIC: return keys::kIns;
    case KEY_DC: case KEY_SDC: return keys::kDel;
    case KEY_B2: return keys::Extended(76);
    case KEY_BACKSPACE: return keys::kBackspace;
    case KEY_ENTER: return keys::kEnter;
    case KEY_BTAB: return keys::Extended(15);
    default: return {};
  }
}

std::optional<std::string> ReadingForCharacter(char32_t ch) {
  if (ch == 0) return keys::Extended(3);  // Ctrl-@, as on the PC
  if (ch == '\n') return keys::kEnter;
  if (ch == 0x7f) return keys::kBackspace;
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  if (auto byte = UnicodeToCp437(ch)) return std::string(1, static_cast<char>(*byte));
  return std::nullopt;
}

std::optional<std::string> AltForm(const std::string& reading) {
  if (reading.size() == 1) {
    char c = reading[0];
    if (c >= 'a' && c <= 'z') return keys::Extended(kAltLetters[c - 'a']);
    if (c >= 'A' && c <= 'Z') return keys::Extended(kAltLetters[c - 'A']);
    if (c >= '1' && c <= '9') return keys::Extended(120 + (c - '1'));
    if (c == '0') return keys::Extended(129);
    if (c == '-') return keys::Extended(130);
    if (c == '=') return keys::Extended(131);
    if (c == '\b') return keys::Extended(14);
    return std::nullopt;
  }
  if (reading.size() != 2 || reading[0] != '\0') return std::nullopt;
  int scan = static_cast<unsigned char>(reading[1]);
  if (scan >= 59 && scan <= 68) return keys::Extended(scan + 45);
  if (scan == 133 || scan == 134) return keys::Extended(scan + 6);
  for (const PadScans& s : kPadScans)
    if (s.plain == scan) return keys::Extended(s.alt);
  return std::nullopt;
}

// ---- the decoder ----

void KeyDecoder::Emit(const std::string& reading) {
  if (!reading.empty()) out_.push_back({reading, false});
}

void KeyDecoder::EmitCharacter(char32_t ch) {
  if (auto reading = ReadingForCharacter(ch)) {
    Emit(*reading);
  } else {
    out_.push_back({"", true});
  }
}

// `reading` after an ESC: its Alt form when allowed and the PC has one,
// else Esc followed by the reading itself.
void KeyDecoder::EmitAltOrPlain(const std::string& reading, bool altAllowed) {
  if (altAllowed) {
    if (auto alt = AltForm(reading)) {
      Emit(*alt);
      return;
    }
  }
  Emit(keys::kEsc);
  Emit(reading);
}

void KeyDecoder::FlushLoneEsc() {
  if (prefixEsc_) Emit(keys::kEsc);
  prefixEsc_ = false;
  seq_.clear();
  Emit(keys::kEsc);
}

// A sequence that stopped before it was complete: ESC and one character is
// that character with Alt; anything longer is not a key and is dropped.
void KeyDecoder::FlushPartial() {
  if (prefixEsc_) Emit(keys::kEsc);
  prefixEsc_ = false;
  std::string partial;
  partial.swap(seq_);
  if (partial.size() != 2) return;
  auto reading = ReadingForCharacter(static_cast<unsigned char>(partial[1]));
  if (reading) EmitAltOrPlain(*reading, true);
}

void KeyDecoder::CompleteSequence(const std::string& reading) {
  seq_.clear();
  if (!prefixEsc_) {
    Emit(reading);
    return;
  }
  prefixEsc_ = false;
  double window = IsPlainFunctionKey(reading) ? loneEscWait_ : kSequenceGap;
  EmitAltOrPlain(reading, seqStart_ - prefixAt_ < window);
}

void KeyDecoder::Expire(double now) {
  if (seq_.empty()) return;
  if (seq_.size() == 1) {
    if (now - seqStart_ >= loneEscWait_) FlushLoneEsc();
    return;
  }
  if (now - seqLast_ >= kSequenceGap) FlushPartial();
}

void KeyDecoder::FeedCharacter(char32_t ch, double now) {
  Expire(now);
  if (seq_.empty()) {
    if (ch == kEscChar) {
      seq_ = "\x1b";
      seqStart_ = seqLast_ = now;
    } else {
      EmitCharacter(ch);
    }
    return;
  }
  if (seq_.size() == 1) {
    if (ch == kEscChar) {
      // ESC ESC: the first may be the Alt prefix of what follows.
      if (prefixEsc_) Emit(keys::kEsc);
      prefixEsc_ = true;
      prefixAt_ = seqStart_;
      seqStart_ = seqLast_ = now;
      return;
    }
    if (now - seqLast_ >= kSequenceGap) {
      // Esc typed by hand, then an ordinary key.
      FlushLoneEsc();
      EmitCharacter(ch);
      return;
    }
  }
  if (ch >= 0x80) {
    // Not part of any sequence: the sequence so far ends here.
    if (seq_.size() == 1) {
      FlushLoneEsc();
    } else {
      FlushPartial();
    }
    EmitCharacter(ch);
    return;
  }
  seq_ += static_cast<char>(ch);
  seqLast_ = now;
  if (const std::string* reading = FindSequence(seq_)) {
    CompleteSequence(*reading);
    return;
  }
  if (IsSequencePrefix(seq_)) return;
  if (seq_.size() == 2) {
    // ESC and a character from the terminal at once: Alt and that key.
    bool prefixed = prefixEsc_;
    prefixEsc_ = false;
    seq_.clear();
    if (prefixed) Emit(keys::kEsc);
    auto reading = ReadingForCharacter(ch);
    if (reading) EmitAltOrPlain(*reading, true);
    return;
  }
  int state = GenericSequenceState(seq_);
  if (state == 0) return;
  // A complete sequence of a key the PC does not have, or bytes that are
  // no sequence at all: dropped.
  prefixEsc_ = false;
  seq_.clear();
}

void KeyDecoder::FeedKeyCode(int code, double now) {
  Expire(now);
  std::string reading = ReadingForKeyCode(code);
  if (seq_.size() == 1) {
    // ESC, then a key ncurses decoded.
    if (prefixEsc_) Emit(keys::kEsc);
    prefixEsc_ = false;
    seq_.clear();
    if (reading.empty()) {
      Emit(keys::kEsc);
      return;
    }
    double window = IsPlainFunctionKey(reading) ? loneEscWait_ : kSequenceGap;
    EmitAltOrPlain(reading, now - seqStart_ < window);
    return;
  }
  if (!seq_.empty()) FlushPartial();
  Emit(reading);
}

void KeyDecoder::FeedBytes(std::string_view bytes, double now) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (utf8_.empty()) {
      if (b < 0x80) {
        FeedCharacter(b, now);
      } else if (b >= 0xc2 && b <= 0xf4) {
        utf8_ += c;
      } else {
        FeedCharacter(0xfffd, now);  // not a UTF-8 lead byte
      }
      continue;
    }
    if ((b & 0xc0) != 0x80) {
      // The character broke off: it counts as one unknown character, and
      // this byte starts afresh.
      utf8_.clear();
      FeedCharacter(0xfffd, now);
      FeedBytes(std::string_view(&c, 1), now);
      continue;
    }
    utf8_ += c;
    auto lead = static_cast<unsigned char>(utf8_[0]);
    std::size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (utf8_.size() < need) continue;
    char32_t cp = lead & (need == 2 ? 0x1f : need == 3 ? 0x0f : 0x07);
    for (std::size_t i = 1; i < need; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8_[i]) & 0x3f);
    utf8_.clear();
    bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
    bool invalid = overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff);
    FeedCharacter(invalid ? 0xfffd : cp, now);
  }
}

std::optional<DecodedKey> KeyDecoder::Next(double now) {
  Expire(now);
  if (out_.empty()) return std::nullopt;
  DecodedKey key = std::move(out_.front());
  out_.pop_front();
  return key;
}

double KeyDecoder::SecondsUntilResolved(double now) const {
  if (seq_.empty()) return -1;
  double at = seq_.size() == 1 ? seqStart_ + loneEscWait_ : seqLast_ + kSequenceGap;
  return at > now ? at - now : 0;
}

}  // namespace korv
