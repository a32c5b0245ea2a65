// A new catalogue as the preparers make it: the exact bytes of the three
// files in their order, and what counts as a place that already holds one.
#include "index/prepare_catalogue.h"

#include <gtest/gtest.h>

#include "store/update_journal.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

// Compares whole contents, so a changed line ending, space or order of files fails here. The drive
// "B:" goes in front of each name, while the separate "B" becomes the second line of FIUSE.DAT.
TEST(PrepareCatalogue, FilesHoldThePreparersBytesInWritingOrder) {
  std::vector<PreparedFile> files = PreparedCatalogueFiles("B:", "26SEP88", "B", 7000);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "B:DSKPRT.DAT");
  std::string zeros;
  // 999 * 2 gives 1998 lines of three bytes each, 5994 bytes in all.
  for (int line = 0; line < 999 * 2; ++line) zeros += "0\r\n";
  EXPECT_EQ(files[0].bytes, zeros);
  EXPECT_EQ(files[1].name, "B:FIUSE.DAT");
  EXPECT_EQ(files[1].bytes, "26SEP88\r\nB\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n 7000 \r\n5.25\r\n");
  EXPECT_EQ(files[2].name, "B:RFILE.DAT");
  // The capacity sets the size: 7000 records of 32 blanks make 224000 bytes, and the same 7000
  // stands in FIUSE.DAT between spaces.
  EXPECT_EQ(files[2].bytes, std::string(7000 * 32, ' '));
}

TEST(PrepareCatalogue, WritingNamesEachFileAsItLands) {
  MemoryFileSystem fs;
  std::vector<PreparedFile> files = PreparedCatalogueFiles("", "30SEP88", "A", 4000);
  std::vector<std::string> written;
  // The call appends each name to the list, so the list shows the order of writing as well as the
  // names.
  WritePreparedCatalogue(fs, files, written);
  EXPECT_EQ(written, (std::vector<std::string>{"DSKPRT.DAT", "FIUSE.DAT", "RFILE.DAT"}));
  for (const PreparedFile& file : files) EXPECT_EQ(fs[file.name], file.bytes) << file.name;
}

TEST(PrepareCatalogue, TargetCheck) {
  UpdateJournal update;
  update.records.push_back({1, std::string(32, 'X')});
  // Encoded from one 32-byte record; the torn case below keeps only the first half of these bytes,
  // which no longer counts as an update to finish.
  const std::string whole = EncodeJournal(update);
  struct Case {
    const char* what;
    std::optional<std::string> records;
    std::optional<std::string> journal;
    PreparationTarget expected;
  } cases[] = {
      {"nothing there", std::nullopt, std::nullopt, PreparationTarget::kEmpty},
      {"empty record file", "", std::nullopt, PreparationTarget::kEmpty},
      {"records", std::string(32, ' '), std::nullopt, PreparationTarget::kHoldsData},
      {"a whole journal", "", whole, PreparationTarget::kUnfinishedUpdate},
      {"a torn journal", std::nullopt, whole.substr(0, whole.size() / 2), PreparationTarget::kEmpty},
      {"records and a journal", "x", whole, PreparationTarget::kHoldsData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    // An optional holding "" is still set, so it makes an empty file, while nullopt leaves the
    // file absent.
    if (c.records) fs["C:RFILE.DAT"] = *c.records;
    if (c.journal) fs[JournalName("C:")] = *c.journal;
    EXPECT_EQ(CheckPreparationTarget(fs, "C:"), c.expected);
  }
}

}  // namespace
}  // namespace korv
