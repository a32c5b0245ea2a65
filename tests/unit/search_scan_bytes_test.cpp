// The scan over the record file's bytes in memory finds what the scan record
// by record finds, in the same order, on a catalogue with the awkward
// places: a blank name ending a disk early, a pointer range past the end of
// the file, a damaged last piece shorter than a record, a stop at a hit;
// then random catalogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/catalogue_layout.h"
#include "store/record_cache.h"
#include "store/text_rules.h"
#include "index/search_rules.h"

namespace korv {
namespace {

std::string Record(std::string text) {
  text.resize(32, ' ');
  return text;
}

std::string File(const std::string& disk, const std::string& name, const std::string& ext, const std::string& desc) {
  std::string r = disk;
  r.resize(3, ' ');
  r += name;
  r.resize(11, ' ');
  r += "." + ext;
  r.resize(15, ' ');
  return Record(r + desc);
}

struct Catalogue {
  std::string bytes;
  DiskPointerTable pointers;
  int lastDisk = 0;
  // Adds a disk's block: header, two comment records, its files.
  void Disk(int d, const std::string& volume, const std::vector<std::string>& files, int extraPointer = 0) {
    int first = static_cast<int>(bytes.size() / 32) + 1;
    std::string number = std::to_string(d);
    number.insert(0, 3 - number.size(), ' ');
    bytes += Record(number + volume) + Record("COMMENT of " + volume) + Record("more words");
    for (const std::string& f : files) bytes += f;
    pointers.Set(d, first, static_cast<int>(bytes.size() / 32) + extraPointer);
    lastDisk = d;
  }
};

Catalogue Sample() {
  Catalogue c;
  c.Disk(1, "GAMES", {File("  1", "PACMAN", "EXE", "arcade game"), File("  1", "readme", "txt", "Notes"),
                      File("  1", "TETRIS", "COM", std::string(17, '\xB0'))});
  c.Disk(2, "TOOLS", {File("  2", "EDIT", "EXE", "text editor"), Record("  2"),  // a blank name ends the disk
                      File("  2", "HIDDEN", "EXE", "never seen")});
  c.Disk(3, "Letters", {File("  3", "LETTER1", "DOC", "to the bank"), File("  3", "LETTER2", "DOC", "Game rules")},
         5);  // its range runs past the end of the file
  c.bytes += "  3LASTONE .DOC";  // a damaged last piece
  return c;
}

struct Found {
  int disk, record;
  std::string text;
  bool operator==(const Found&) const = default;
};

// The hits of a scan, in memory or record by record, stopped after
// `stopAfter` hits (0: never); `answered`: the handler answers that it only
// drew (HitAnswer::GoOn), else yes or no; `columns`: in memory with the
// columns of the name and extension fields beside the bytes.
std::vector<Found> Scan(const Catalogue& c, SearchKind kind, const SearchText& search, bool inBytes, int stopAfter,
                        bool answered = false, bool columns = false) {
  std::vector<Found> found;
  std::string piece;
  auto recordAt = [&](int n) -> std::string_view {
    std::size_t at = static_cast<std::size_t>(n - 1) * 32;
    if (n < 1 || at >= c.bytes.size()) return kBlankRecord;
    piece = Fit(std::string_view(c.bytes).substr(at, 32), 32);
    return piece;
  };
  auto bytes = [&]() -> std::optional<std::string_view> {
    if (!inBytes) return std::nullopt;
    return std::string_view(c.bytes);
  };
  auto keep = [&](const SearchHit& hit) {
    found.push_back({hit.disk, hit.recordNumber, std::string(hit.record) + std::string(hit.comment1)});
    return static_cast<int>(found.size()) != stopAfter;
  };
  if (columns) {
    RecordCache cache;
    cache.Assign(c.bytes);
    const std::function<std::optional<RecordsInMemory>()> records = [&]() -> std::optional<RecordsInMemory> {
      return cache.ForScan();
    };
    ScanForMatches(kind, search, c.lastDisk, c.pointers, recordAt, records, [&](const SearchHit& hit) {
      if (!keep(hit)) return HitAnswer::Stop;
      return answered ? HitAnswer::GoOn : HitAnswer::GoOnAfterSteps;
    });
  } else if (answered) {
    ScanForMatches(kind, search, c.lastDisk, c.pointers, recordAt, bytes,
                   [&](const SearchHit& hit) { return keep(hit) ? HitAnswer::GoOn : HitAnswer::Stop; });
  } else {
    ScanForMatches(kind, search, c.lastDisk, c.pointers, recordAt, bytes, keep);
  }
  return found;
}

struct Case {
  SearchKind kind;
  const char* entry;
};

TEST(SearchScanBytes, FindsWhatTheScanRecordByRecordFinds) {
  const Case cases[] = {
      {SearchKind::VolumeComment, "lett"}, {SearchKind::VolumeComment, "S COMMENT"}, {SearchKind::FileName, "*"},
      {SearchKind::FileName, "LETTER*"},  {SearchKind::FileName, "readme"},         {SearchKind::FileName, "LASTONE"},
      {SearchKind::Extension, "EXE"},     {SearchKind::ExtensionPrinted, "doc"},    {SearchKind::DescriptionKeyword, "GAME"},
      {SearchKind::DescriptionKeyword, ""},
  };
  const Catalogue c = Sample();
  for (const Case& k : cases) {
    SearchText search = PrepareSearchText(k.kind, k.entry);
    for (int stopAfter : {0, 1, 2}) {
      std::vector<Found> one = Scan(c, k.kind, search, false, stopAfter);
      EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter), one) << k.entry << " stop after " << stopAfter;
      EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, false, true), one)
          << "columns, " << k.entry << " stop after " << stopAfter;
      if (stopAfter) {
        EXPECT_LE(static_cast<int>(one.size()), stopAfter);
      }
    }
  }
  // The two scans agree where it matters: hits exist, and the blank name
  // hides the record after it.
  std::vector<Found> all = Scan(c, SearchKind::FileName, PrepareSearchText(SearchKind::FileName, "*"), true, 0);
  EXPECT_EQ(all.size(), 7u);
  for (const Found& f : all) EXPECT_EQ(f.text.find("HIDDEN"), std::string::npos);
}

// The same on a random catalogue: 60 disks of up to 40 records drawn from
// a few names, extensions and descriptions in both letter cases, blank
// names here and there, some ranges running past the next disk's block or
// the file's end, the last disk cut short.
TEST(SearchScanBytes, RandomCataloguesAsRecordByRecord) {
  std::mt19937 rng(7);
  const char* const names[] = {"README", "readme", "GAME", "Game1", "A", "ZZZ", "        "};
  const char* const extensions[] = {"EXE", "exe", "TXT", "COM", ""};
  const char* const descriptions[] = {
      "arcade GAME",     "notes",        "", "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0",
      "a game of chess", "Letter to Bob"};
  auto pick = [&rng](const auto& from) { return from[rng() % std::size(from)]; };
  for (int round = 0; round < 10; ++round) {
    Catalogue c;
    for (int d = 1; d <= 60; ++d) {
      std::vector<std::string> files;
      const int count = static_cast<int>(rng() % 40);
      for (int f = 0; f < count; ++f)
        files.push_back(File(std::to_string(d), pick(names), pick(extensions), pick(descriptions)));
      c.Disk(d, pick(names) + std::string(" ") + pick(descriptions), files,
             rng() % 8 == 0 ? static_cast<int>(rng() % 50) : 0);
    }
    c.bytes.resize(c.bytes.size() - rng() % 40);
    const Case cases[] = {
        {SearchKind::VolumeComment, "game"},   {SearchKind::VolumeComment, "e a"},
        {SearchKind::VolumeComment, ""},       {SearchKind::FileName, "*"},
        {SearchKind::FileName, "read*"},       {SearchKind::FileName, "GAME"},
        {SearchKind::FileName, "game1"},       {SearchKind::Extension, "exe"},
        {SearchKind::ExtensionPrinted, "EXE"}, {SearchKind::DescriptionKeyword, "GAME"},
        {SearchKind::DescriptionKeyword, "o"}, {SearchKind::DescriptionKeyword, ""},
    };
    for (const Case& k : cases) {
      SearchText search = PrepareSearchText(k.kind, k.entry);
      for (int stopAfter : {0, 1, 5}) {
        const std::vector<Found> one = Scan(c, k.kind, search, false, stopAfter);
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter), one)
            << "round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, true), one)
            << "answered, round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, false, true), one)
            << "columns, round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, true, true), one)
            << "columns, answered, round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
      }
    }
  }
}

// Disks with nothing to show are passed over together where their blocks
// follow one another; here they do and do not: blocks stored out of number
// order, numbers missing from the index, blocks longer than a buffer's
// worth, ranges running into the next block or past the file's end, hits
// rare (so that long stretches are passed over) and common.
TEST(SearchScanBytes, ColumnsPassOverDisksAsRecordByRecord) {
  std::mt19937 rng(29);
  for (int round = 0; round < 30; ++round) {
    Catalogue c;
    std::vector<int> numbers;
    for (int d = 1; d <= 90; ++d)
      if (rng() % 7 != 0) numbers.push_back(d);  // the rest not in the index
    if (round % 2 == 1) std::shuffle(numbers.begin(), numbers.end(), rng);
    const bool rare = round % 3 != 0;
    for (int d : numbers) {
      std::vector<std::string> files;
      const int count = rng() % 11 == 0 ? 118 + static_cast<int>(rng() % 10) : static_cast<int>(rng() % 12);
      for (int f = 0; f < count; ++f) {
        const bool hit = rng() % (rare ? 400 : 4) == 0;
        files.push_back(File(std::to_string(d), hit ? "GAME" : "ZZZ" + std::to_string(f % 7), hit ? "EXE" : "TXT",
                             "words"));
      }
      if (rng() % 25 == 0) files.push_back(Record(std::to_string(d)));  // a blank name ends the disk
      c.Disk(d, "V" + std::to_string(d), files, rng() % 9 == 0 ? static_cast<int>(rng() % 5) : 0);
    }
    c.lastDisk = 90;
    if (round % 5 == 4) c.bytes.resize(c.bytes.size() - rng() % 200);
    const Case cases[] = {
        {SearchKind::FileName, "GAME"}, {SearchKind::FileNamePrinted, "gam*"}, {SearchKind::Extension, "EXE"},
        {SearchKind::ExtensionPrinted, "exe"}, {SearchKind::Extension, "QQQ"},  {SearchKind::FileName, "ZZZ*"},
    };
    for (const Case& k : cases) {
      const SearchText search = PrepareSearchText(k.kind, k.entry);
      for (int stopAfter : {0, 2}) {
        const std::vector<Found> one = Scan(c, k.kind, search, false, stopAfter);
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, false, true), one)
            << "round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, true, true), one)
            << "answered, round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
      }
    }
  }
}

// The columns' look-ahead meets the records it must not trust: a name that
// matches in a record that is no file record (no period, or a zero where
// the period stands), a blank name whose extension matches, an extension
// of zeros; all decided as the scan record by record decides them.
TEST(SearchScanBytes, ColumnsOverAwkwardRecordsAsRecordByRecord) {
  std::mt19937 rng(19);
  const std::string names[] = {"LASTFILE", "lastfile", "FILE1", "        ", std::string("FILE1\0\0\0", 8), "LAST"};
  const std::string periods[] = {".", " ", std::string(1, '\0')};
  const std::string extensions[] = {"TXT", "txt", std::string(3, '\0'), "   "};
  auto pick = [&rng](const auto& from) { return from[rng() % std::size(from)]; };
  const Case cases[] = {
      {SearchKind::FileName, "LASTFILE"}, {SearchKind::FileName, "lastfile"}, {SearchKind::FileName, "FILE*"},
      {SearchKind::FileName, "*"},        {SearchKind::FileName, ""},         {SearchKind::FileNamePrinted, "last*"},
      {SearchKind::Extension, "TXT"},     {SearchKind::Extension, ""},        {SearchKind::ExtensionPrinted, "txt"},
  };
  for (int round = 0; round < 20; ++round) {
    Catalogue c;
    for (int d = 1; d <= 30; ++d) {
      std::vector<std::string> files;
      for (int f = 0, count = static_cast<int>(rng() % 30); f < count; ++f) {
        std::string record = "  " + std::to_string(d % 10) + pick(names) + pick(periods) + pick(extensions);
        files.push_back(Record(record + "description"));
      }
      c.Disk(d, pick(names), files, rng() % 6 == 0 ? static_cast<int>(rng() % 40) : 0);
    }
    c.bytes.resize(c.bytes.size() - rng() % 40);
    for (const Case& k : cases) {
      const SearchText search = PrepareSearchText(k.kind, k.entry);
      for (int stopAfter : {0, 3}) {
        const std::vector<Found> one = Scan(c, k.kind, search, false, stopAfter);
        EXPECT_EQ(Scan(c, k.kind, search, true, stopAfter, false, true), one)
            << "round " << round << " \"" << k.entry << "\" stop after " << stopAfter;
      }
    }
  }
}

// A step during a hit that writes a record further on, through the cache:
// the scan over the columns meets it as the scan record by record does.
TEST(SearchScanBytes, ColumnsFollowAWriteDuringTheScan) {
  const Catalogue c = Sample();
  const SearchText exe = PrepareSearchText(SearchKind::Extension, "EXE");
  const std::size_t readme = c.bytes.find("readme");
  ASSERT_NE(readme, std::string::npos);
  const std::size_t readmeRecord = readme / 32;
  for (bool columns : {false, true}) {
    RecordCache cache;
    cache.Assign(c.bytes);
    std::string piece;
    auto recordAt = [&](int n) -> std::string_view { return RecordIn(cache.bytes(), n, piece); };
    const std::function<std::optional<RecordsInMemory>()> records = [&]() -> std::optional<RecordsInMemory> {
      if (!columns) return std::nullopt;
      return cache.ForScan();
    };
    std::vector<std::string> names;
    ScanForMatches(SearchKind::Extension, exe, c.lastDisk, c.pointers, recordAt, records, [&](const SearchHit& hit) {
      names.push_back(std::string(hit.record.substr(3, 8)));
      if (names.size() == 1) {  // readme.txt becomes readme.EXE
        std::string renamed(std::string_view(cache.bytes()).substr(readmeRecord * 32, 32));
        renamed.replace(12, 3, "EXE");
        cache.WriteAt(readmeRecord * 32, renamed);
      }
      return HitAnswer::GoOnAfterSteps;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"PACMAN  ", "readme  ", "EDIT    "})) << "columns " << columns;
  }
}

// The record file's bytes are asked for again after a hit whose handler
// ran other steps (it may have changed the file): the scan goes on in the
// new bytes. After a hit the handler only drew, they are not asked for.
TEST(SearchScanBytes, AsksForTheBytesAgainAfterOtherSteps) {
  const Catalogue c = Sample();
  Catalogue changed = c;
  // A step during the first hit renames the file after it.
  const std::size_t second = changed.bytes.find("readme");
  changed.bytes.replace(second, 6, "README");
  const std::string* now = &c.bytes;
  int asked = 0;
  std::string piece;
  auto recordAt = [&](int n) -> std::string_view {
    const std::size_t at = static_cast<std::size_t>(n - 1) * 32;
    if (n < 1 || at >= now->size()) return kBlankRecord;
    piece = Fit(std::string_view(*now).substr(at, 32), 32);
    return piece;
  };
  auto bytes = [&]() -> std::optional<std::string_view> {
    ++asked;
    return std::string_view(*now);
  };
  const SearchText every = PrepareSearchText(SearchKind::FileName, "*");
  for (HitAnswer after : {HitAnswer::GoOn, HitAnswer::GoOnAfterSteps}) {
    now = &c.bytes;
    asked = 0;
    std::vector<std::string> names;
    ScanForMatches(SearchKind::FileName, every, c.lastDisk, c.pointers, recordAt, bytes, [&](const SearchHit& hit) {
      names.push_back(std::string(hit.record.substr(3, 8)));
      now = &changed.bytes;
      return after;
    });
    ASSERT_GE(names.size(), 2u);
    if (after == HitAnswer::GoOn) {
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(names[1], "readme  ");
    } else {
      EXPECT_EQ(asked, 1 + static_cast<int>(names.size()));
      EXPECT_EQ(names[1], "README  ");
    }
  }
}

}  // namespace
}  // namespace korv
