// The shared text rules.
#include "common/text_rules.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(TextRules, Mid) {
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5, 10), "ef");
  EXPECT_EQ(Mid("abcdef", 7, 1), "");
  EXPECT_EQ(Mid("", 1, 3), "");
  EXPECT_EQ(Mid("abc", 0, 2), "");
}

TEST(TextRules, ValueOfText) {
  struct Case { const char* text; long value; };
  const Case cases[] = {{"  5", 5}, {"123", 123}, {"   ", 0}, {"", 0}, {"12a", 12},
                        {"-7", -7}, {"1 2", 12}, {"abc", 0}, {"362496", 362496}};
  for (const Case& c : cases) EXPECT_EQ(ValueOfText(c.text), c.value) << c.text;
}

TEST(TextRules, UpperCaseTouchesOnlyAtoZ) {
  EXPECT_EQ(UpperCase("abz AZ {}\x81"), "ABZ AZ {}\x81");
}

TEST(TextRules, Fit) {
  EXPECT_EQ(Fit("ab", 4), "ab  ");
  EXPECT_EQ(Fit("abcdef", 4), "abcd");
}

}  // namespace
}  // namespace korv
