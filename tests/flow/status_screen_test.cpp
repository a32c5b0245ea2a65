// The system status screen: its rows for each monitor code, the colours it
// sets, and the keys that lead on.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

// Columns count from 1, so Pad(15, text) puts 14 blanks in front; a column below 1 would ask for
// an impossible string length.
std::string Pad(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

TEST(StatusScreen, RowsAndColoursForEachMonitorCode) {
  struct Case {
    std::string monitor;
    std::string monitorRow;  // empty: no monitor row
    Attribute attr;
    bool colourOn;
    int border;
  };
  // An unknown code such as XYZ gets the monochrome colours but no monitor row, which moves
  // everything below it up by one.
  const Case cases[] = {
      {"CLR", "COLOR MONITOR", MakeAttribute(14, 1), true, 1},
      {"BW", "MONOCHROME MONITOR", MakeAttribute(7, 0), false, 0},
      {"XYZ", "", MakeAttribute(7, 0), false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.monitor);
    CatalogueFixture f;
    f.data.settings.monitorCode = k.monitor;
    f.vm.SetDate(2026, 12, 23);
    RunResult run = f.RunFrom({StatusScreen});
    // A run that has not ended is still waiting for a key, so the status screen is there to be
    // read.
    ASSERT_FALSE(run.ended);

    // Only the rows entered in this map are compared; rows 10, 12 and 14 are left unchecked.
    std::map<int, std::string> rows = {
        {5, Pad(15, "KORVANE SYSTEM STATUS ON:  23DEC26")},
        {6, std::string(79, '\xF0')},
        {7, Pad(15, "LAST DATE USED WAS : 01JAN89")},
        {8, ""},
        {9, Pad(15, "Data File has  0  records.")},
        {11, Pad(15, " 4000 more records may be added.")},
        {13, Pad(15, "SYSTEM CONFIGURED FOR :")},
        {15, Pad(20, "DIRECTORY READ DRIVE IS DRIVE: A")},
        {16, Pad(20, "FLOPPY DRIVE SIZE IS = 5.25")},
        {17, Pad(20, "EPSON / IBM DOT MATRIX PRINTER")},
    };
    // For CLR the monitor row is 18, the rule 19, the question 22 and the key help 24; for XYZ the
    // last three are 18, 21 and 23.
    int rule = 19;
    if (k.monitorRow.empty()) rule = 18;
    else rows[18] = Pad(20, k.monitorRow);
    rows[rule] = std::string(79, '\xC4');
    rows[rule + 1] = rows[rule + 2] = "";
    rows[rule + 3] = Pad(10, "DO YOU WISH TO CHANGE CONFIGURATION?");
    rows[rule + 5] = Pad(10, "Press (Y)es to change.  Any key to continue unchanged.");
    for (const auto& [row, text] : rows) EXPECT_EQ(f.Row(row), text) << "row " << row;
    EXPECT_EQ(f.At(11, 15, 1), " ");  // the sign of the free count

    // One cell in the corner and one inside the heading: the colours must hold for the cleared
    // screen as well as for printed text.
    EXPECT_EQ(f.vm.Video().At(1, 1).attr, k.attr);
    EXPECT_EQ(f.vm.Video().At(5, 20).attr, k.attr);
    EXPECT_EQ(f.vm.Video().colourOn, k.colourOn);
    EXPECT_EQ(f.vm.Video().border, k.border);
  }
}

TEST(StatusScreen, CountsAndPrinterDescriptions) {
  struct Case { std::string printer; std::string row17; };
  const Case cases[] = {
      {"MX-80", "EPSON / IBM DOT MATRIX PRINTER"},
      {"DIABLO", "DIABLO / STARWRITER F-10 DAISY WHEEL PRINTER"},
      {"ANY", "ANY PRINTER"},
      {"LASER", " PRINTER"},  // an unknown code leaves the description empty
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.printer);
    CatalogueFixture f;
    f.data.settings.printerCode = k.printer;
    f.data.settings.usedRecords = 123;
    f.data.settings.recordCapacity = 7000;
    RunResult run = f.RunFrom({StatusScreen});
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(f.Row(9), Pad(15, "Data File has  123  records."));
    // The free count is capacity less used records, 7000 - 123 = 6877, with a blank in the place
    // of the sign.
    EXPECT_EQ(f.Row(11), Pad(15, " 6877 more records may be added."));
    EXPECT_EQ(f.Row(17), Pad(20, k.row17));
  }
}

// Only y and Y lead to the configuration; every other key, ordinary or
// extended, leads to the menu. Empty readings are passed over.
TEST(StatusScreen, KeysLeadToConfigurationOrMenu) {
  struct Case { std::string key; bool configuration; };
  const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {keys::kEnter, false},
                        {keys::F(1), false}, {keys::kEsc, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.key));
    CatalogueFixture f;
    // The empty reading comes before the key. If it were taken as a key, the screen would go on to
    // the menu and the y and Y cases would fail.
    f.vm.NoKey();
    f.vm.Press(k.key);
    RunResult run = f.RunFrom({StatusScreen});
    ASSERT_FALSE(run.ended);
    // Each target screen is known by one row of its own: row 12 of the configuration, row 5 of the
    // menu.
    if (k.configuration) EXPECT_EQ(f.Row(12), Pad(12, "PRESENT FLOPPY READ DIRECTORY DRIVE IS: A"));
    else EXPECT_EQ(f.Row(5), Pad(15, "KORVANE MENU OF OPTIONS"));
    // No key counts as a wrong answer here, so none may sound the beeper.
    EXPECT_EQ(f.vm.beeps(), 0);
  }
}

}  // namespace
}  // namespace korv::test
