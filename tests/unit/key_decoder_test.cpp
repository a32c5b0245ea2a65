// Terminal input to PC key readings: escape sequences of xterm, tmux,
// screen and the Linux console, ncurses key codes, ESC as the Alt prefix,
// and typed Unicode characters.
#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "platform/machine.h"

namespace korv {
namespace {

using keys::Extended;

// One burst of input arriving at a time in seconds. A script lists its bursts in time order,
// because Decode polls the decoder at each burst's time in turn.
struct Fed {
  double at;
  std::string bytes;
};

// The readings that come out of the decoder for the input; a refused
// character shows as "refused".
std::vector<std::string> Decode(const std::vector<Fed>& input) {
  KeyDecoder decoder;
  std::vector<std::string> readings;
  // Drains the decoder at one moment: Next is asked until it has nothing ready, so one burst may
  // give several readings or none.
  auto take = [&](double now) {
    while (auto key = decoder.Next(now)) readings.push_back(key->refused ? "refused" : key->reading);
  };
  for (const Fed& f : input) {
    // The poll comes before the feed, so a key whose wait has run out by then is collected ahead
    // of the new bytes. With ESC at 0 and F10 at 1.5 this poll gives Esc, and F10 then stands
    // alone.
    take(f.at);
    decoder.FeedBytes(f.bytes, f.at);
  }
  // back() must not be called on an empty vector, so an empty script ends at time 0.
  double last = input.empty() ? 0 : input.back().at;
  // Keys that need no waiting come out here; an ESC left at the end of the input comes out in the
  // later poll, once its wait is over.
  take(last);
  take(last + 5);  // everything pending has resolved by now
  return readings;
}

// All the bytes arrive at time 0, so an ESC directly before another key counts as sent together
// with it, not as typed by hand.
std::vector<std::string> Decode(const std::string& bytes) { return Decode({{0, bytes}}); }

TEST(KeyDecoder, Sequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string reading;
  };
  // The number after the semicolon is the modifier: 21;2~ is Shift F10, 21;3~ ALT F10 and 21;5~
  // Ctrl F10. The literals "\x1b" "A" and "\x1b" "1" are split because a hex escape takes in every
  // hex digit that follows; "\x1bx" needs no split, as x is not one.
  const Case cases[] = {
      {"F1 xterm", "\x1bOP", keys::F(1)},
      {"F1 rxvt", "\x1b[11~", keys::F(1)},
      {"F1 Linux console", "\x1b[[A", keys::F(1)},
      {"F5 Linux console", "\x1b[[E", keys::F(5)},
      {"F5", "\x1b[15~", keys::F(5)},
      {"F10", "\x1b[21~", keys::F(10)},
      {"ALT F10 xterm", "\x1b[21;3~", keys::kAltF10},
      {"ALT F10 as ESC F10 at once", "\x1b\x1b[21~", keys::kAltF10},
      {"Shift F10", "\x1b[21;2~", Extended(93)},
      {"Shift F10 Linux console", "\x1b[34~", Extended(93)},
      {"Ctrl F10", "\x1b[21;5~", Extended(103)},
      {"Alt F1", "\x1b[1;3P", Extended(104)},
      {"F11", "\x1b[23~", Extended(133)},
      {"Up", "\x1b[A", keys::kUp},
      {"Up keypad mode", "\x1bOA", keys::kUp},
      {"Down", "\x1b[B", keys::kDown},
      {"Left", "\x1b[D", keys::kLeft},
      {"Right keypad mode", "\x1bOC", keys::kRight},
      {"Ctrl Up", "\x1b[1;5A", Extended(141)},
      {"End xterm keypad mode", "\x1bOF", keys::kEnd},
      {"End xterm", "\x1b[F", keys::kEnd},
      {"End tmux and console", "\x1b[4~", keys::kEnd},
      {"End rxvt", "\x1b[8~", keys::kEnd},
      {"Home xterm keypad mode", "\x1bOH", keys::kHome},
      {"Home tmux", "\x1b[1~", keys::kHome},
      {"Home rxvt", "\x1b[7~", keys::kHome},
      {"Ins", "\x1b[2~", keys::kIns},
      {"Del", "\x1b[3~", keys::kDel},
      {"PgUp", "\x1b[5~", keys::kPgUp},
      {"PgDn", "\x1b[6~", keys::kPgDn},
      {"Ctrl End", "\x1b[4;5~", Extended(117)},
      {"Shift Tab", "\x1b[Z", Extended(15)},
      {"keypad Enter", "\x1bOM", keys::kEnter},
      {"Alt x", "\x1bx", Extended(45)},
      {"Alt A", "\x1b" "A", Extended(30)},
      {"Alt 1", "\x1b" "1", Extended(120)},
      {"Enter", "\r", keys::kEnter},
      {"Ctrl J is Enter", "\n", keys::kEnter},
      {"Backspace as DEL", "\x7f", keys::kBackspace},
      {"Backspace as BS", "\b", keys::kBackspace},
      {"Tab", "\t", "\t"},
      {"letter", "a", "a"},
      {"e acute to CP437", "\xc3\xa9", "\x82"},
      {"light shade to CP437", "\xe2\x96\x91", "\xb0"},
      {"sharp s", "\xc3\x9f", "\xe1"},
  };
  // The whole list is compared, so a sequence whose last bytes leaked out as extra keys fails as
  // surely as one read wrongly.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), std::vector<std::string>{c.reading}) << c.what;
}

// Two outcomes are kept apart: a well-formed sequence without a PC key gives nothing at all, while
// a character that cannot be typed gives a refused key that the caller gets to see.
TEST(KeyDecoder, WhatIsNoKey) {
  EXPECT_EQ(Decode("\x1b[99~"), std::vector<std::string>{}) << "a sequence of a key the PC lacks is dropped";
  EXPECT_EQ(Decode("\x1b[200~"), std::vector<std::string>{});
  EXPECT_EQ(Decode("\xe2\x82\xac"), std::vector<std::string>{"refused"}) << "the euro sign has no CP437 byte";
  EXPECT_EQ(Decode("\xff"), std::vector<std::string>{"refused"}) << "not UTF-8";
  // The first byte promises a continuation byte and "a" is not one. The broken character is
  // refused by itself, and "a" must still be read as a key of its own.
  EXPECT_EQ(Decode("\xc3" "a"), (std::vector<std::string>{"refused", "a"})) << "a broken UTF-8 character";
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(Decode("a\x1b[Ab\x1bOP\r"), (std::vector<std::string>{"a", keys::kUp, "b", keys::F(1), keys::kEnter}));
  // Both sequences begin with the same four bytes, so only the byte after "21" tells whether the
  // key is finished or a modifier follows.
  EXPECT_EQ(Decode("\x1b[21~\x1b[21;3~"), (std::vector<std::string>{keys::F(10), keys::kAltF10}));
}

// A lone ESC is held back for a while, since a function key after it makes the Alt form. Any other
// key after it leaves Esc as a key of its own, read first.
TEST(KeyDecoder, EscapeTypedByHand) {
  struct Case {
    const char* what;
    std::vector<Fed> input;
    std::vector<std::string> readings;
  };
  // The times choose the case: F10 after 0.5 seconds falls inside the Alt prefix window, after 1.5
  // outside it. ESC and x 0.3 seconds apart are two keys, though the same bytes in one burst are
  // Alt x.
  const Case cases[] = {
      {"ESC alone is Esc", {{0, "\x1b"}}, {keys::kEsc}},
      {"ESC then F10 is ALT F10", {{0, "\x1b"}, {0.5, "\x1b[21~"}}, {keys::kAltF10}},
      {"ESC then F1 is Alt F1", {{0, "\x1b"}, {0.5, "\x1bOP"}}, {Extended(104)}},
      {"ESC then F10 much later", {{0, "\x1b"}, {1.5, "\x1b[21~"}}, {keys::kEsc, keys::F(10)}},
      {"ESC then a letter", {{0, "\x1b"}, {0.3, "x"}}, {keys::kEsc, "x"}},
      {"ESC then Up", {{0, "\x1b"}, {0.3, "\x1b[A"}}, {keys::kEsc, keys::kUp}},
      {"ESC twice", {{0, "\x1b"}, {0.3, "\x1b"}, {2, "a"}}, {keys::kEsc, keys::kEsc, "a"}},
      {"a sequence split by a slow line", {{0, "\x1b["}, {0.01, "21;3~"}}, {keys::kAltF10}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.readings) << c.what;
}

TEST(KeyDecoder, PendingEscapeResolvesByItself) {
  KeyDecoder decoder;
  // A negative answer means that nothing is pending, so there is no time to wait for.
  EXPECT_LT(decoder.SecondsUntilResolved(0), 0);
  decoder.FeedBytes("\x1b", 10);
  EXPECT_FALSE(decoder.Next(10.5).has_value());
  // The wait counts from the time the ESC was fed, 10, not from the last poll: at 10.5 half a
  // second of the window is used up.
  EXPECT_NEAR(decoder.SecondsUntilResolved(10.5), KeyDecoder::kAltPrefixWindow - 0.5, 1e-9);
  // The window's end belongs to the resolved side: polled at exactly that time, the ESC is given
  // out.
  auto key = decoder.Next(10 + KeyDecoder::kAltPrefixWindow);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->reading, keys::kEsc);
  EXPECT_LT(decoder.SecondsUntilResolved(12), 0);
}

// In a typed entry a lone ESC is read once the sequence gap has passed; ESC
// and a function key sent together are still its Alt form, and the Alt
// prefix window comes back when the entry ends.
TEST(KeyDecoder, LoneEscapeReadAtOnceInATypedEntry) {
  KeyDecoder decoder;
  // From here on a lone ESC waits only for kSequenceGap, the time a split sequence may need, in
  // place of the longer kAltPrefixWindow.
  decoder.ReadLoneEscAtOnce(true);
  decoder.FeedBytes("\x1b", 10);
  EXPECT_FALSE(decoder.Next(10.01).has_value());
  EXPECT_NEAR(decoder.SecondsUntilResolved(10.01), KeyDecoder::kSequenceGap - 0.01, 1e-9);
  auto key = decoder.Next(10 + KeyDecoder::kSequenceGap);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->reading, keys::kEsc);

  // The sequence follows after 0.005 seconds, within the gap, so the ESC still joins it as the Alt
  // prefix.
  decoder.FeedBytes("\x1b", 20);
  decoder.FeedBytes("\x1b[21~", 20.005);
  EXPECT_EQ(decoder.Next(20.005)->reading, keys::kAltF10) << "ESC and F10 in one burst";

  // Nobody polls between the two feeds, yet Esc comes out by itself: the decoder judges by the
  // times of feeding, not by when Next is called.
  decoder.FeedBytes("\x1b", 30);
  decoder.FeedBytes("\x1b[21~", 30.5);
  EXPECT_EQ(decoder.Next(30.5)->reading, keys::kEsc) << "ESC by hand, then F10";
  EXPECT_EQ(decoder.Next(30.5)->reading, keys::F(10));

  // The same half second by the other way in, where ncurses hands over the ESC as a character and
  // F10 as a finished key code.
  decoder.FeedCharacter(0x1b, 40);
  decoder.FeedKeyCode(KEY_F(10), 40.5);
  EXPECT_EQ(decoder.Next(40.5)->reading, keys::kEsc) << "ESC by hand, then F10 decoded by ncurses";
  EXPECT_EQ(decoder.Next(40.5)->reading, keys::F(10));

  // With the mode off the gap alone no longer settles an ESC, and F10 half a second later turns it
  // into ALT F10 again.
  decoder.ReadLoneEscAtOnce(false);
  decoder.FeedBytes("\x1b", 50);
  EXPECT_FALSE(decoder.Next(50 + KeyDecoder::kSequenceGap).has_value());
  decoder.FeedBytes("\x1b[21~", 50.5);
  EXPECT_EQ(decoder.Next(50.5)->reading, keys::kAltF10) << "outside an entry ESC then F10 is ALT F10";
}

TEST(KeyDecoder, NcursesKeyCodes) {
  struct Case {
    const char* what;
    int code;
    std::string reading;
  };
  // The F10 codes lie in groups of twelve function keys: 22 is 12 + 10 for Shift, 34 is 24 + 10
  // for Ctrl, 58 is 48 + 10 for Alt. An empty reading means that the code is no key.
  const Case cases[] = {
      {"F1", KEY_F(1), keys::F(1)},      {"F10", KEY_F(10), keys::F(10)},
      {"kf58 is ALT F10", KEY_F(58), keys::kAltF10},
      {"kf22 is Shift F10", KEY_F(22), Extended(93)},
      {"kf34 is Ctrl F10", KEY_F(34), Extended(103)},
      {"Up", KEY_UP, keys::kUp},         {"End", KEY_END, keys::kEnd},
      {"keypad End", KEY_C1, keys::kEnd}, {"Ins", KEY_IC, keys::kIns},
      {"Del", KEY_DC, keys::kDel},       {"Backspace", KEY_BACKSPACE, keys::kBackspace},
      {"keypad Enter", KEY_ENTER, keys::kEnter},
      {"mouse is no key", KEY_MOUSE, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadingForKeyCode(c.code), c.reading) << c.what;

  // Every bound sequence's code reads as the sequence does.
  const auto& table = TerminalKeySequences();
  // A bound sequence's code is kSequenceCodeBase plus its index in the table, so the table's order
  // is part of the meaning of the codes.
  for (std::size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(ReadingForKeyCode(KeyDecoder::kSequenceCodeBase + static_cast<int>(i)), table[i].reading);
}

// An ESC fed as a character must combine with decoded key codes just as with raw bytes: F10 takes
// it as its Alt prefix, Up does not and comes after Esc.
TEST(KeyDecoder, EscapeBeforeADecodedKeyCode) {
  KeyDecoder decoder;
  decoder.FeedCharacter(0x1b, 0);
  decoder.FeedKeyCode(KEY_F(10), 0.4);
  auto key = decoder.Next(0.4);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->reading, keys::kAltF10);

  decoder.FeedCharacter(0x1b, 1);
  decoder.FeedKeyCode(KEY_UP, 1.5);
  EXPECT_EQ(decoder.Next(1.5)->reading, keys::kEsc);
  EXPECT_EQ(decoder.Next(1.5)->reading, keys::kUp);
}

TEST(KeyDecoder, EveryBoundSequenceDecodes) {
  // The message leaves off the first byte, so that the leading ESC of a sequence is not sent to
  // the terminal showing the test's output.
  for (const KeySequence& s : TerminalKeySequences())
    EXPECT_EQ(Decode(s.bytes), std::vector<std::string>{s.reading}) << s.bytes.substr(1);
}

}  // namespace
}  // namespace korv
