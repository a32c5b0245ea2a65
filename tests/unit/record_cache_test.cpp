// The columns of the name and extension fields kept beside the record file
// in memory: their entries, and that they never disagree with the bytes
// over random runs of record writes, blank runs, updates committed and
// abandoned, whole-file replacements (a compress) and reloads.
#include "store/record_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "console/console.h"
#include "store/catalogue_files.h"
#include "store/update_journal.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

std::string Record(const std::string& name, const std::string& periodAndExtension, char fill = 'd') {
  std::string r = "  1" + name;
  r.resize(11, ' ');
  r += periodAndExtension;
  r.resize(32, fill);
  return r;
}

// What the columns must hold for `file`, worked out here on its own.
void ExpectColumnsOf(const RecordColumns& columns, std::string_view file, const std::string& when) {
  ASSERT_TRUE(columns.made()) << when;
  ASSERT_EQ(columns.records(), file.size() / 32) << when;
  for (std::size_t k = 0; k < columns.records(); ++k) {
    const std::string_view record = file.substr(k * 32, 32);
    std::uint64_t name;
    std::memcpy(&name, record.data() + 3, 8);
    std::uint32_t extension = 0;
    if (record.substr(3, 8) != "        ") std::memcpy(&extension, record.data() + 11, 4);
    ASSERT_EQ(columns.names()[k], name) << when << ", record " << k + 1;
    ASSERT_EQ(columns.extensions()[k], extension) << when << ", record " << k + 1;
  }
}

TEST(RecordCacheColumns, EntriesOfEachKindOfRecord) {
  struct Case {
    const char* what;
    std::string record;
    std::string name, extension;  // the entries' bytes
  };
  const Case cases[] = {
      {"a file", Record("README", ".TXT"), "README  ", ".TXT"},
      {"the name's last place", Record("ABCDEFGH", ".C  "), "ABCDEFGH", ".C  "},
      {"a header record", "  1VOLUME NAME         COMMENT..", "VOLUME N", "AME "},
      {"a blank name: the end of its disk", Record("", ".EXE"), "        ", std::string(4, '\0')},
      {"a blank record", std::string(32, ' '), "        ", std::string(4, '\0')},
      {"a zero where the period stands", Record("X", std::string(4, '\0')), "X       ", std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    std::uint64_t name;
    std::uint32_t extension;
    std::memcpy(&name, c.name.data(), 8);
    std::memcpy(&extension, c.extension.data(), 4);
    EXPECT_EQ(RecordColumns::NameOf(c.record.data()), name) << c.what;
    EXPECT_EQ(RecordColumns::ExtensionOf(c.record.data()), extension) << c.what;
  }
}

// The cache's own changes, each followed by the columns: a write past the
// end through blank records, a piece of a record at the end made whole, a
// journal's writes, blank runs and cut, a replacement and a clear.
TEST(RecordCacheColumns, FollowEveryChangeOfTheCache) {
  RecordCache cache;
  cache.Assign(Record("A", ".TXT") + Record("B", ".EXE") + "  1PIECE");
  EXPECT_FALSE(cache.columns().made()) << "made at the first asking only";
  RecordsInMemory scan = cache.ForScan();
  EXPECT_EQ(scan.bytes, cache.bytes());
  ASSERT_EQ(scan.columns, &cache.columns());
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "made"));

  cache.WriteAt(5 * 32, Record("FAR", ".COM"));
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "written past the end"));
  EXPECT_EQ(cache.columns().names()[2], RecordColumns::kBlankName) << "the piece became a blank record";

  UpdateJournal journal;
  journal.records.push_back({2, Record("NEW", ".DOC") + Record("", ".EXE")});
  journal.blanks.push_back({1, 1});
  journal.recordFileLength = 4 * 32;
  cache.Apply(journal);
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "a journal carried out"));
  EXPECT_EQ(cache.columns().records(), 4u);

  UpdateJournal growing;
  growing.records.push_back({9, Record("LAST", ".BAT")});
  cache.Apply(growing);
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "a journal past the end"));

  cache.Assign(Record("ONLY", ".SYS"));
  EXPECT_FALSE(cache.columns().made());
  cache.ForScan();
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "made again after a replacement"));
  cache.Clear();
  EXPECT_FALSE(cache.columns().made());
  cache.ForScan();
  ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(cache.columns(), cache.bytes(), "an empty file"));
}

// Random runs over the catalogue files: after every step the columns, once
// made, are exactly those of the bytes a scan reads, and those bytes are
// the file's.
TEST(RecordCacheColumns, NeverDisagreeWithTheRecordFile) {
  std::mt19937 rng(11);
  const char* const names[] = {"README", "readme", "GAME", "", "ABCDEFGH", "X"};
  const char* const extensions[] = {".TXT", ".EXE", ".exe", "    ", "\0\0\0\0", ".C  "};
  auto pick = [&rng](const auto& from) { return from[rng() % std::size(from)]; };
  auto randomRecord = [&] {
    const char* extension = pick(extensions);
    return Record(pick(names), std::string(extension, 4), static_cast<char>('a' + rng() % 26));
  };
  auto randomFile = [&](std::size_t records) {
    std::string file;
    for (std::size_t k = 0; k < records; ++k) file += randomRecord();
    return file;
  };
  for (int round = 0; round < 30; ++round) {
    VirtualMachine vm;
    Console console(vm);
    std::string start = randomFile(rng() % 60);
    if (rng() % 4 == 0) start += "  1PIECE";  // a damaged end: a piece of a record
    vm.WriteFile("RFILE.DAT", start);
    CatalogueFiles files(console);
    files.OpenRecordFile();
    for (int step = 0; step < 60; ++step) {
      const int count = files.RecordCount();
      const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(count + 8));
      std::string what;
      switch (rng() % 8) {
        case 0:
        case 1:
          what = "record " + std::to_string(n) + " written";
          files.WriteRecordText(n, randomRecord());
          break;
        case 2:
          what = "records blanked from " + std::to_string(n);
          files.BlankRecordRange(n, n + static_cast<int>(rng() % 5));
          break;
        case 3:
        case 4: {
          const bool commit = rng() % 3 != 0;
          const bool replace = rng() % 3 == 0;
          what = std::string(commit ? "committed" : "abandoned") + (replace ? " replacement" : " update");
          const std::string before(files.RecordBytes().value_or(""));
          files.BeginUpdate();
          if (replace) {
            // Half the time the first half of the records kept, as a
            // compress of a file whose end is deleted.
            const int now = std::max(0, count + static_cast<int>(rng() % 21) - 10);
            files.ReplaceRecordFile(rng() % 2 ? before.substr(0, 32 * static_cast<std::size_t>(count / 2))
                                              : randomFile(static_cast<std::size_t>(now)));
          }
          for (int k = 0, writes = static_cast<int>(rng() % 6); k < writes; ++k) {
            const int at = 1 + static_cast<int>(rng() % static_cast<unsigned>(count + 8));
            if (rng() % 4 == 0) files.BlankRecordRange(at, at + 2);
            else files.WriteRecordText(at, randomRecord());
          }
          if (commit) files.CommitUpdate();
          else files.AbandonUpdate();
          break;
        }
        case 5:
          what = "reloaded";
          files.CloseRecordFile();
          files.OpenRecordFile();
          break;
        default:
          what = "scanned";
          files.RecordsForScan();
          break;
      }
      const std::string when = "round " + std::to_string(round) + ", step " + std::to_string(step) + ": " + what;
      const std::optional<RecordsInMemory> scan = files.RecordsForScan();
      ASSERT_TRUE(scan.has_value()) << when;
      ASSERT_EQ(scan->bytes, vm.ReadFile("RFILE.DAT")) << when;
      ASSERT_EQ(scan->columns, &files.recordColumns()) << when;
      ASSERT_NO_FATAL_FAILURE(ExpectColumnsOf(files.recordColumns(), scan->bytes, when));
      if (rng() % 2) {  // half the time the next steps meet the columns unmade
        files.CloseRecordFile();
        files.OpenRecordFile();
      }
    }
  }
}

}  // namespace
}  // namespace korv
