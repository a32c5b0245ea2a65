// RecordView, the copy-free read of the scans, answers as ReadRecord does:
// past the end, on a short last record, and inside an update.
#include <gtest/gtest.h>

#include <string>

#include "common/data_files.h"

#include "common/console.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

void ExpectSameAsReadRecord(CatalogFiles& files, const char* when) {
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(files.RecordView(n), files.ReadRecord(n)) << when << " record " << n;
}

TEST(RecordView, AnswersAsReadRecord) {
  VirtualMachine vm;
  Console con(vm);
  vm.WriteFile("RFILE.DAT", std::string(32, 'a') + std::string(32, 'b') + "short");
  CatalogFiles files(con);
  ASSERT_TRUE(files.OpenRecordFile());
  ExpectSameAsReadRecord(files, "as stored");
  EXPECT_EQ(files.RecordView(3), "short" + std::string(27, ' '));

  files.BeginUpdate();
  files.WriteRecordText(2, "changed");
  ExpectSameAsReadRecord(files, "a write collected");
  files.ReplaceRecordFile(std::string(32, 'z'));
  ExpectSameAsReadRecord(files, "the file replaced");
  EXPECT_EQ(files.RecordView(1), std::string(32, 'z'));
  files.AbandonUpdate();
  ExpectSameAsReadRecord(files, "abandoned");
  EXPECT_EQ(files.RecordView(2), std::string(32, 'b'));
}

}  // namespace
}  // namespace korv
