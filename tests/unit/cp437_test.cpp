// The CP437 table at the edge of the terminal.
#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace korv {
namespace {

// The tests check the table in both directions, byte to glyph and glyph to byte, first on chosen
// characters and then over the whole byte range. The last two cover characters a user may type,
// some of which have no byte, and the UTF-8 text made from the glyphs.
TEST(Cp437, GlyphsOfTheCharactersTheScreensUse) {
  struct Case { int byte; char32_t glyph; };
  const Case cases[] = {{0, 0x0020},   {1, 0x263A},   {13, 0x266A},  {25, 0x2193},  {32, 0x0020},
                        {65, 0x0041},  {127, 0x2302}, {128, 0x00C7}, {130, 0x00E9}, {176, 0x2591},
                        {196, 0x2500}, {205, 0x2550}, {219, 0x2588}, {225, 0x00DF}, {240, 0x2261},
                        {254, 0x25A0}, {255, 0x00A0}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << c.byte;
}

TEST(Cp437, NoByteReachesTheTerminalAsAControlCode) {
  // Both control ranges are excluded, below 0x20 and from 0x7F to 0x9F, since a terminal would act
  // on them instead of drawing.
  for (int b = 0; b < 256; ++b) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << b;
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shows as a blank, the same glyph as byte 32, and could not come
  // back as itself.
  for (int b = 1; b < 256; ++b) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(static_cast<std::uint8_t>(b))) << b;
  }
}

TEST(Cp437, TypedCharacters) {
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>(32));
  EXPECT_EQ(UnicodeToCp437(0x00FC), std::optional<std::uint8_t>(129));  // u umlaut
  EXPECT_EQ(UnicodeToCp437(0x03B2), std::optional<std::uint8_t>(225));  // Greek beta, shown as the sharp s
  EXPECT_EQ(UnicodeToCp437(0x03BC), std::optional<std::uint8_t>(230));  // Greek mu, the micro sign
  EXPECT_EQ(UnicodeToCp437(0x20AC), std::nullopt);                     // the euro sign has no byte
  EXPECT_EQ(UnicodeToCp437(0x4E2D), std::nullopt);
}

TEST(Cp437, Utf8) {
  EXPECT_EQ(Cp437ToUtf8(std::string("A\xB0\xCD\xFF", 4)), "A\xE2\x96\x91\xE2\x95\x90\xC2\xA0");
  // The length is given because the text begins with a zero byte.
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x01", 2)), " \xE2\x98\xBA");
  std::string out;
  AppendUtf8(out, 0x1F600);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace korv
