// The search's rules: from the typed entry to the search text, and which
// records match it, on records laid out as the add flow stores them.
#include "index/search_rules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korv {
namespace {

const std::string kShade17(17, '\xB0');

// A file record as the add flow stores it: disk number, name, ".", the
// extension and the description (17 characters 176 when none was written).
std::string FileRecord(const std::string& disk, const std::string& name, const std::string& ext,
                       const std::string& description = kShade17) {
  std::string r = disk;
  r.resize(3, ' ');
  r += name;
  r.resize(11, ' ');
  r += "." + ext;
  r.resize(15, ' ');
  r += description;
  r.resize(32, ' ');
  return r;
}

std::string HeaderRecord(const std::string& disk, const std::string& volume, const std::string& free = "123456") {
  std::string r = disk + volume;
  r.resize(23, ' ');
  r += free;
  r.resize(32, ' ');
  return r;
}

TEST(SearchRulesText, PreparedInSevenSteps) {
  struct Case {
    SearchKind kind;
    const char* entry;
    const char* text;
    bool wildcard;
  };
  const Case cases[] = {
      {SearchKind::FileName, "", "        ", false},        // padded to 8
      {SearchKind::FileName, "*", "", true},                // every file
      {SearchKind::FileName, "ab*", "AB", true},
      {SearchKind::FileName, "ab", "AB      ", false},
      {SearchKind::FileNamePrinted, "abcdefghi*", "ABCDEFG", true},  // cut to 8, then the 8th dropped
      {SearchKind::FileName, "abcdefghij", "ABCDEFGH", false},
      {SearchKind::FileName, "abcdefgh", "ABCDEFGH", false},
      {SearchKind::Extension, "", "   ", false},
      {SearchKind::Extension, "com", "COM", false},
      {SearchKind::ExtensionPrinted, "c", "C  ", false},
      {SearchKind::Extension, "c*", "C", true},              // never three characters: finds nothing
      {SearchKind::Extension, "comx", "COM", false},
      {SearchKind::Extension, "com*", "CO", true},
      {SearchKind::VolumeComment, "", "", true},             // every disk
      {SearchKind::VolumeComment, "game", "GAME", true},
      {SearchKind::VolumeComment, "ab*", "AB*", true},       // the typed "*" is an ordinary character
      {SearchKind::DescriptionKeyword, "a keyword longer than seventeen", "A KEYWORD LONGER THAN SEVENTEEN", true},
      {SearchKind::DescriptionKeyword, "x*", "X*", true},
      {SearchKind::FileName, "\x84z", "\x84Z", false},     // only a to z are upper-cased
  };
  for (const Case& c : cases) {
    SearchText s = PrepareSearchText(c.kind, c.entry);
    std::string expected = c.text;
    if (!c.wildcard && c.kind == SearchKind::FileName && expected.size() < 8) expected.resize(8, ' ');
    EXPECT_EQ(s.text, expected) << static_cast<int>(c.kind) << " '" << c.entry << "'";
    EXPECT_EQ(s.wildcard, c.wildcard) << static_cast<int>(c.kind) << " '" << c.entry << "'";
  }
}

TEST(SearchRulesText, FieldWidthsAndPrintedKinds) {
  EXPECT_EQ(SearchFieldWidth(SearchKind::VolumeComment), 17);
  EXPECT_EQ(SearchFieldWidth(SearchKind::DescriptionKeyword), 17);
  EXPECT_EQ(SearchFieldWidth(SearchKind::FileNamePrinted), 8);
  EXPECT_EQ(SearchFieldWidth(SearchKind::ExtensionPrinted), 3);
  EXPECT_TRUE(SearchPrints(SearchKind::FileNamePrinted));
  EXPECT_TRUE(SearchPrints(SearchKind::ExtensionPrinted));
  EXPECT_FALSE(SearchPrints(SearchKind::FileName));
  EXPECT_FALSE(SearchPrints(SearchKind::DescriptionKeyword));
}

TEST(SearchRulesMatch, FileRecordsByKind) {
  const std::string ab = FileRecord("  1", "AB", "COM");
  const std::string abc = FileRecord("  1", "ABC", "EXE", "Letter to Bob    ");
  const std::string lower = FileRecord("  2", "abx", "txt");   // stored in lower case
  const std::string noExt = FileRecord("  2", "README", "");
  const std::string header = HeaderRecord("  1", "ABCDEFGHCOM");  // position 12 is "C", not "."
  struct Case {
    SearchKind kind;
    const char* entry;
    const std::string* record;
    bool matches;
  };
  const Case cases[] = {
      {SearchKind::FileName, "ab", &ab, true},
      {SearchKind::FileName, "ab", &abc, false},
      {SearchKind::FileName, "ab*", &abc, true},
      {SearchKind::FileName, "ab*", &lower, true},     // the stored name is upper-cased for the wildcard
      {SearchKind::FileName, "abx", &lower, false},    // but compared as stored without it
      {SearchKind::FileName, "*", &noExt, true},
      {SearchKind::FileName, "*", &header, false},     // not a file record
      {SearchKind::FileNamePrinted, "readme", &noExt, true},
      {SearchKind::Extension, "com", &ab, true},
      {SearchKind::Extension, "COM", &abc, false},
      {SearchKind::Extension, "txt", &lower, false},   // extensions compared as stored
      {SearchKind::Extension, "", &noExt, true},       // no extension
      {SearchKind::Extension, "", &ab, false},
      {SearchKind::ExtensionPrinted, "co*", &ab, false},
      {SearchKind::DescriptionKeyword, "bob", &abc, true},
      {SearchKind::DescriptionKeyword, "", &ab, true},  // empty keyword: every file
      {SearchKind::DescriptionKeyword, "bob*", &abc, false},
      {SearchKind::DescriptionKeyword, "", &header, false},
  };
  for (const Case& c : cases) {
    SearchText s = PrepareSearchText(c.kind, c.entry);
    EXPECT_EQ(MatchesFileRecord(c.kind, s, *c.record), c.matches)
        << static_cast<int>(c.kind) << " '" << c.entry << "' on '" << *c.record << "'";
  }
}

TEST(SearchRulesMatch, KeywordAnywhereInTheDescription) {
  struct Case {
    const char* description;
    const char* keyword;
    bool matches;
  };
  const Case cases[] = {
      {"aaab             ", "aab", true},   // a false start just before the match
      {"abcabcabd        ", "abcabd", true},
      {"letter to bob    ", "BOB", true},
      {"            the end", "the end", false},  // cut to 17: "the e" remains
      {"0123456789abcdefg", "0123456789abcdefg", true},
      {"0123456789abcdefg", "0123456789abcdefgh", false},
      {"0123456789abcdefg", "efg", true},
      {"0123456789abcdefg", "efh", false},
      {"\x81" "ber           ", "\x81" "BER", true},  // not a letter: compared as it is
      {"dollar$sign      ", "R$S", true},
      // 255 and the blank are one character to a keyword, either way round.
      {"night\xFFowl\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "night owl", true},
      {"night owl        ", "night\xFFowl", true},
      {"nightowl         ", "night owl", false},
  };
  for (const Case& c : cases) {
    std::string record = FileRecord("  1", "X", "TXT", c.description);
    SearchText s = PrepareSearchText(SearchKind::DescriptionKeyword, c.keyword);
    EXPECT_EQ(MatchesFileRecord(SearchKind::DescriptionKeyword, s, record), c.matches)
        << c.description << " / " << c.keyword;
  }
}

TEST(SearchRulesMatch, DiskOnVolumeNameAndCommentAsOneText) {
  const std::string header = HeaderRecord("  3", "UTILITIES DISK NUMB1");  // all 20 characters
  std::string comment1 = "backup tools and a fine editor  ";
  std::string comment2 = "second half" + std::string(21, '\xFF');
  struct Case {
    const char* keyword;
    bool matches;
  };
  const Case cases[] = {
      {"", true}, {"utilities", true}, {"EDITOR", true}, {"  second", true},
      {"mb1back", true},     // straddles the end of the volume name and the comment
      {"numb1 back", false},
      {"123456", false},     // the free bytes are not part of the name
      {"editor*", false},
  };
  for (const Case& c : cases) {
    SearchText s = PrepareSearchText(SearchKind::VolumeComment, c.keyword);
    EXPECT_EQ(MatchesDisk(s, header, comment1, comment2), c.matches) << c.keyword;
  }
  // A comment edited in the review holds 255 for every blank typed; it is
  // found by the words as they were typed.
  std::string edited = "Shareware from Night Owl BBS";
  edited.resize(64, ' ');
  for (char& ch : edited) ch = ch == ' ' ? '\xFF' : ch;
  for (const char* keyword : {"night owl", "SHAREWARE FROM", "bbs "}) {
    SearchText s = PrepareSearchText(SearchKind::VolumeComment, keyword);
    EXPECT_TRUE(MatchesDisk(s, header, edited.substr(0, 32), edited.substr(32))) << keyword;
  }
}

TEST(SearchRulesScan, BlankNameEndsTheDisk) {
  EXPECT_TRUE(EndsDiskScan(std::string(32, ' ')));
  EXPECT_TRUE(EndsDiskScan("12 " + std::string(8, ' ') + "comment text here...."));
  EXPECT_FALSE(EndsDiskScan(FileRecord("  1", "A", "")));
  EXPECT_FALSE(EndsDiskScan(std::string(32, '\xB0')));  // an empty comment
}

TEST(SearchRulesLines, ScreenAndPrinterForms) {
  const std::string unwritten = FileRecord(" 12", "GAME", "EXE");
  const std::string written = FileRecord(" 12", "NOTES", "TXT", "todo list");
  EXPECT_EQ(ScreenFileLine(unwritten), "    12  GAME    .EXE   " + kShade17);
  EXPECT_EQ(PrinterFileLine(unwritten), " 12  GAME    .EXE   ");
  EXPECT_EQ(PrinterFileLine(written), " 12  NOTES   .TXT   todo list        ");
  EXPECT_EQ(ScreenVolumeLine(HeaderRecord(" 12", "MY DISK")), "    12  MY DISK             ");
  EXPECT_EQ(ScreenCommentLine(std::string(32, 'a'), std::string(32, 'b')),
            "        " + std::string(32, 'a') + std::string(32, 'b'));
}

// The lines of whole records are put together field by field in fixed
// sizes (on the screen in three wide stores); any bytes at all give what the
// positions of the record give, shorter records too.
TEST(SearchRulesLines, AnyRecordAsItsPositionsGive) {
  std::mt19937 rng(32);
  for (int i = 0; i < 500; ++i) {
    std::string r(static_cast<std::size_t>(i % 40), ' ');
    for (char& ch : r) ch = static_cast<char>(rng() % 256);
    if (i % 3 == 0 && r.size() >= 32) r.replace(15, 17, kShade17);
    auto field = [&r](std::size_t from, std::size_t n) { return from < r.size() ? r.substr(from, n) : std::string(); };
    const std::string description = field(15, 17);
    EXPECT_EQ(ScreenFileLine(r), "   " + field(0, 3) + "  " + field(3, 12) + "   " + description) << i;
    EXPECT_EQ(PrinterFileLine(r), field(0, 3) + "  " + field(3, 12) + "   " + (description == kShade17 ? "" : description))
        << i;
  }
}

}  // namespace
}  // namespace korv
