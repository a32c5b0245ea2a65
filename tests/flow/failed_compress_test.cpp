// A compress that fails on a nearly full disk: its journal, which holds the
// records it moves, cannot be written (61). Given up in the trap, the
// compress leaves nothing behind, and F10 then saves the settings and
// pointers of the record file as it is.
#include <gtest/gtest.h>

#include "store/update_journal.h"
#include "platform/host/dos_error.h"
#include "platform/host/file_system_wrapper.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

// A disk with room for a journal of the settings and pointers, not for one
// that also holds the records a compress moves.
class NearlyFullDisk : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  void ReplaceWhole(const std::string& name, std::string_view bytes) override {
    if (TooLarge(name, bytes)) throw DosError(kDiskFull, name + " (disk full)");
    target().ReplaceWhole(name, bytes);
  }
  // The journal is written in place: the same full disk for it.
  void OverwriteInPlace(const std::string& name, std::string_view bytes, bool flush) override {
    if (TooLarge(name, bytes)) throw DosError(kDiskFull, name + " (disk full)");
    target().OverwriteInPlace(name, bytes, flush);
  }
  void OverwriteKeepingLength(const std::string& name, std::string_view bytes, bool flush) override {
    if (TooLarge(name, bytes)) throw DosError(kDiskFull, name + " (disk full)");
    target().OverwriteKeepingLength(name, bytes, flush);
  }

 private:
  static bool TooLarge(const std::string& name, std::string_view bytes) {
    std::optional<UpdateJournal> journal = name == "KORVANE.JNL" ? DecodeJournal(bytes) : std::nullopt;
    return journal && journal->changesRecords();
  }
};

TEST(FailedCompress, RemovesWhatItMadeAndF10SavesTheCatalogueAsItIs) {
  CatalogueFixture f;
  f.data.AddDisk({.number = 1, .volume = "GAMES", .files = {{"CHESS", "EXE"}}});
  int gone = f.data.AddDisk({.number = 2, .volume = "GONE", .files = {{"OLD", "TXT"}}});
  f.data.AddDisk({.number = 3, .volume = "TOOLS", .files = {{"EDIT", "COM"}}});
  f.data.settings.recordCapacity = 30;
  f.data.pointers.Set(2, 0, 0);
  for (int r = gone; r < gone + 4; ++r) f.data.records[static_cast<std::size_t>(r - 1)] = std::string(32, ' ');
  f.WriteData();
  const std::string records = f.File("RFILE.DAT");
  f.vm.SetFileSystem(std::make_unique<NearlyFullDisk>(f.vm.HostFiles()));

  f.vm.Press(keys::kAltF10);
  f.vm.Type("A");  // the trap's 61: given up
  f.vm.Press(keys::F(10));
  RunResult run = f.RunFrom({MainMenu});
  ASSERT_TRUE(run.ended) << f.ScreenText();
  EXPECT_EQ(run.exitCode, 0);
  f.EndRun();
  f.vm.SetFileSystem(nullptr);

  EXPECT_FALSE(f.vm.HasFile("RFILE.NEW"));
  EXPECT_FALSE(f.vm.HasFile("KORVANE.JNL"));
  EXPECT_EQ(f.File("RFILE.DAT"), records);
  // The settings and pointers of the uncompressed file, saved on the day.
  SettingsRecord saved = ParseSettings(f.File("FIUSE.DAT"));
  EXPECT_EQ(saved.usedRecords, f.data.settings.usedRecords);
  EXPECT_EQ(saved.lastDiskNumber, 3);
  EXPECT_NE(saved.lastDateUsed, f.data.settings.lastDateUsed);
  EXPECT_EQ(f.File("DSKPRT.DAT"), FormatPointers(f.data.pointers, 3));
}

}  // namespace
}  // namespace korv::test
