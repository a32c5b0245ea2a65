// Short (8.3) names of host names, and UTF-8 to code page 437.
#include "platform/drives/short_names.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

// The period appears only with an extension, so a name without one compares as plain "MAKEFILE".
std::string Shown(const ShortName& n) { return n.extension.empty() ? n.name : n.name + "." + n.extension; }

// Each host name is passed alone, so a "~1" here comes from the name itself, never from a clash.
TEST(ShortNames, OneNameAlone) {
  struct Case {
    const char* host;
    const char* shortName;
  };
  // Upper-casing alone brings no tail, but dropping, replacing or cutting characters does:
  // "page.html" loses its "l" and becomes PAGE~1.HTM.
  const Case cases[] = {
      {"COMMAND.COM", "COMMAND.COM"},
      {"readme.txt", "README.TXT"},
      {"Makefile", "MAKEFILE"},
      {"A very long name.txt", "AVERYL~1.TXT"},
      {"longfilename", "LONGFI~1"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"page.html", "PAGE~1.HTM"},
      {"a+b.txt", "A_B~1.TXT"},
      {"ab.c.d", "AB~1.D"},
      {" lead.txt", "LEAD~1.TXT"},
      {"file.", "FILE~1"},
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"},          // é upper-cased to É, byte 144
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},  // no code page 437 byte
      {"a b", "AB~1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(ShortNamesFor({c.host}).at(0)), c.shortName) << c.host;
}

TEST(ShortNames, NamesOfOneDirectoryDoNotClash) {
  struct Case {
    std::vector<std::string> hosts;
    std::vector<std::string> shortNames;
  };
  // "readme.txt" would fit alone, but upper-cased it equals the entry before it, so it takes a
  // tail.
  const Case cases[] = {
      {{"longfilename1", "longfilename2", "longfilename3"}, {"LONGFI~1", "LONGFI~2", "LONGFI~3"}},
      {{"README.TXT", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
      // An alias never takes a name that a fitting entry has, whatever the order.
      {{"Long name.txt", "LONGNA~1.TXT"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
  };
  for (const Case& c : cases) {
    std::vector<ShortName> got = ShortNamesFor(c.hosts);
    // The loop indexes both lists by the size of the result, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(got.size(), c.shortNames.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Shown(got[i]), c.shortNames[i]) << c.hosts[i];
  }
}

TEST(ShortNames, TenAliasesAndMore) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 11; ++i) hosts.push_back("longfilename" + std::to_string(i));
  std::vector<ShortName> got = ShortNamesFor(hosts);
  // Hosts count from 0, so got[8] is the ninth alias. From the tenth, the stem shrinks from six
  // characters to five: 5 + "~10" still makes 8.
  EXPECT_EQ(Shown(got[8]), "LONGFI~9");
  EXPECT_EQ(Shown(got[9]), "LONGF~10");
  EXPECT_EQ(Shown(got[10]), "LONGF~11");
}

TEST(ShortNames, Cp437FromUtf8) {
  bool lossy = false;
  EXPECT_EQ(Cp437FromUtf8("\xE2\x96\x91\xC3\xA9 A\xC2\xA0", &lossy), "\xB0\x82 A\xFF");
  EXPECT_FALSE(lossy);
  // The stray byte FF gives one "_", and the cut-short sequence E2 82 gives one for each of its
  // two bytes.
  EXPECT_EQ(Cp437FromUtf8("x\xFFy\xE2\x82", &lossy), "x_y__");
  EXPECT_TRUE(lossy);
}

}  // namespace
}  // namespace korv
