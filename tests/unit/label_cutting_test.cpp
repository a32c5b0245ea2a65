// The label run cut into its labels: at each disk's set-up codes (MX-80,
// daisy wheel), at the title lines for the plain printer; each label sized
// from its lines and their spacing.
#include "render/label_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korv::render {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The first inked characters of a label, as text.
std::string FirstLine(const Printout& label) {
  std::string text;
  for (const PlacedGlyph& g : label.glyphs) {
    if (g.y != label.glyphs.front().y) break;
    text += static_cast<char>(g.byte);
  }
  return text;
}

TEST(LabelCutting, ALabelBeginsAtEachDisksSetUpCodes) {
  struct Case {
    PrinterModel model;
    std::string codes;
  };
  const Case cases[] = {{PrinterModel::Mx80, "\x0f\x1b" "0"}, {PrinterModel::Diablo, "\x1b" "E10\x1b" "L06"}};
  for (const Case& c : cases) {
    // Disk 1, disk 2 not in the index (its codes alone), disk 3.
    std::string run = c.codes + Lines({"ONE  #  1", "first", ""}) + c.codes + c.codes + Lines({"THREE  #  3", ""});
    std::vector<Printout> labels = CutLabels(run, c.model);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(FirstLine(labels[0]), "ONE  #  1");
    EXPECT_EQ(FirstLine(labels[1]), "THREE  #  3");
    EXPECT_EQ(labels[1].glyphs.front().y, 0) << "each label starts at its top";
    EXPECT_EQ(labels[0].fedLength, 3 * kEightPerInch) << "three lines of 1/8 inch";
  }
}

TEST(LabelCutting, PlainLabelsBeginAtTheirTitleLines) {
  std::string run = Lines({"WORK                 05JAN89 Free:123456 #  1", "comment", "A        B", ""}) +
                    Lines({"GAMES                05JAN89 Free:  1000 # 12", "", ""}) +
                    Lines({"TOOLS                  #100", "", "C"});
  std::vector<Printout> labels = CutLabels(run, PrinterModel::Plain);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(FirstLine(labels[1]).substr(0, 5), "GAMES");
  EXPECT_EQ(FirstLine(labels[2]), "TOOLS                  #100");
  EXPECT_EQ(labels[0].fedLength, 4 * kSixPerInch);
}

TEST(LabelCutting, ALabelIsAsLargeAsItsLines) {
  // A 5.25-inch MX-80 label: 12 lines of 1/8 inch, 64 condensed columns.
  std::string run = "\x0f\x1b" "0" + Lines({std::string(64, 'X')});
  for (int i = 0; i < 11; ++i) run += "\r\n";
  std::vector<Printout> labels = CutLabels(run, PrinterModel::Mx80);
  ASSERT_EQ(labels.size(), 1u);
  LabelSize size = SizeOf(labels[0]);
  const double inside = 2 * 0.08 * 72;  // the margin within the outline, both sides
  EXPECT_NEAR(size.height - inside, 12 * 72.0 / 8, 0.01);
  EXPECT_NEAR(size.width - inside, 64 * 8 * 72.0 / 132, 0.01);
}

}  // namespace
}  // namespace korv::render
