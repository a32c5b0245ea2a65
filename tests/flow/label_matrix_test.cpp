// Disk labels for every drive size and printer on disks of 0 to 120 files,
// each compared byte for byte with the label built here from the layout
// rules: the set-up codes, the title and comment lines, the name slots and
// rows of each size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Fit(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

struct LabelCase {
  std::string printer;  // "MX-80", "DIABLO", "ANY"
  std::string size;     // "5.25", "3.5"
  int files;
};

std::string Name(int i) { return "F" + std::to_string(i); }

// The label of disk 7 ("MATRIX", free 123456, comment "Disk comment") with
// `files` files F1.DAT... as the layout rules give it.
std::string ExpectedLabel(const LabelCase& c) {
  const std::string crlf = "\r\n";
  const bool mx80 = c.printer == "MX-80";
  std::string out = c.printer == "DIABLO" ? "\x1b" "E10" "\x1b" "L06" : mx80 ? "\x0f\x1b" "0" : "";
  const std::string volume = Fit("MATRIX", 20), disk = "  7", freeText = "Free:123456", date = "05JAN89";
  const std::string comment = Fit("Disk comment", 64);  // its 255 fill prints as blanks
  // The block holds at most 117 file records (120 records in all).
  std::vector<std::string> slots(121, Blanks(8));
  int n = std::min(c.files, 117);
  for (int i = 1; i <= n; ++i) slots[static_cast<std::size_t>(i)] = mx80 ? Fit(Name(i), 8) + ".DAT" : Fit(Name(i), 8);
  if (c.size == "3.5") {
    out += (mx80 ? volume + " " + freeText + " #" + disk : volume + "  #" + disk) + crlf;
    if (mx80) {
      out += date + " " + comment.substr(0, 34) + crlf + comment.substr(34, 30) + crlf;
    } else {
      out += comment.substr(0, 32) + crlf + comment.substr(32, 21) + freeText + crlf;
    }
    const std::string gap = c.printer == "ANY" ? " " : "   ";
    for (int r = 1; r <= 12; ++r) {
      std::size_t k = static_cast<std::size_t>(3 * r - 2);
      out += slots[k] + gap + slots[k + 1] + gap + slots[k + 2];
      if (r == 12 && n > 36) out += "+";
      out += crlf;
    }
    return out + crlf;
  }
  out += (mx80 ? volume + Blanks(11) + date + "  " + freeText + " #" + disk
               : volume + " " + date + " " + freeText + " #" + disk) + crlf;
  out += (mx80 ? comment : comment.substr(0, 38)) + crlf;
  int rows = n / 5 <= 9 ? 9 : n / 5 <= 20 ? 20 : 30;
  for (int r = 1; r <= rows; ++r) {
    int k = 5 * r - 4;
    if (k <= 120) {
      std::string row = slots[static_cast<std::size_t>(k)];
      for (int j = 1; j <= 4; ++j) row += " " + slots[static_cast<std::size_t>(k + j)];
      out += row + crlf;
      if (k == 116) out += crlf;
    } else {
      out += crlf;
    }
    if (r == 9 || r == 20 || r == 30) out += crlf;
  }
  return out;
}

class LabelMatrix : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelMatrix, PrintsTheLabelOfTheLayout) {
  const LabelCase& c = GetParam();
  CatalogueFixture f;
  f.data.settings.printerCode = c.printer;
  f.data.settings.driveSize = c.size;
  DiskSpec disk{.number = 7, .volume = "MATRIX", .freeBytes = "123456", .comment = "Disk comment"};
  for (int i = 1; i <= c.files; ++i) disk.files.push_back({Name(i), "DAT"});
  f.data.AddDisk(disk);
  f.vm.Type("x7\r7\r\r");
  f.RunFrom({PrintDiskLabels});
  EXPECT_EQ(f.vm.printed(), ExpectedLabel(c));
}

std::vector<LabelCase> AllCases() {
  std::vector<LabelCase> cases;
  for (const char* printer : {"MX-80", "DIABLO", "ANY"})
    for (const char* size : {"5.25", "3.5"})
      for (int files : {0, 5, 36, 37, 46, 49, 50, 104, 105, 117, 120}) cases.push_back({printer, size, files});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesPrintersFiles, LabelMatrix, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<LabelCase>& info) {
                           std::string name = info.param.printer + "_" + info.param.size + "_" + std::to_string(info.param.files);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace korv::test
