// `korvane find` and KORVANE3's search (F4) agree: for a table of search
// texts, the matches the tool prints are those the search screen shows on
// the virtual machine, page after page, on the same data files. The
// catalogue holds the cases where the scan's rules matter: a comment that
// ends a disk's scan, a comment record that reads as a file, a disk of a
// header alone, a pointer of 0, a deleted disk, more matches than a page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/shown_text.h"
#include "platform/host/cp437.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

using test::CatalogueData;
using test::CatalogueFixture;
using test::DiskFile;

std::string F(int n) { return std::string(1, '\0') + static_cast<char>(58 + n); }
const std::string kPagePrompt = "PRESS ANY KEY TO CONTINUE LISTING";
const std::string kEndPrompt = "FOUND FILES SHOWN";

void Catalogue(CatalogueData& data) {
  data.AddDisk({1, "UTILITIES DISK NUMB1", "123456", "backup tools and a fine editor",
                {{"AB", "COM"}, {"ABC", "EXE", "Letter to Bob    "}, {"README", ""}, {"CAF\x82", "TXT", "caf\x82 cr\x8Ame"}}});
  data.AddDisk({2, "GAMES", "", "", {{"ab", "txt"}, {"PACMAN", "COM", "Eats dots"}}});
  // Blanks in positions 4 to 11 of the first comment record end the scan.
  data.AddDisk({3, "NUMB1 BACKUP", "", "abc        back", {{"ABSENT", "COM", "bob             "}}});
  data.pointers.Set(4, 0, 7);  // a pointer of 0 is not scanned
  data.AddDisk({5, "HEADER ONLY", "", "", {}, true});
  std::vector<DiskFile> many;
  for (int i = 1; i <= 20; ++i) many.push_back({"F" + std::to_string(100 + i), i % 2 ? "TXT" : "DOC", "piece " + std::to_string(i)});
  data.AddDisk({6, "MANY FILES", "  2048", "twenty files", many});
  // The first comment record reads as a file record: "." in position 12.
  data.AddDisk({7, "ODD COMMENT", "", "xxxNOTAFILE.DOCand the rest of it", {{"REAL", "DOC", "bob's"}}});
  data.AddDisk({8, "GONE", "", "deleted disk", {{"ABSENT", "TXT"}}});
  test::DeleteDisk(data, 8);
  data.AddDisk({9, "LAST ONE", "100", "", {{"AB", "", "notes for bob"}}});
}

// One shown match, the same on both sides: the disk, then the file as
// NAME|EXT|description, or for F1 the volume|comment.
using Match = std::string;

std::string Trimmed(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

// The matches on one page of the search screen, and whether another follows.
bool ReadPage(const CatalogueFixture& f, bool volumes, std::vector<Match>& matches) {
  for (int r = 6; r <= 22; r += volumes ? 2 : 1) {
    std::string row = f.Row(r);
    if (row.empty()) break;
    // The screen shows positions 1 to 3 of the record as the disk number;
    // for disk 7's comment record that reads as a file they are comment
    // text, and the tool names the disk whose block holds the record.
    std::string number = row.substr(3, 3);
    std::string disk = number == "xxx" ? "7" : std::to_string(std::stoi(number));
    if (volumes) {
      std::string comment = f.At(r + 1, 9, 64);
      matches.push_back(disk + "|" + cli::Shown(row.substr(8)) + "|" + cli::Shown(comment));
    } else {
      row.resize(40, ' ');
      matches.push_back(disk + "|" + Cp437ToUtf8(Trimmed(row.substr(8, 8))) + "|" +
                        Cp437ToUtf8(Trimmed(row.substr(17, 3))) + "|" + cli::Shown(row.substr(23, 17)));
    }
  }
  return f.At(23, 10, static_cast<int>(kPagePrompt.size())) == kPagePrompt;
}

std::vector<Match> SearchScreen(int key, const std::string& entry) {
  std::vector<Match> matches;
  for (int page = 0; page < 10; ++page) {
    CatalogueFixture f;
    Catalogue(f.data);
    f.vm.Press(F(key));
    f.vm.Type(entry + "\r");
    for (int p = 0; p < page; ++p) f.vm.Type(" ");
    f.RunFrom({SearchMenu});
    std::vector<Match> onPage;
    bool more = ReadPage(f, key == 1, onPage);
    matches.insert(matches.end(), onPage.begin(), onPage.end());
    if (!more) {
      EXPECT_EQ(f.At(23, 10, static_cast<int>(kEndPrompt.size())), kEndPrompt) << f.ScreenText();
      break;
    }
  }
  return matches;
}

std::vector<Match> ToolMatches(const std::string& option, const std::string& entry, int& status) {
  CatalogueFixture f;  // only for its directory and the same data files
  Catalogue(f.data);
  f.WriteData();
  test::ToolRun r = test::RunKorvane(f.vm.dir(), {"find", option, Cp437ToUtf8(entry), "--json"});
  status = r.status;
  std::vector<Match> matches;
  for (const nlohmann::json& m : nlohmann::json::parse(r.out)) {
    std::string disk = std::to_string(m["disk"].get<int>());
    if (option == "--volume") {
      matches.push_back(disk + "|" + m["volume"].get<std::string>() + "|" + m["comment"].get<std::string>());
    } else {
      matches.push_back(disk + "|" + m["name"].get<std::string>() + "|" + m["extension"].get<std::string>() + "|" +
                        m["description"].get<std::string>());
    }
  }
  return matches;
}

TEST(FindCommandAgreesWithTheSearchScreen, ForEachKindAndText) {
  struct Case {
    int key;
    const char* option;
    std::string entry;
  };
  const Case cases[] = {
      {2, "--name", "ab*"},    {2, "--name", "ab"},      {2, "--name", "*"},        {2, "--name", "abcdefghi*"},
      {2, "--name", "f1*"},    {2, "--name", "F105"},    {2, "--name", "notafile"}, {2, "--name", "caf\x82"},
      {2, "--name", "a*b"},    {2, "--name", ""},        {4, "--ext", "com"},       {4, "--ext", ""},
      {4, "--ext", "co*"},     {4, "--ext", "doc"},      {4, "--ext", "t*"},        {4, "--ext", "*"},
      {6, "--description", "bob"}, {6, "--description", ""}, {6, "--description", "editor"},
      {6, "--description", "PIECE 1"}, {6, "--description", "caf\x82"}, {6, "--description", "bob*"},
      {1, "--volume", "mb1back"}, {1, "--volume", ""},   {1, "--volume", "numb1"},  {1, "--volume", "BACK"},
      {1, "--volume", "rest of"}, {1, "--volume", "zzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " '" + c.entry + "'");
    std::vector<Match> screen = SearchScreen(c.key, c.entry);
    int status = -1;
    std::vector<Match> tool = ToolMatches(c.option, c.entry, status);
    EXPECT_EQ(tool, screen);
    EXPECT_EQ(status, screen.empty() ? 1 : 0);
  }
}

}  // namespace
}  // namespace korv
