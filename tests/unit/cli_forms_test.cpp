// The output forms of `korvane` as tables: CSV quoting, wildcards over
// NAME.EXT, stored fields as shown text, the HTML text escapes and chart.
#include <gtest/gtest.h>

#include "cli/csv_form.h"
#include "cli/html_page.h"
#include "cli/name_glob.h"
#include "cli/shown_text.h"

namespace korv::cli {
namespace {

TEST(CliForms, CsvQuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string field, written;
  };
  const Case cases[] = {{"", ""},
                        {"plain text", "plain text"},
                        {"a,b", "\"a,b\""},
                        {"say \"hi\"", "\"say \"\"hi\"\"\""},
                        {"\"", "\"\"\"\""},
                        {"two\r\nlines", "\"two\r\nlines\""},
                        {"line\nfeed", "\"line\nfeed\""},
                        {" blanks kept ", " blanks kept "}};
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
  std::string row;
  AppendCsvRow(row, {"1", "a,b", ""});
  EXPECT_EQ(row, "1,\"a,b\",\r\n");
}

TEST(CliForms, GlobOverNameAndExtension) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* extension;
    bool matches;
  };
  const Case cases[] = {
      {"*", "README  ", "   ", true},     {"*.*", "README  ", "   ", true},  {"readme", "README  ", "   ", true},
      {"readme.", "README  ", "   ", true}, {"*.txt", "README  ", "   ", false}, {"*.com", "AB      ", "COM", true},
      {"a?.com", "AB      ", "COM", true}, {"a?.com", "ABC     ", "COM", false}, {"*b*", "ABC     ", "EXE", true},
      {"*.?x?", "ABC     ", "EXE", true}, {"ab", "AB      ", "COM", false},    {"AB.*", "ab      ", "txt", true},
      {"*c", "ABC     ", "   ", true},   {"*c", "ABC     ", "EXE", false},    {"**a*", "CAT     ", "   ", true},
      {"?", "A       ", "   ", true},    {"?", "AB      ", "   ", false},     {"caf\x82*", "CAF\x82    ", "TXT", true},
  };
  for (const Case& c : cases) {
    DiskFileEntry file{4, c.name, c.extension, std::string(17, '\xB0')};
    EXPECT_EQ(FileMatchesGlob(c.pattern, file), c.matches) << c.pattern << " " << c.name << "." << c.extension;
  }
  // Long runs of stars against a long text end quickly.
  EXPECT_FALSE(GlobMatches("*a*a*a*a*a*a*a*a*b", std::string(200, 'a')));
}

TEST(CliForms, StoredFieldsAsShownText) {
  EXPECT_EQ(Shown(std::string(17, '\xB0')), "");
  EXPECT_EQ(Shown("typed\xFF\xFF\xFF"), "typed");
  EXPECT_EQ(Shown("a\xFF" "b\xB0"), "a\xC2\xA0" "b");
  EXPECT_EQ(Shown("  volume   "), "volume");
  EXPECT_EQ(Shown("\x01\x1B"), "\xE2\x98\xBA\xE2\x86\x90");  // control codes as their PC pictures
  DiskFileEntry noExtension{4, "README  ", "   ", ""};
  EXPECT_EQ(ShownFileName(noExtension), "README");
  DiskFileEntry hardBlank{5, "A\xFF      ", "TXT", ""};
  EXPECT_EQ(ShownFileName(hardBlank), "A\xC2\xA0.TXT");  // 255 is a character of a name
  EXPECT_EQ(PadCp437("abc", 5), "abc  ");
  EXPECT_EQ(PadCp437("abcdef", 5), "abcde");
  EXPECT_EQ(RightCp437("12", 4), "  12");
}

TEST(CliForms, HtmlTextEscapesMarkup) {
  std::string out;
  AppendHtmlText(out, "<b>&\"x\"</b>\x82");
  EXPECT_EQ(out, "&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;\xC3\xA9");
}

TEST(CliForms, ChartShowsTheRecordShareAndTheMostCommonExtensions) {
  CatalogueSnapshot catalogue;
  catalogue.settings.usedRecords = 1000;
  catalogue.settings.recordCapacity = 4000;
  Disk disk;
  for (int i = 0; i < 3; ++i) disk.files.push_back({4 + i, "A       ", "COM", ""});
  disk.files.push_back({7, "B       ", "<X>", ""});
  disk.files.push_back({8, "C       ", "   ", ""});
  std::string svg = ChartSvg(catalogue, {disk});
  EXPECT_NE(svg.find("width=\"75.0\""), std::string::npos) << svg;  // a quarter of 300
  EXPECT_NE(svg.find("1000 of 4000 records (25.0%)"), std::string::npos);
  std::size_t com = svg.find(">COM<"), x = svg.find(">&lt;X&gt;<"), none = svg.find(">(none)<");
  ASSERT_NE(com, std::string::npos);
  ASSERT_NE(x, std::string::npos);
  ASSERT_NE(none, std::string::npos);
  EXPECT_LT(com, x);  // most files first
}

}  // namespace
}  // namespace korv::cli
