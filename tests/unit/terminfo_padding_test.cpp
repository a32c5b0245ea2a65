// Terminfo padding sent as tputs sends it: never as text; pad characters
// for a delay the terminal needs at the line's speed, nothing for one it
// does not (XON/XOFF, or a delay that is not mandatory on such a line).
#include "platform/terminal/terminfo_padding.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace {

TEST(TerminfoPadding, SpecsBecomePadCharactersOrNothing) {
  PaddingRules xon;  // vt100: XON/XOFF, so only mandatory delays are made
  xon.baud = 38400;
  PaddingRules needs = xon;  // a terminal without flow control
  needs.normalDelays = true;
  PaddingRules noPad = needs;
  noPad.noPadChar = true;
  PaddingRules padChar = needs;
  padChar.padChar = '\x7f';
  struct Case {
    const char* name;
    std::string capability;
    PaddingRules rules;
    std::string sent;
  } cases[] = {
      {"vt100 cup, a delay XON makes needless", "\x1b[5;10H$<5>", xon, "\x1b[5;10H"},
      {"vt100 sgr0", "\x1b[m\x0f$<2>", xon, "\x1b[m\x0f"},
      {"mandatory at 38400 baud: 21 pad characters for 5 ms", "A$<5/>B", xon, "A" + std::string(21, '\0') + "B"},
      {"a needed delay, tenths and the line count", "A$<5.5*>B", needs, "A" + std::string(21, '\0') + "B"},
      {"a delay of nothing", "A$<0>B", needs, "AB"},
      {"the terminal's own pad character", "A$<1/>B", padChar, "A" + std::string(4, '\x7f') + "B"},
      {"no pad character: no sleep inside a frame", "A$<5/>B", noPad, "AB"},
      {"a $ that starts no delay is text", "$x$<>$<a>", needs, "$x$<>$<a>"},
      {"no closing >", "A$<5", needs, "A$<5"},
      {"a $ at the end", "A$", needs, "A$"},
      {"several delays", "$<2>A$<3/>B$<1>", xon, "A" + std::string(12, '\0') + "B"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithPadding(c.capability, c.rules), c.sent) << c.name;
}

}  // namespace
}  // namespace korv
