// RecordView, the copy-free read of the scans: every record number answers
// 32 bytes, blanks past the end, a short last record blank-padded, and
// inside an update the records as the update has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/catalogue_files.h"

#include "console/console.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

const std::string kBlank(32, ' ');

// Records 0 to 5 as RecordView answers them.
void ExpectRecords(CatalogueFiles& files, const std::vector<std::string>& records, const char* when) {
  for (int n = 0; n <= 5; ++n)
    EXPECT_EQ(files.RecordView(n), records[static_cast<std::size_t>(n)]) << when << " record " << n;
}

TEST(RecordView, AnswersForEveryNumberInEveryState) {
  VirtualMachine vm;
  Console con(vm);
  const std::string a(32, 'a'), b(32, 'b'), z(32, 'z');
  vm.WriteFile("RFILE.DAT", a + b + "short");
  CatalogueFiles files(con);
  ASSERT_TRUE(files.OpenRecordFile());
  const std::string shortRecord = "short" + std::string(27, ' ');
  ExpectRecords(files, {kBlank, a, b, shortRecord, kBlank, kBlank}, "as stored");

  files.BeginUpdate();
  files.WriteRecordText(2, "changed");
  const std::string changed = "changed" + std::string(25, ' ');
  ExpectRecords(files, {kBlank, a, changed, shortRecord, kBlank, kBlank}, "a write collected");
  files.ReplaceRecordFile(z);
  ExpectRecords(files, {kBlank, z, kBlank, kBlank, kBlank, kBlank}, "the file replaced");
  files.AbandonUpdate();
  ExpectRecords(files, {kBlank, a, b, shortRecord, kBlank, kBlank}, "abandoned");
}

}  // namespace
}  // namespace korv
