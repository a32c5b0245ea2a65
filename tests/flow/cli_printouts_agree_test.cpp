// The tool's printouts against KORVANE3's: `korvane labels`, `filelist` and
// `volumes --raw` send the bytes F6, F7 and F8 send to the printer port for
// the same disks, printer and drive size (the date is today's on both).
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>

#include "platform/terminal/keys.h"
#include "tests/flow/review_fixture.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv::review_test {
namespace {

using test::ScratchDirectory;

// Disks 1 to 6 and 9: files in every number (none, 3, 17, 46, 105), a
// blank-named record among the files, a header alone, gaps in the numbers,
// volume names that sort apart from their numbers.
CatalogueBytes PrintedCatalogue() {
  // The numbers 5, 7 and 8 get no AddDisk, so a range from 1 to 9 passes three disks that are not
  // on file.
  CatalogueBytes bytes;
  std::vector<std::string> one{HeaderRecord(1, "ZEBRA", "360000")};
  for (const std::string& r : CommentRecords("A comment\xFF\xFF with fills")) one.push_back(r);
  one.push_back(FileRecord(1, "PACMAN", "EXE", "Eats dots"));
  // A record with eight blanks where the other files have a name, followed by a four-character
  // extension and a 17-character description. It stands between two named files, so a listing that
  // stopped at the first blank name would lose TETRIS.
  one.push_back(Number3(1) + std::string(8, ' ') + "-OLD" + Pad("LEFT BEHIND", 17));
  one.push_back(FileRecord(1, "TETRIS", "COM"));
  bytes.AddDisk(1, one);
  bytes.AddDisk(2, {HeaderRecord(2, "alone", "")});
  bytes.AddDisk(3, StandardBlock(3, 17, "Mango"));
  bytes.AddDisk(4, StandardBlock(4, 46, "apple"));
  bytes.AddDisk(6, StandardBlock(6, 105, "KIWI \x84"));
  bytes.AddDisk(9, StandardBlock(9, 0, "EMPTY", "NOTHING ON IT"));
  return bytes;
}

// The tool runs as a real program on the system clock, so the virtual machine needs the same local
// date for dated output to match. tm_year counts from 1900 and tm_mon from 0, hence the two
// additions.
void SetToday(VirtualMachine& vm) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  vm.SetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Swaps the printer code and drive size in the default settings text. Both must be there: if find
// returned npos, replace would throw std::out_of_range. The second find runs after the first
// replacement, so a printer code of another length, such as ANY, does no harm.
std::string SettingsFor(const CatalogueBytes& bytes, const std::string& printer, const std::string& driveSize) {
  std::string settings = bytes.Settings();
  settings.replace(settings.find("MX-80"), 5, printer);
  settings.replace(settings.find("5.25"), 4, driveSize);
  return settings;
}

// What KORVANE3 prints when `screen` runs with `keys` on the catalogue.
std::string Korvane3Prints(const std::string& settings, Screen::Fn screen, const std::function<void(VirtualMachine&)>& keys) {
  // The set-up step writes the case's settings over the catalogue's own, so the screen and the
  // tool work from the same FIUSE.DAT.
  ReviewRun run(PrintedCatalogue(), [&](WatchedMachine& vm) {
    vm.WriteFile("FIUSE.DAT", settings);
    SetToday(vm);
  });
  // The keys are queued before the screen runs, because the screen takes its input from that
  // queue.
  keys(run.vm);
  run.Run(Screen{screen});
  return run.vm.printed();
}

// Writes the three data files to a directory of their own and runs the tool there. Each stream is
// a temporary that closes at the end of its statement, so the bytes are on disk before the tool
// starts.
test::ToolRun ToolPrints(const std::string& settings, const std::vector<std::string>& args) {
  ScratchDirectory dir;
  const CatalogueBytes bytes = PrintedCatalogue();
  std::ofstream(dir / "FIUSE.DAT", std::ios::binary) << settings;
  std::ofstream(dir / "DSKPRT.DAT", std::ios::binary) << bytes.Pointers();
  std::ofstream(dir / "RFILE.DAT", std::ios::binary) << bytes.RecordFile();
  return test::RunKorvane(dir.path(), args);
}

struct PrintCase {
  std::string printer;    // the settings' code
  std::string driveSize;
  int first, last;
};

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and no
// duplicates. MX-80, 5.25, 1 and 9 give MX_80_5_25_1to9.
std::string CaseName(const ::testing::TestParamInfo<PrintCase>& info) {
  std::string name = info.param.printer + "_" + info.param.driveSize + "_" + std::to_string(info.param.first) + "to" +
                     std::to_string(info.param.last);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

class CliLabelsAgree : public ::testing::TestWithParam<PrintCase> {};

// For disks 1 to 9 the keys are x, 1, Enter, 9, Enter, Enter, and the tool gets the same range as
// 1-9.
TEST_P(CliLabelsAgree, WithF6) {
  const PrintCase& tc = GetParam();
  const std::string settings = SettingsFor(PrintedCatalogue(), tc.printer, tc.driveSize);
  const std::string f6 = Korvane3Prints(settings, PrintDiskLabels, [&](VirtualMachine& vm) {
    vm.Type("x" + std::to_string(tc.first) + "\r" + std::to_string(tc.last) + "\r\r");
  });
  test::ToolRun tool = ToolPrints(settings, {"labels", std::to_string(tc.first) + "-" + std::to_string(tc.last), "--raw"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  // Without this check, two empty outputs would count as agreement.
  EXPECT_FALSE(f6.empty());
  // Compared inside EXPECT_TRUE so that a failure shows the two sizes and not pages of printer
  // control bytes.
  EXPECT_TRUE(tool.out == f6) << "the tool's " << tool.out.size() << " bytes against F6's " << f6.size();
}

// The ranges include ones that cross the missing numbers and 6 to 6, a single disk with 105 files.
INSTANTIATE_TEST_SUITE_P(Printers, CliLabelsAgree,
                         ::testing::Values(PrintCase{"MX-80", "5.25", 1, 9}, PrintCase{"MX-80", "3.5", 1, 9},
                                           PrintCase{"DIABLO", "5.25", 1, 9}, PrintCase{"DIABLO", "3.5", 2, 6},
                                           PrintCase{"ANY", "5.25", 3, 4}, PrintCase{"ANY", "3.5", 1, 9},
                                           PrintCase{"MX-80", "5.25", 6, 6}),
                         CaseName);

class CliFileListAgrees : public ::testing::TestWithParam<PrintCase> {};

// The same comparison as for the labels, but F7 asks for the range at once, with no key before the
// first number.
TEST_P(CliFileListAgrees, WithF7) {
  const PrintCase& tc = GetParam();
  const std::string settings = SettingsFor(PrintedCatalogue(), tc.printer, tc.driveSize);
  const std::string f7 = Korvane3Prints(settings, PrintFilesByDisk, [&](VirtualMachine& vm) {
    vm.Type(std::to_string(tc.first) + "\r" + std::to_string(tc.last) + "\r\r");
  });
  test::ToolRun tool =
      ToolPrints(settings, {"filelist", std::to_string(tc.first) + "-" + std::to_string(tc.last), "--raw"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  EXPECT_TRUE(tool.out == f7) << "the tool's " << tool.out.size() << " bytes against F7's " << f7.size();
}

// The range 2 to 2 holds only the disk that is a header alone, and 6 to 9 starts and ends on a
// disk with two missing numbers between.
INSTANTIATE_TEST_SUITE_P(Printers, CliFileListAgrees,
                         ::testing::Values(PrintCase{"MX-80", "5.25", 1, 9}, PrintCase{"DIABLO", "5.25", 1, 4},
                                           PrintCase{"ANY", "3.5", 2, 2}, PrintCase{"MX-80", "5.25", 6, 9}),
                         CaseName);

TEST(CliVolumesAgree, WithF8InBothOrders) {
  const std::string settings = PrintedCatalogue().Settings();
  // F2 is matched with --by number and F4 with --by name; F5 follows either choice.
  for (int key : {2, 4}) {
    const std::string f8 = Korvane3Prints(settings, VolumeListMenu, [&](VirtualMachine& vm) {
      vm.Press(keys::F(key));
      vm.Press(keys::F(5));
    });
    test::ToolRun tool = ToolPrints(settings, {"volumes", "--by", key == 2 ? "number" : "name", "--raw"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_FALSE(f8.empty());
    EXPECT_TRUE(tool.out == f8) << "F" << key << ": the tool's " << tool.out.size() << " bytes against F8's "
                                << f8.size() << "\n"
                                << tool.out << "\n----\n"
                                << f8;
  }
}

TEST(CliLabels, RefuseABackwardsRangeAndRenderAPdf) {
  const std::string settings = PrintedCatalogue().Settings();
  test::ToolRun tool = ToolPrints(settings, {"labels", "9-3", "--raw"});
  EXPECT_EQ(tool.status, 2);
  EXPECT_NE(tool.err.find("runs backwards"), std::string::npos) << tool.err;
  // One bad item refuses the whole list, although 1-3 is a good range, and the message quotes that
  // item.
  tool = ToolPrints(settings, {"labels", "1-3,x", "--raw"});
  EXPECT_EQ(tool.status, 2);
  EXPECT_NE(tool.err.find("\"x\""), std::string::npos) << tool.err;
  tool = ToolPrints(settings, {"labels", "1-9", "--labels"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  // rfind with position 0 can match only at the start, so this tests that the output begins with
  // the PDF signature.
  EXPECT_EQ(tool.out.rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace korv::review_test
