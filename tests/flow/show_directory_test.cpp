// The directory display (F1): the wide listing of the read drive, the prompt
// below it, any key back to the main menu, and drive errors.
#include <gtest/gtest.h>

#include <string>

#include "catalog/catalogue.h"
#include "catalog/error_trap.h"
#include "platform/host/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

bool Shows(const CatalogueFixture& f, const std::string& text) {
  return f.ScreenText().find(text) != std::string::npos;
}

// The row on which `text` begins, 0 when the screen does not show it.
int RowOf(const CatalogueFixture& f, const std::string& text) {
  // Screen rows count from 1 to 25, which leaves 0 free to mean "not found". Only the topmost
  // match is returned.
  for (int r = 1; r <= 25; ++r)
    if (f.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

TEST(ShowDirectory, WideListingThenThePrompt) {
  ScratchDirectory scratch;
  FatImage image(scratch / "b.img", FatFormat::k720K, std::string("WIDE"));
  image.Add(FatFile("ALPHA.TXT", "a")).Add(FatFile("BETA", "b"));
  image.Add(FatFile("GAMMA.SYS", "g").Hidden());
  CatalogueFixture f;
  f.data.settings.readDrive = "B";
  f.vm.drives().Set('B', image.path());
  f.RunFrom({ShowDirectory});
  EXPECT_TRUE(Shows(f, " Volume in drive B is WIDE"));
  EXPECT_TRUE(Shows(f, "ALPHA    TXT"));
  EXPECT_TRUE(Shows(f, "BETA"));
  EXPECT_FALSE(Shows(f, "GAMMA"));
  // The summary line is found by its text, and the rows below are checked relative to it. The
  // assertion has to stop the test on 0, or the next two checks would read rows 1 and 2 instead.
  int summary = RowOf(f, "bytes free");
  ASSERT_NE(summary, 0);
  EXPECT_EQ(f.Row(summary + 1), "");
  EXPECT_EQ(f.Row(summary + 2), std::string(14, ' ') + "Press any key for Main Menu");
}

TEST(ShowDirectory, AnyKeyReturnsToTheMenu) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k360K, std::string("ANYKEY"));
  // Each key gets a fresh fixture, so a menu left on the screen by one key cannot pass the check
  // for the next. No keys left over shows that the display itself took the key.
  for (const std::string& key : {std::string("x"), keys::F(1), keys::kEsc}) {
    CatalogueFixture f;
    f.vm.drives().Set('A', image.path());
    f.vm.Press(key);
    f.RunFrom({ShowDirectory});
    EXPECT_TRUE(Shows(f, "KORVANE MENU OF OPTIONS"));
    EXPECT_EQ(f.vm.keysLeft(), 0u);
  }
}

TEST(ShowDirectory, EmptyDiskShowsNoMessageOfItsOwn) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k360K, std::string("EMPTY"));
  CatalogueFixture f;
  f.vm.drives().Set('A', image.path());
  f.RunFrom({ShowDirectory});
  EXPECT_FALSE(Shows(f, "no visible files"));
  // A message shown for a while would add to the slept time even if its text were gone from the
  // final screen.
  EXPECT_DOUBLE_EQ(f.vm.sleptSeconds(), 0);
  EXPECT_NE(RowOf(f, "Press any key for Main Menu"), 0);
}

TEST(ShowDirectory, DriveNotReadyRetriesOrAbandons) {
  ScratchDirectory scratch;
  CatalogueFixture f;
  f.vm.drives().Set('A', scratch / "missing.img");
  // No key is scripted, so the run stops at the error screen's wait and leaves that screen to be
  // read.
  f.RunFrom({ShowDirectory});
  EXPECT_EQ(f.Row(12), std::string(14, ' ') + "DISK DRIVE DOOR OPEN OR DISK MISSING");
  EXPECT_EQ(f.At(14, 20, 12), "Error =  71 ");

  CatalogueFixture g;
  g.vm.drives().Set('A', scratch / "missing.img");
  g.vm.Type(" A");  // retry (fails again), then abandon
  g.RunFrom({ShowDirectory});
  EXPECT_TRUE(Shows(g, "KORVANE MENU OF OPTIONS"));
}

// A command interpreter that cannot be started the first time.
class NoInterpreterOnce : public VirtualMachine {
 public:
  // Only the first call throws; from the second on, the real command runs, so a retry can succeed.
  void RunCommand(const std::string& line) override {
    if (failures_++ == 0) throw DosError(kFileNotFound, "command interpreter");
    VirtualMachine::RunCommand(line);
  }

 private:
  // Counts every call, including those that succeed after the first.
  int failures_ = 0;
};

TEST(ShowDirectory, ListingThatCannotRunIsADeviceError) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k360K, std::string("LATER"));
  // The fixture brings its own machine, so the start-up steps are done by hand here. The machine
  // is declared before the catalogue that refers to it and so outlives it, and the data files are
  // written before the settings are loaded.
  NoInterpreterOnce vm;
  vm.drives().Set('A', image.path());
  test::CatalogueData().WriteTo(vm);
  Catalogue c(vm);
  c.console.InstallTrap(c.trap.get());
  c.files.LoadSettings();
  // The single blank answers the error screen with a retry. The prompt below the listing then
  // finds the script empty, which ends the run with ScriptExhausted.
  vm.Type(" ");
  try {
    RunScreens(c, {ShowDirectory});
  } catch (const ScriptExhausted&) {
  }
  // The error screen was shown and the retry listed the disk.
  EXPECT_NE(vm.Screen().find("Volume in drive A is LATER"), std::string::npos) << vm.Screen();
  EXPECT_NE(vm.Screen().find("Press any key for Main Menu"), std::string::npos);
}

TEST(ShowDirectory, ListingThatCannotRunShowsTheDeviceErrorScreen) {
  NoInterpreterOnce vm;
  test::CatalogueData().WriteTo(vm);
  Catalogue c(vm);
  c.console.InstallTrap(c.trap.get());
  c.files.LoadSettings();
  try {
    RunScreens(c, {ShowDirectory});
  } catch (const ScriptExhausted&) {
  }
  // Skips the 14 columns of left margin and compares the 17 characters after it, the trailing
  // blank included.
  EXPECT_EQ(vm.Row(12).substr(14, 17), "DEVICE I/O ERROR ");
  EXPECT_NE(vm.Row(14).find("Error =  57 "), std::string::npos);
}

}  // namespace
}  // namespace korv
