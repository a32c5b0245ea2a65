// Host file names as the tool shows them: UTF-8 kept, control characters
// made visible as the CP437 names show them, C1 controls and bytes that are
// not UTF-8 as U+FFFD, so no file name can drive the terminal.
#include "cli/shown_text.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(ShownText, HostNamesWithControlCharactersAreMadeVisible) {
  struct Case {
    const char* what;
    std::string name, shown;
  };
  const Case cases[] = {
      {"plain", "/images/disk 1.img", "/images/disk 1.img"},
      {"UTF-8 kept", "/bilder/diskett\xC3\xA9.img", "/bilder/diskett\xC3\xA9.img"},
      {"ESC and BEL", "a\x1b]0;t\x07.img", "a\xE2\x86\x90]0;t\xE2\x80\xA2.img"},
      {"line end and tab", "a\r\n\tb", "a\xE2\x99\xAA\xE2\x97\x99\xE2\x97\x8B" "b"},
      {"DEL", "a\x7F", "a\xE2\x8C\x82"},
      {"C1 CSI as UTF-8", "a\xC2\x9B" "2J", "a\xEF\xBF\xBD" "2J"},
      {"a raw C1 byte", "a\x9B" "2J", "a\xEF\xBF\xBD" "2J"},
      {"a sequence cut short", "a\xE2\x86", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::ShownHostName(c.name), c.shown) << c.what;
}

}  // namespace
}  // namespace korv
