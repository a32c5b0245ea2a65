// Padding in terminfo strings ("$<5>", "$<2*/>"): a delay the terminal
// needs after a sequence, in milliseconds. It is never sent as text: as
// tputs does, a delay the terminal asks for is made of pad characters at
// the line's speed, and one it does not need (a terminal with XON/XOFF
// flow control, a line slower than its padding speed) is dropped.
#pragma once

#include <string>
#include <string_view>

namespace korv {

struct PaddingRules {
  // Delays that are not mandatory ("/") are made too: the terminal has no
  // XON/XOFF flow control (xon) and the line is at least as fast as its
  // padding speed (pb; none means every speed).
  bool normalDelays = false;
  int baud = 0;           // the line's speed, bits a second
  bool noPadChar = false; // npc: the terminal has no pad character (a delay would be a sleep)
  char padChar = '\0';    // pad, else NUL
};

// The bytes tputs sends for `capability` (one line affected): its text
// with each padding delay ("$<5>") replaced by the pad characters of that
// delay, or by nothing. A "$" that starts no delay is text.
std::string WithPadding(std::string_view capability, const PaddingRules& rules);

}  // namespace korv
