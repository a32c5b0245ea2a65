// The data files without a Console: a tool's plain steps let errors through
// at once, and the settings carry the machine's date.
#include "store/file_steps.h"

#include <gtest/gtest.h>

#include "store/catalogue_files.h"
#include "platform/host/dos_error.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

TEST(FileStepsDateText, IsDayMonthNameAndYearOfTheSystemDate) {
  EXPECT_EQ(DateTextOf("12-25-2026"), "25DEC26");
  EXPECT_EQ(DateTextOf("01-02-1989"), "02JAN89");
  EXPECT_EQ(DateTextOf("13-02-1989"), "0213" "89");  // no such month: its digits
  EXPECT_EQ(DateTextOf("1-2-89"), "1-2-89");
}

TEST(FileStepsPlain, AFailingStepPropagatesAtOnce) {
  VirtualMachine vm;
  PlainFileSteps steps(vm);
  CatalogueFiles files(steps);
  try {
    files.LoadSettings();
    FAIL() << "no error";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
  }
}

TEST(FileStepsPlain, SavedSettingsCarryTheMachinesDate) {
  VirtualMachine vm;
  vm.SetDate(2026, 12, 25);
  PlainFileSteps steps(vm);
  CatalogueFiles files(steps);
  files.settings.lastDiskNumber = 1;
  files.SaveSettingsAndPointers();
  EXPECT_EQ(vm.ReadFile("FIUSE.DAT").substr(0, 9), "25DEC26\r\n");
}

}  // namespace
}  // namespace korv
