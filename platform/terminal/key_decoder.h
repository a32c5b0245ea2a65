// The keyboard at the edge of the terminal: turns what the terminal sends
// (characters, the escape sequences of xterm, tmux, screen and the Linux
// console, and the key codes ncurses decodes) into the readings of the PC
// keyboard: one character, or a zero byte and a scan code. Pure and
// clocked by the caller, so every rule can be tested without a terminal.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

struct DecodedKey {
  std::string reading;   // the PC reading
  bool refused = false;  // a typed character CP437 has no byte for: beep, no reading
  bool operator==(const DecodedKey&) const = default;
};

// One escape sequence a terminal sends for a key, with the key's reading.
struct KeySequence {
  std::string bytes;
  std::string reading;
};

// Every escape sequence the decoder knows. The terminal binds sequence i to
// the key code KeyDecoder::kSequenceCodeBase + i, so ncurses hands it over
// as one key code whatever terminfo says.
const std::vector<KeySequence>& TerminalKeySequences();

// The reading of an ncurses key code (KEY_F(n), KEY_UP, ..., or a bound
// sequence's code); "" for keys the PC does not have.
std::string ReadingForKeyCode(int code);

// The reading of a typed character: ASCII as itself (LF is Enter, DEL is
// Backspace), anything else its CP437 byte; nullopt when there is none.
std::optional<std::string> ReadingForCharacter(char32_t ch);

// The Alt form of a reading (Alt-A for "a", ALT F10 for F10), if the PC
// keyboard has one.
std::optional<std::string> AltForm(const std::string& reading);

class KeyDecoder {
 public:
  static constexpr int kSequenceCodeBase = 0x4000;
  // Bytes of one escape sequence, and an ESC sent by the terminal for Alt,
  // arrive within this time of each other.
  static constexpr double kSequenceGap = 0.025;
  // ESC typed by hand, then a function key within this time, is the Alt
  // form of that key (for desktops that keep Alt+F10 for themselves). A
  // lone ESC is read as Esc when the time has passed.
  static constexpr double kAltPrefixWindow = 1.0;

  // Where Esc means something by itself (a typed entry, which it clears),
  // a lone ESC is read as soon as it cannot be the start of a sequence
  // (kSequenceGap) instead of waiting the Alt prefix window for a function
  // key. ESC and a function key sent at once are still its Alt form.
  void ReadLoneEscAtOnce(bool atOnce) { loneEscWait_ = atOnce ? kSequenceGap : kAltPrefixWindow; }

  // Input at time `now` (seconds on any steady clock).
  void FeedCharacter(char32_t ch, double now);
  void FeedKeyCode(int code, double now);
  // Raw terminal bytes: UTF-8 characters and escape sequences.
  void FeedBytes(std::string_view bytes, double now);

  // The next decoded key, if one is complete by `now`.
  std::optional<DecodedKey> Next(double now);
  // Seconds from `now` until a pending ESC or partial sequence resolves by
  // itself; negative when nothing is pending.
  double SecondsUntilResolved(double now) const;

 private:
  void Expire(double now);
  void Emit(const std::string& reading);
  void EmitCharacter(char32_t ch);
  void EmitAltOrPlain(const std::string& reading, bool altAllowed);
  void FlushLoneEsc();
  void FlushPartial();
  void CompleteSequence(const std::string& reading);

  double loneEscWait_ = kAltPrefixWindow;  // how long a lone ESC waits for a function key
  std::string seq_;  // an escape sequence in progress, from its ESC
  double seqStart_ = 0;
  double seqLast_ = 0;
  bool prefixEsc_ = false;  // an ESC before seq_ that may make it an Alt key
  double prefixAt_ = 0;
  std::string utf8_;  // bytes of an incomplete UTF-8 character
  std::deque<DecodedKey> out_;
};

}  // namespace korv
