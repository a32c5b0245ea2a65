// Strange floppies through F1 (directory display) and F2 (adding a disk):
// names and a label with control bytes and bytes above 127, more files than a block
// holds, a 2.88M image, an image that is not FAT, a truncated image, and an
// mdir that never answers. Each gives a clear screen (the listing, or the
// trap's error screen) and loses nothing of the disks already catalogued.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalogue.h"
#include "platform/host/dos_error.h"
#include "platform/drives/host_drives.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::DiskSpec;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

const std::string kShade17(17, '\xB0');

// Overwrites the 8 name bytes of the root entry stored as `stored` (the
// 11 bytes of a FAT entry, "CTRL    TXT") with `name`: names that mtools
// itself would never write, as a damaged or foreign disk holds them.
void PatchEntryName(const std::string& image, const std::string& stored, const std::string& name) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos) << stored;
  file.seekp(static_cast<std::streamoff>(at));
  file.write(name.data(), 8);
}

// Writes `label` (11 bytes) over every copy of the volume label `stored`
// (the boot sector's and the root directory's).
void PatchLabel(const std::string& image, const std::string& stored, const std::string& label) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (std::size_t at = bytes.find(stored); at != std::string::npos; at = bytes.find(stored, at + 1)) {
    file.seekp(static_cast<std::streamoff>(at));
    file.write(label.data(), 11);
  }
}

std::string ImageBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The catalogue every case starts from: disk 1 with two described files.
void OneDiskCatalogued(CatalogueFixture& f) {
  f.data.AddDisk(DiskSpec{.number = 1,
                          .volume = "KEEP ME",
                          .freeBytes = "123456",
                          .comment = "years of typing",
                          .files = {{"COMMAND", "COM", "the shell       ."}, {"AUTOEXEC", "BAT", std::string(17, '\xB0')}}});
}

struct Floppy {
  const char* name;
  // Makes the floppy in `scratch`; returns the path drive A points at.
  std::function<std::string(const ScratchDirectory&)> make;
  // mdir is a program in the scratch directory that never answers.
  bool mdirHangs = false;
  int errorCode = 0;  // the trap's code; 0 when the disk is read
  // When read: the file records of the new disk 2 (name and extension
  // columns, 12 characters with the period), in order; `records` of them.
  std::vector<std::string> firstFiles = {};
  int records = 0;
  // When set: the start of the new disk's header record (number, volume).
  std::string header = {};
};

std::vector<Floppy> StrangeFloppies() {
  return {
      {.name = "names with control bytes and bytes above 127",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "strange.img", FatFormat::k1440K, std::string("STRANGE"));
             image.Add(FatFile("CTRL.TXT", "1")).Add(FatFile("HIGH.TXT", "2")).Add(FatFile("TAB.TXT", "3"));
             image.Add(FatFile("CR.TXT", "4"));
             PatchEntryName(image.path(), "CTRL    TXT", "\x1b[2J\x07\x01\x7fZ");
             PatchEntryName(image.path(), "HIGH    TXT", "\x82\xE1\xFE\xB0\xCD\xFF\x99" "A");
             PatchEntryName(image.path(), "TAB     TXT", "\tTAB\t\b  ");
             PatchEntryName(image.path(), "CR      TXT", "C\rR\x1a    ");
             PatchLabel(image.path(), "STRANGE    ", "\x1b]0;X\x07 \x01\x02\x03Q");
             return image.path();
           },
       // Stored as DOS stores names: upper case (0x82 e acute becomes 0x90);
       // line ends, tabs and the end-of-file mark, which would break the
       // listing's lines, become '_'.
       .firstFiles = {"\x1b[2J\x07\x01\x7fZ.TXT", "\x90\xE1\xFE\xB0\xCD\xFF\x99" "A.TXT", "_TAB_\b  .TXT",
                      "C_R_    .TXT"},
       .records = 4,
       .header = "  2\x1b]0;X\x07 \x01\x02\x03Q"},
      {.name = "more than 117 files",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "many.img", FatFormat::k1440K, std::string("MANY"));
             image.AddNumbered(200, "MANY", "DAT");
             return image.path();
           },
       .firstFiles = {"MANY0001.DAT", "MANY0002.DAT"},
       .records = 117},
      {.name = "a 2.88M image",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "ed.img", FatFormat::k2880K, std::string("EXTRA"));
             image.Add(FatFile("BIG.BIN", std::string(100000, 'b')));
             return image.path();
           },
       .firstFiles = {"BIG     .BIN"},
       .records = 1},
      {.name = "an image that is not FAT",
       .make =
           [](const ScratchDirectory& s) {
             std::string bytes(1474560, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
             test::WriteHostFile(s / "noise.img", bytes);
             return s / "noise.img";
           },
       .errorCode = kMediaError},
      {.name = "an image of zeros",
       .make =
           [](const ScratchDirectory& s) {
             test::WriteHostFile(s / "zeros.img", std::string(1474560, '\0'));
             return s / "zeros.img";
           },
       .errorCode = kMediaError},
      {.name = "an image cut short inside its FAT",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "cut.img", FatFormat::k1440K, std::string("CUT"));
             image.Add(FatFile("LOST.TXT", "x"));
             std::string bytes = ImageBytes(image.path());
             test::WriteHostFile(image.path(), bytes.substr(0, 1000));
             return image.path();
           },
       .errorCode = kMediaError},
      {.name = "an image cut short behind its directory",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "short.img", FatFormat::k1440K, std::string("SHORT"));
             image.Add(FatFile("FIRST.TXT", "x")).Add(FatFile("SECOND.TXT", "y"));
             std::string bytes = ImageBytes(image.path());
             test::WriteHostFile(image.path(), bytes.substr(0, 20000));
             return image.path();
           },
       .firstFiles = {"FIRST   .TXT", "SECOND  .TXT"},
       .records = 2},
      {.name = "an mdir that never answers",
       .make =
           [](const ScratchDirectory& s) {
             FatImage image(s / "slow.img", FatFormat::k720K, std::string("SLOW"));
             test::WriteHostFile(s / "hanging-mdir", "#!/bin/sh\nexec sleep 30\n");
             chmod((s / "hanging-mdir").c_str(), 0755);
             return image.path();
           },
       .mdirHangs = true,
       .errorCode = kDriveNotReady},
  };
}

class StrangeFloppy : public ::testing::TestWithParam<int> {};

// A run from the main menu with `keys`, drive A on the floppy.
std::unique_ptr<CatalogueFixture> RunWith(const Floppy& floppy, const ScratchDirectory& scratch, const std::string& path,
                                      const std::vector<std::string>& keys) {
  auto f = std::make_unique<CatalogueFixture>();
  OneDiskCatalogued(*f);
  f->vm.drives().Set('A', path);
  if (floppy.mdirHangs) {
    f->vm.Drives().mdirProgram = scratch / "hanging-mdir";
    f->vm.Drives().mtoolsLimit = std::chrono::milliseconds(300);
  }
  for (const std::string& k : keys) f->vm.Press(k);
  f->RunFrom({MainMenu});
  return f;
}

bool Shows(const CatalogueFixture& f, const std::string& text) { return f.ScreenText().find(text) != std::string::npos; }

TEST_P(StrangeFloppy, ClearScreenAndNothingLost) {
  const Floppy floppy = StrangeFloppies()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(floppy.name);
  ScratchDirectory scratch;
  const std::string path = floppy.make(scratch);

  CatalogueFixture before;
  OneDiskCatalogued(before);

  // F1: the wide listing, or the error screen.
  auto shown = RunWith(floppy, scratch, path, {keys::F(1)});
  if (floppy.errorCode == 0) {
    EXPECT_TRUE(Shows(*shown, "Press any key for Main Menu")) << shown->ScreenText();
    EXPECT_TRUE(Shows(*shown, "bytes free"));
    // The names stand in the video buffer as the bytes they are (the
    // terminal shows each as its code page 437 glyph); a long listing has
    // scrolled its first names away.
    const std::string& first = floppy.firstFiles[0];
    if (floppy.records < 100) {
      EXPECT_TRUE(Shows(*shown, first.substr(0, 8) + " " + first.substr(9, 3))) << shown->ScreenText();
    }
  } else {
    EXPECT_EQ(shown->At(14, 20, 12), "Error =  " + std::to_string(floppy.errorCode) + " ") << shown->ScreenText();
  }

  // F2: the disk is added as disk 2, or the error screen; A abandons to the
  // main menu; F10 saves and ends.
  std::vector<std::string> script = {keys::F(2), " ", keys::kEnter};
  if (floppy.errorCode == 0) {
    script.insert(script.end(), {keys::kEnter, "H", "I", keys::kEnter, "M"});
  } else {
    auto error = RunWith(floppy, scratch, path, script);
    EXPECT_EQ(error->At(14, 20, 12), "Error =  " + std::to_string(floppy.errorCode) + " ") << error->ScreenText();
    EXPECT_TRUE(Shows(*error, "CORRECT THEN PRESS ANY KEY TO RESUME"));
    script.push_back("A");
  }
  script.push_back(keys::F(10));
  auto added = RunWith(floppy, scratch, path, script);
  EXPECT_EQ(added->vm.keysLeft(), 0u);

  // Disk 1 is as it was.
  const std::string records = added->File("RFILE.DAT");
  const std::string old = before.data.RecordFileBytes();
  ASSERT_GE(records.size(), 5u * 32);
  EXPECT_EQ(records.substr(0, 5 * 32), old.substr(0, 5 * 32));
  const CatalogueFiles& files = added->catalogue().files;
  EXPECT_EQ(files.pointers.firstRecord(1), 1);
  EXPECT_EQ(files.pointers.lastRecord(1), 5);

  if (floppy.errorCode != 0) {
    EXPECT_FALSE(files.pointers.InIndex(2));
    EXPECT_EQ(files.settings.usedRecords, 5);
    EXPECT_EQ(records, old);
    return;
  }
  ASSERT_TRUE(files.pointers.InIndex(2));
  EXPECT_EQ(files.pointers.firstRecord(2), 6);
  EXPECT_EQ(files.pointers.lastRecord(2), 8 + floppy.records);
  if (!floppy.header.empty()) {
    EXPECT_EQ(added->RecordOnDisk(6).substr(0, floppy.header.size()), floppy.header);
  }
  for (std::size_t i = 0; i < floppy.firstFiles.size(); ++i) {
    EXPECT_EQ(added->RecordOnDisk(9 + static_cast<int>(i)), "  2" + floppy.firstFiles[i] + kShade17) << i;
  }
  // What was saved opens again.
  auto again = std::make_unique<CatalogueFixture>();
  again->skipDataFiles = true;
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"}) again->vm.WriteFile(name, added->File(name));
  again->RunFrom({MainMenu});
  EXPECT_EQ(again->catalogue().files.pointers.lastRecord(2), 8 + floppy.records);
}

INSTANTIATE_TEST_SUITE_P(Floppies, StrangeFloppy, ::testing::Range(0, static_cast<int>(StrangeFloppies().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = StrangeFloppies()[static_cast<std::size_t>(info.param)].name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace korv
