// The output forms of `korvane` as tables: CSV quoting, wildcards over
// NAME.EXT, stored fields as shown text, the HTML text escapes, the chart
// and the disks of the page.
#include <gtest/gtest.h>

#include "cli/csv_form.h"
#include "cli/html_page.h"
#include "cli/name_glob.h"
#include "cli/shown_text.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/memory_file_system.h"

namespace korv::cli {
namespace {

// A field is quoted when it holds a comma, a quote, a CR or an LF; blanks at its ends are no
// reason. Quotes inside are doubled, so a field of one quote becomes four: the opening one, the
// doubled one and the closing one.
TEST(CsvForm, CsvQuotesOnlyWhatNeedsIt) {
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
  // A row ends in CR LF, and an empty last field still leaves its comma, so a reader counts three
  // fields here.
  AppendCsvRow(row, {"1", "a,b", ""});
  EXPECT_EQ(row, "1,\"a,b\",\r\n");
}

// The names come as stored, padded with blanks to 8 and 3 characters, and the padding must not
// count: "?" matches "A" but not "AB". The pattern has to cover the whole name with its extension,
// so "ab" misses AB.COM and "*c" misses ABC.EXE. A name without an extension still matches "*.*"
// and "readme.", as if its dot were there. Letters match in either case.
TEST(NameGlob, GlobOverNameAndExtension) {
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

TEST(ShownText, StoredFieldsAsShownText) {
  EXPECT_EQ(Shown(std::string(17, '\xB0')), "");
  EXPECT_EQ(Shown("typed\xFF\xFF\xFF"), "typed");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xFF escape.
  EXPECT_EQ(Shown("a\xFF" "b\xB0"), "a b");  // a 255 the review stored for a typed blank
  EXPECT_EQ(Shown("\xFF\xFFtwo\xFFwords\xFF\xFF"), "two words");
  EXPECT_EQ(Shown("  volume   "), "volume");
  EXPECT_EQ(Shown("\x01\x1B"), "\xE2\x98\xBA\xE2\x86\x90");  // control codes as their PC pictures
  DiskFileEntry noExtension{4, "README  ", "   ", ""};
  EXPECT_EQ(ShownFileName(noExtension), "README");
  // The name's blank padding goes but its 255 stays and becomes a no-break space, unlike a 255 in
  // a description, which turns into a plain blank or is trimmed at the ends.
  DiskFileEntry hardBlank{5, "A\xFF      ", "TXT", ""};
  EXPECT_EQ(ShownFileName(hardBlank), "A\xC2\xA0.TXT");  // 255 is a character of a name
  // The width is exact: shorter text is filled with blanks on the right, longer text is cut.
  // RightCp437 puts the blanks on the left, as number columns need.
  EXPECT_EQ(PadCp437("abc", 5), "abc  ");
  EXPECT_EQ(PadCp437("abcdef", 5), "abcde");
  EXPECT_EQ(RightCp437("12", 4), "  12");
}

// The quote is escaped too, not just the angle brackets and the ampersand, and the CP437 byte 82
// hex comes out as the two UTF-8 bytes of an accented e.
TEST(HtmlWriter, HtmlTextEscapesMarkup) {
  std::string out;
  AppendHtmlText(out, "<b>&\"x\"</b>\x82");
  EXPECT_EQ(out, "&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;\xC3\xA9");
}

TEST(HtmlPage, ChartShowsTheRecordShareAndTheMostCommonExtensions) {
  CatalogueSnapshot catalogue;
  catalogue.settings.usedRecords = 1000;
  catalogue.settings.recordCapacity = 4000;
  Disk disk;
  // Three COM files against one each of the other two kinds, so COM has to come first; the order
  // of the two that tie is left open.
  for (int i = 0; i < 3; ++i) disk.files.push_back({4 + i, "A       ", "COM", ""});
  disk.files.push_back({7, "B       ", "<X>", ""});
  disk.files.push_back({8, "C       ", "   ", ""});
  // The share is used records over capacity: 1000 / 4000 is 25.0%, and a full bar of 300 makes
  // that 75.0.
  std::string svg = ChartSvg(catalogue, {disk});
  EXPECT_NE(svg.find("width=\"75.0\""), std::string::npos) << svg;  // a quarter of 300
  EXPECT_NE(svg.find("1000 of 4000 records (25.0%)"), std::string::npos);
  std::size_t com = svg.find(">COM<"), x = svg.find(">&lt;X&gt;<"), none = svg.find(">(none)<");
  // These must stop the test: npos is the largest value, so a missing label for "<X>" would still
  // pass the order check below.
  ASSERT_NE(com, std::string::npos);
  ASSERT_NE(x, std::string::npos);
  ASSERT_NE(none, std::string::npos);
  EXPECT_LT(com, x);  // most files first
}

// However the writer's buffer falls on the text, the same bytes come out,
// in parts no larger than the buffer (unless one piece is).
TEST(HtmlWriter, TheHtmlWriterGivesTheSameBytesWhateverItsBufferSize) {
  // Pieces at even positions go out as markup, unchanged, and those at odd positions as text to
  // escape. The 300 block characters take three bytes each in UTF-8, 900 in all, so they overrun
  // the small buffers many times.
  const std::string pieces[] = {"<p>", "plain", "<&>\"\x82\x01\xB0\xFF", std::string(300, '\xDB'), "", "\n"};
  std::string whole;
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    if (i % 2 == 0) whole += pieces[i];
    else AppendHtmlText(whole, pieces[i]);
  }
  whole += "42";
  // The sizes 5, 6 and 7 lie around the six bytes of the entity for a quote; the last is larger
  // than the whole output, so there it fits in one part.
  for (std::size_t chunk : {1u, 5u, 6u, 7u, 64u, 1000u, 65536u}) {
    std::string out;
    std::size_t largest = 0;
    {
      HtmlWriter writer([&](std::string_view part) {
        out += part;
        largest = std::max(largest, part.size());
      }, chunk);
      for (std::size_t i = 0; i < std::size(pieces); ++i) {
        if (i % 2 == 0) writer.Put(pieces[i]);
        else writer.PutText(pieces[i]);
      }
      writer.PutNumber(42);
      // Flush hands over what is still in the buffer; the block then ends the writer's life before
      // the output is compared.
      writer.Flush();
    }
    EXPECT_EQ(out, whole) << chunk;
    EXPECT_LE(largest, std::max<std::size_t>(chunk, 300 * 6 + 6)) << chunk;
  }
}

// The disks of the page, field for field: markup characters as entities,
// CP437 as UTF-8, blanks, shading and padding trimmed, a hard blank in a
// name kept, a header alone, one file and several.
TEST(HtmlPage, ThePageShowsEachDiskAndItsFiles) {
  // The catalogue is built as the bytes of its three files and read back through ReadCatalogue, so
  // the page is tested on fields as they are stored, padding included.
  test::CatalogueData data;
  data.settings.recordCapacity = 60;
  data.AddDisk({.number = 2, .volume = "A<B> & \"C\"", .freeBytes = "  1024", .comment = "typed \x82t\xE9 \x01",
                .files = {{"READ\xFF", "ME", "caf\x82 <b>       "}, {"NOEXT", ""}, {" SP", "A B", " lead & trail  "}}});
  data.AddDisk({.number = 5, .volume = "", .headerOnly = true});
  // With empty free bytes the heading leaves out the "bytes free" part, and one file is written "1
  // file", not "1 files". In the description the two leading shading characters are kept and the
  // trailing one is trimmed.
  data.AddDisk({.number = 9, .volume = "ONE", .freeBytes = "", .files = {{"X", "Y", "\xB0\xB0text\xB0"}}});
  MemoryFileSystem fs;
  fs["FIUSE.DAT"] = data.SettingsBytes();
  fs["DSKPRT.DAT"] = data.PointerBytes();
  fs["RFILE.DAT"] = data.RecordFileBytes();
  std::string page = HtmlPage(ReadCatalogue(fs));
  // The four files are three on disk 2, none on disk 5 and one on disk 9.
  EXPECT_NE(page.find("<p>3 disks, 4 files; last used 01JAN89</p>"), std::string::npos);
  std::size_t from = page.find("<main>\n"), to = page.find("</main>\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The compared part runs from the opening main tag up to, but not including, the closing one, so
  // the rest of the page may change without touching this text. Rows and cells have no end tags,
  // which HTML allows.
  EXPECT_EQ(page.substr(from, to - from),
            "<main>\n"
            "<section class=\"disk\" id=\"disk-2\"><h2><span class=\"n\">2</span> <span class=\"v\">"
            "A&lt;B&gt; &amp; &quot;C&quot;</span> <small>1024 bytes free, 3 files</small></h2>"
            "<p class=\"c\">typed \xC3\xA9t\xCE\x98 \xE2\x98\xBA</p><table>\n"
            "<tr><td>READ\xC2\xA0.ME<td>caf\xC3\xA9 &lt;b&gt;\n"
            "<tr><td>NOEXT<td>\n"
            "<tr><td>SP.A B<td>lead &amp; trail\n"
            "</table></section>\n"
            "<section class=\"disk\" id=\"disk-5\"><h2><span class=\"n\">5</span> <span class=\"v\"></span> "
            "<small>0 files</small></h2><p class=\"c\"></p><table>\n"
            "</table></section>\n"
            "<section class=\"disk\" id=\"disk-9\"><h2><span class=\"n\">9</span> <span class=\"v\">ONE</span> "
            "<small>1 file</small></h2><p class=\"c\"></p><table>\n"
            "<tr><td>X.Y<td>\xE2\x96\x91\xE2\x96\x91text\n"
            "</table></section>\n");
}

}  // namespace
}  // namespace korv::cli
