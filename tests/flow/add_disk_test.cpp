// Adding disks (F2) on the virtual machine with drive A on FAT images made at
// test time: the records, pointers and settings written byte for byte, the
// room rule, re-adding, empty disks, the entries' re-asks, and drive errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "catalog/add_disk.h"
#include "index/disk_block.h"
#include "catalog/capture.h"
#include "catalog/error_trap.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::DiskSpec;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

// Cuts or pads with blanks to exactly `width` characters, as the fixed fields of a record need:
// Fit("the letters", 17) gives the 11 characters and 6 blanks.
std::string Fit(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

// An entry's description field while it has no text: 32 bytes less the disk number (3), the name
// (8), the dot and the extension (3) leave 17.
const std::string kShade17(17, '\xB0');
// A whole record with nothing in it, used both for records not reached yet and for those blanked
// by a re-add.
const std::string kBlank32(32, ' ');

// The free-bytes text the parser takes from the summary line of `freeBytes`.
std::string FreeText(std::uint64_t freeBytes) {
  char field[16];
  // Right-aligned in nine columns, of which the last six are kept, so a seventh digit is lost:
  // 1457664 becomes "  1457664" and then "457664". The expected records carry the same shortened
  // number.
  std::snprintf(field, sizeof field, "%9llu", static_cast<unsigned long long>(freeBytes));
  return std::string(field).substr(3, 6);
}

// Like Fit, but with a fill of the caller's choice: typed comments are filled with 0xFF on disk,
// not with blanks. Text longer than `width` is cut.
std::string Padded(std::string text, std::size_t width, char fill) {
  text.resize(width, fill);
  return text;
}

// Looks in the whole screen text, for checks where the row doesn't matter.
bool Shows(const CatalogueFixture& f, const std::string& text) {
  return f.ScreenText().find(text) != std::string::npos;
}

// One pass of the dialogue, then the program ends: the screen stays as the
// pass left it (a message before the main menu, say).
Screen OnePass(Catalogue& c) {
  // The screen the dialogue wants next is dropped; returning an empty one is what ends the run.
  AddDiskDialogue(c);
  return {};
}

// Gives each test its own scratch directory and a 1.44M image labelled MYDISK, without files until
// the test adds them. A test first shapes the image, then calls Run, often several times with
// longer key strings: each Run starts a new catalogue, so the dialogue is replayed from its
// beginning and stops at a later wait.
class AddDiskFromAnImage : public ::testing::Test {
 protected:
  AddDiskFromAnImage() : image(scratch / "a.img", FatFormat::k1440K, std::string("MYDISK")) {}

  // The image with one visible file.
  void OneFile() { image.Add(FatFile("ONE.TXT", "1")); }

  // A fresh catalogue (the data of `prepare`) with drive A on the image, run
  // with `keys` until they run out.
  std::unique_ptr<CatalogueFixture> Run(const std::string& keys, Screen first = {AddDiskDialogue},
                                        const std::function<void(CatalogueFixture&)>& prepare = {}) {
    auto f = std::make_unique<CatalogueFixture>();
    // The image goes in before `prepare` is called, so `prepare` can still put something else in
    // the drive, as the tests of a missing disk do.
    f->vm.drives().Set('A', image.path());
    // Has to come before RunFrom: it edits the data the run starts from, and some tests also keep
    // a copy of those bytes here for comparing afterwards.
    if (prepare) prepare(*f);
    f->vm.Type(keys);
    f->RunFrom(first);
    return f;
  }

  // Declared before `image`, whose path is built from it; members are constructed in this order
  // and destroyed in the reverse one.
  ScratchDirectory scratch;
  FatImage image;
};

// Keys of one whole disk: a key at the insert prompt, the disk number
// (empty for Enter), the volume name (empty for the default), the comment.
std::string Disk(const std::string& number, const std::string& volume, const std::string& comment) {
  // Disk("2", "", "again") types " 2\r\ragain\r". With all of it used up, the dialogue is back at
  // the insert prompt for the next disk.
  return " " + number + "\r" + volume + "\r" + comment + "\r";
}

// Follows one add through every file it leaves. The directory entry is catalogued like a file, the
// hidden file not at all, which makes three entries behind the three heading records.
TEST_F(AddDiskFromAnImage, NewDiskIsStoredByteForByte) {
  image.Add(FatFile("COMMAND.COM", "x")).Add(FatFile("README", "y"));
  image.MakeDirectory("SUBDIR");
  image.Add(FatFile("SECRET.SYS", "z").Hidden());
  const std::string freeText = FreeText(image.FreeBytes());
  auto f = Run(Disk("", "", "HELLO"));

  // The title record: number (3), volume name (20), free bytes (6) and three blanks, 32 in all.
  EXPECT_EQ(f->RecordOnDisk(1), "  1MYDISK              " + freeText + "   ");
  // The comment has two records, 64 characters; what the typed text leaves over is 0xFF, right
  // through the second record.
  EXPECT_EQ(f->RecordOnDisk(2), "HELLO" + std::string(27, '\xFF'));
  EXPECT_EQ(f->RecordOnDisk(3), std::string(32, '\xFF'));
  EXPECT_EQ(f->RecordOnDisk(4), "  1COMMAND .COM" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(5), "  1README  .   " + kShade17);
  EXPECT_EQ(f->RecordOnDisk(6), "  1SUBDIR  .   " + kShade17);
  // The record after the last entry is still blank: SECRET.SYS got none, and nothing was written
  // past the block.
  EXPECT_EQ(f->RecordOnDisk(7), kBlank32);
  // The add writes inside the file's 4000 records and leaves its length alone.
  EXPECT_EQ(f->File("RFILE.DAT").size(), 4000u * 32);
  // The 6 is the count of used records: three of heading and three entries.
  EXPECT_EQ(f->File("FIUSE.DAT"), "05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 6 \r\n4000\r\n5.25\r\n");
  // First and last record of disk 1.
  EXPECT_EQ(f->File("DSKPRT.DAT"), "1\r\n6\r\n");
  // The listing file of the capture stays behind after an add; the tests where nothing is captured
  // check that it is absent.
  EXPECT_TRUE(f->vm.HasFile("FILEDAT"));
  // The next disk is offered.
  EXPECT_EQ(f->Row(10), std::string(24, ' ') + "INSERT NEW DISK IN DRIVE A");
}

// An image whose FAT was made to hurt: TWO.BIN's directory entry points at
// ONE.BIN's clusters. The disk is stored as always; what could not be read
// for the side store is one line when the program ends.
TEST_F(AddDiskFromAnImage, AHostileImageIsStoredAndItsOddityToldAtTheEnd) {
  // Both files are longer than one 512-byte cluster, so each has a chain of its own before the
  // entry is changed.
  image.Add(FatFile("ONE.BIN", std::string(1500, '1'))).Add(FatFile("TWO.BIN", std::string(600, '2')));
  std::string bytes = test::ReadHostFile(image.path());
  const std::size_t root = 19 * 512;  // mformat's 1.44M layout
  // A directory entry holds the name padded to 8 characters and the extension to 3, without a dot.
  // The search starts at the root directory so that it finds the entries.
  const std::size_t one = bytes.find("ONE     BIN", root), two = bytes.find("TWO     BIN", root);
  // Without these checks a failed search would go on as npos + 26, which wraps to a small offset,
  // and the image would be changed in the wrong place.
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  // Bytes 26 and 27 of a FAT directory entry are the file's first cluster; TWO.BIN now starts
  // where ONE.BIN does.
  bytes.replace(two + 26, 2, bytes.substr(one + 26, 2));
  test::WriteHostFile(image.path(), bytes);
  auto f = Run(Disk("", "", ""));
  EXPECT_EQ(f->RecordOnDisk(4), "  1ONE     .BIN" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(5), "  1TWO     .BIN" + kShade17);
  // The file met second is the one named; ONE.BIN, read before it, is not reported.
  EXPECT_EQ(f->vm.report(), "KORVANE3: disk 1: TWO.BIN: it shares clusters with another file (cross-linked)\n");
}

// Each run types one key more than the last and so stops one screen further on.
TEST_F(AddDiskFromAnImage, ScreensOfTheDialogue) {
  image.Add(FatFile("ONE.TXT", "1"));
  auto prepare = [](CatalogueFixture& f) {
    // With disk 4 as the last and 100 of 4000 records used, the screens must offer disk 5 and room
    // for 3900.
    f.data.settings.lastDiskNumber = 4;
    f.data.settings.usedRecords = 100;
  };
  auto f = Run("", {AddDiskDialogue}, prepare);
  // Row gives the line from column 1 without its trailing blanks, so 29 blanks put the text at
  // column 30. At takes a row, a first column (counted from 1) and a length.
  EXPECT_EQ(f->Row(2), std::string(29, ' ') + "UPDATING DISK DATA");
  EXPECT_EQ(f->Row(3), std::string(79, '\xCD'));
  EXPECT_EQ(f->Row(10), std::string(24, ' ') + "INSERT NEW DISK IN DRIVE A");
  EXPECT_EQ(f->Row(12), std::string(24, ' ') + "Press any key when ready");
  EXPECT_EQ(f->Row(14), std::string(34, ' ') + "OR");
  EXPECT_EQ(f->Row(16), std::string(24, ' ') + "Press `M' for Main Menu");

  f = Run(" ", {AddDiskDialogue}, prepare);
  EXPECT_EQ(f->At(8, 20, 40), "Room in data file for  3900  more files.");
  EXPECT_EQ(f->At(12, 20, 29), "Next disk in sequence is:  5 ");
  EXPECT_EQ(f->At(14, 20, 33), "Press <ENTER> for disk number  5 ");
  EXPECT_EQ(f->At(16, 34, 2), "OR");
  EXPECT_EQ(f->At(18, 20, 30), "Input different disk number ? ");

  f = Run(" \r", {AddDiskDialogue}, prepare);
  EXPECT_EQ(f->Row(12), std::string(9, ' ') + "The volume in drive A is MYDISK");
  // The prompt is 50 characters and the guide 18, together the 68 compared. The guide is shorter
  // than the entry allows: names of 20 characters are accepted.
  EXPECT_EQ(f->At(14, 10, 68), "Type different one or press <ENTER> for the same? " + std::string(18, '\xB0'));

  f = Run(" \r\r", {AddDiskDialogue}, prepare);
  EXPECT_EQ(f->At(12, 10, 52), "INPUT DISK COMMENT NOW OR PRESS ENTER TO DO IT LATER");
  // The guide shows 63 places, though the comment stored can have 64 characters.
  EXPECT_EQ(f->Row(14), std::string(9, ' ') + std::string(63, '\xB0'));
}

// Where the cursor stands, and whether it shows, at each wait of the dialogue.
TEST_F(AddDiskFromAnImage, CursorAtEachWait) {
  OneFile();
  struct Case {
    const char* name;
    std::string keys;
    int row, column;
    bool visible;
  };
  // The columns follow from the prompts: "Input different disk number ? " is 30 characters from
  // column 20, so the cursor waits at 50; "Press `M' for Main Menu" is 23 from column 25, which
  // gives 48. On the guides the cursor stands on the first shaded place.
  const Case cases[] = {
      {"insert prompt, after \"Press `M' for Main Menu\"", "", 16, 48, true},
      {"disk number, after \"? \"", " ", 18, 50, true},
      {"volume name, after \"? \" on the guide", " \r", 14, 60, true},
      {"comment, on the guide", " \r\r", 14, 10, true},
      {"the next disk's insert prompt", " \r\r\r", 16, 48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Run(c.keys);
    const VideoBuffer& v = f->vm.Video();
    EXPECT_EQ(v.cursorRow(), c.row);
    EXPECT_EQ(v.cursorCol(), c.column);
    EXPECT_EQ(v.cursorVisible, c.visible);
    // The cursor's shape is the same at every wait, not just its visibility.
    EXPECT_EQ(v.cursorStart, 1);
    EXPECT_EQ(v.cursorStop, 13);
  }

  // The drive set by `prepare` replaces the image Run put in, so the capture meets a missing disk.
  // This wait takes a single key, and the cursor is hidden.
  auto f = Run(" \r", {AddDiskDialogue}, [&](CatalogueFixture& f) { f.vm.drives().Set('A', scratch / "none.img"); });
  EXPECT_EQ(f->At(12, 15, 36), "DISK DRIVE DOOR OPEN OR DISK MISSING");
  EXPECT_FALSE(f->vm.Video().cursorVisible);
}

// These two printer codes get a guide of 43 places, where the default printer of the other tests
// gets 63.
TEST_F(AddDiskFromAnImage, CommentGuideIsShorterForDaisyWheelPrinters) {
  image.Add(FatFile("ONE.TXT", "1"));
  for (const char* printer : {"DIABLO", "ANY"}) {
    auto f = Run(" \r\r", {AddDiskDialogue}, [&](CatalogueFixture& f) { f.data.settings.printerCode = printer; });
    EXPECT_EQ(f->Row(14), std::string(9, ' ') + std::string(43, '\xB0')) << printer;
  }
}

TEST_F(AddDiskFromAnImage, CommentForms) {
  OneFile();
  struct Case {
    const char* name;
    std::string typed;
    std::string first, second;
  };
  // An empty comment fills both records with the shade character, while a typed one is filled up
  // with 0xFF. The long case types 70 characters: 64 are kept, the first 32 all `a`, then the
  // remaining 8 `a` and 24 of the 30 `b`.
  const Case cases[] = {
      {"empty", "", std::string(32, '\xB0'), std::string(32, '\xB0')},
      {"three characters", "abc", "abc" + std::string(29, '\xFF'), std::string(32, '\xFF')},
      {"longer than 64 is cut", std::string(40, 'a') + std::string(30, 'b'), std::string(32, 'a'),
       std::string(8, 'a') + std::string(24, 'b')},
      {"blanks are kept", " x y", " x y" + std::string(28, '\xFF'), std::string(32, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Run(Disk("", "", c.typed));
    EXPECT_EQ(f->RecordOnDisk(2), c.first);
    EXPECT_EQ(f->RecordOnDisk(3), c.second);
  }
}

TEST_F(AddDiskFromAnImage, VolumeNames) {
  OneFile();
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;
    int tones;
  };
  // In the last case the 21 characters are dropped whole, not cut to 20: the \r sends them, the
  // tone sounds, and "short" answers the question asked again.
  const Case cases[] = {
      {"Enter keeps the label", "", "MYDISK", 0},
      {"typed, not upper-cased", "Games 2", "Games 2", 0},
      {"exactly 20", std::string(20, 'v'), std::string(20, 'v'), 0},
      {"21 sounds the tone and asks again", std::string(21, 'w') + "\rshort", "short", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Run(Disk("", c.typed, ""));
    // The name field of the title record: 20 characters behind the 3 of the disk number.
    EXPECT_EQ(f->RecordOnDisk(1).substr(3, 20), Fit(c.stored, 20));
    // Stops the test on a mismatch, because the first tone is read just below.
    ASSERT_EQ(static_cast<int>(f->vm.tones().size()), c.tones);
    if (c.tones) {
      EXPECT_EQ(f->vm.tones()[0], std::make_pair(500, 5));
    }
  }
}

// Disk 5 is on file with no entries, so it fills records 1 to 3 and the added block starts at 4
// whatever number it gets. Numbers out of range are refused with a tone; text that is no number is
// asked for again silently.
TEST_F(AddDiskFromAnImage, DiskNumbers) {
  OneFile();
  struct Case {
    const char* name;
    std::string typed;
    int stored;
    int tones;
  };
  const Case cases[] = {
      {"Enter gives the next", "", 6, 0},
      {"0 gives the next", "0", 6, 0},
      {"a skipped number", "9", 9, 0},
      {"a lower free number", "2", 2, 0},
      {"1000 is refused", "1000\r9", 9, 1},
      {"a negative number is refused", "-3\r7", 7, 1},
      {"not a number is asked again", "x\r8", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Run(Disk(c.typed, "", ""), {AddDiskDialogue},
                 [](CatalogueFixture& f) { f.data.AddDisk(DiskSpec{5, "FIVE", "     1", "", {}}); });
    const CatalogueFiles& files = f->catalogue().files;
    // The last disk number never goes down: adding disk 2 leaves it at 5, adding disk 9 raises it
    // to 9.
    EXPECT_EQ(files.settings.lastDiskNumber, std::max(5, c.stored));
    EXPECT_EQ(files.pointers.firstRecord(c.stored), 4);
    EXPECT_EQ(f->RecordOnDisk(4).substr(0, 3), DiskNumberText(c.stored));
    EXPECT_EQ(static_cast<int>(f->vm.tones().size()), c.tones);
  }
}

TEST_F(AddDiskFromAnImage, SkippedNumbersStayAbsentInThePointerFile) {
  auto f = Run(Disk("3", "", ""), {AddDiskDialogue}, [](CatalogueFixture& f) { f.data.AddDisk(DiskSpec{1, "ONE", "", "", {}}); });
  // One first/last pair for each disk up to the highest: disk 1 in records 1 to 3, 0 and 0 for the
  // skipped disk 2, disk 3 in 4 to 6. The zeros keep the pairs in step with the disk numbers.
  EXPECT_EQ(f->File("DSKPRT.DAT"), "1\r\n3\r\n0\r\n0\r\n4\r\n6\r\n");
}

TEST_F(AddDiskFromAnImage, TwelveFilesAsDiskFiveBehindOneHundredRecords) {
  image.AddNumbered(12, "F", "TXT");
  auto f = Run(Disk("5", "", ""), {AddDiskDialogue}, [](CatalogueFixture& f) {
    f.data.settings.lastDiskNumber = 4;
    f.data.settings.usedRecords = 100;
  });
  const CatalogueFiles& files = f->catalogue().files;
  // The block starts right after the 100 used records and ends at 100 + 3 heading records + 12
  // files = 115.
  EXPECT_EQ(files.pointers.firstRecord(5), 101);
  EXPECT_EQ(files.pointers.lastRecord(5), 115);
  EXPECT_EQ(files.settings.usedRecords, 115);
  EXPECT_EQ(files.settings.lastDiskNumber, 5);
  EXPECT_EQ(f->RecordOnDisk(101).substr(0, 9), "  5MYDISK");
  // The heading takes records 101 to 103, so the first file is in 104.
  EXPECT_EQ(f->RecordOnDisk(104), "  5F0001   .TXT" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(115), "  5F0012   .TXT" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(116), kBlank32);
}

// Before the add, disk 1 has records 1 to 4, disk 2 has 5 to 9 and disk 3 has 10 to 12. The new
// block of disk 2 goes to 13 to 16, and nothing but the old block and the new one may change.
TEST_F(AddDiskFromAnImage, ReAddingBlanksTheOldBlockAndAppendsTheNewOne) {
  image.Add(FatFile("NEW.TXT", "n"));
  std::string before;
  auto f = Run(Disk("2", "", "again"), {AddDiskDialogue}, [&](CatalogueFixture& f) {
    f.data.AddDisk(DiskSpec{1, "ONE", "  1000", "first", {{"A", "TXT"}}});
    f.data.AddDisk(DiskSpec{2, "TWO", "  2000", "second", {{"B", "TXT"}, {"C", ""}}});
    f.data.AddDisk(DiskSpec{3, "THREE", "  3000", "", {}});
    // Taken when the disks are in the data and the run has not begun, so it is the file as the add
    // finds it.
    before = f.data.RecordFileBytes();
  });
  const std::string bytes = f->File("RFILE.DAT");
  // Record r starts at byte (r - 1) * 32: these are records 1 to 4, and the comparison from 9 * 32
  // covers 10 to 12.
  EXPECT_EQ(bytes.substr(0, 4 * 32), before.substr(0, 4 * 32));
  for (int r = 5; r <= 9; ++r) EXPECT_EQ(f->RecordOnDisk(r), kBlank32) << r;
  EXPECT_EQ(bytes.substr(9 * 32, 3 * 32), before.substr(9 * 32, 3 * 32));
  EXPECT_EQ(f->RecordOnDisk(13).substr(0, 9), "  2MYDISK");
  EXPECT_EQ(f->RecordOnDisk(14), "again" + std::string(27, '\xFF'));
  EXPECT_EQ(f->RecordOnDisk(16), "  2NEW     .TXT" + kShade17);
  EXPECT_EQ(bytes.substr(16 * 32), before.substr(16 * 32));
  const CatalogueFiles& files = f->catalogue().files;
  EXPECT_EQ(files.settings.lastDiskNumber, 3);
  // The five blanked records still count as used; the re-add only moves the end on from 12 to 16.
  EXPECT_EQ(files.settings.usedRecords, 16);
  // Disk 2 keeps its place in the pointer file and gets the new range, so ranges need not rise
  // with the disk numbers.
  EXPECT_EQ(f->File("DSKPRT.DAT"), "1\r\n4\r\n13\r\n16\r\n10\r\n12\r\n");
}

// A disk added again keeps what the user wrote about it: the descriptions
// of the files still on it, and its comment unless a new one is typed; the
// add screens say so. Files gone from the disk lose theirs.
TEST_F(AddDiskFromAnImage, ReAddingKeepsTheDescriptionsOfFilesStillThereAndTheComment) {
  // The three files cover the cases: KEEP.TXT was on file with a description, PLAIN.TXT without
  // one, and NEW.TXT was not on file.
  image.Add(FatFile("KEEP.TXT", "k")).Add(FatFile("NEW.TXT", "n")).Add(FatFile("PLAIN.TXT", "p"));
  auto catalogue = [](CatalogueFixture& f) {
    f.data.AddDisk(DiskSpec{1, "ONE", "  1000", "first", {{"KEEP", "TXT", "my old game      "}}});
    f.data.AddDisk(DiskSpec{2, "TWO", "  2000", "the old comment",
                            {{"KEEP", "TXT", "the letters      "}, {"GONE", "TXT", "lost now         "},
                             {"PLAIN", "TXT"}}});
  };
  // Enter at the comment: the old one stays. Records 1-4 disk 1, 5-10 disk 2,
  // the new block from 11.
  auto f = Run(" 2\r\r", {AddDiskDialogue}, catalogue);
  // Only KEEP.TXT counts: PLAIN.TXT has no description to keep, and GONE.TXT is no longer on the
  // floppy.
  EXPECT_EQ(f->Row(20), std::string(9, ' ') + "Disk 2 is on file: 1 description of files still on it kept.");
  f = Run(" 2\r\r\r", {AddDiskDialogue}, catalogue);
  // The kept comment is written into the new block in the same form as a typed one, filled with
  // 0xFF.
  EXPECT_EQ(f->RecordOnDisk(12), Padded("the old comment", 32, '\xFF'));
  EXPECT_EQ(f->RecordOnDisk(14), "  2KEEP    .TXT" + Fit("the letters", 17));
  EXPECT_EQ(f->RecordOnDisk(15), "  2NEW     .TXT" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(16), "  2PLAIN   .TXT" + kShade17);
  EXPECT_EQ(f->catalogue().files.pointers.lastRecord(2), 16);
  // Disk 1's file of the same name keeps its own.
  EXPECT_EQ(f->RecordOnDisk(4), "  1KEEP    .TXT" + Fit("my old game", 17));

  // The comment screen says that Enter keeps the comment; a typed one replaces it.
  f = Run(" 2\r\r", {AddDiskDialogue}, catalogue);
  // The keys stop at the comment question, the last point where the user can choose between the
  // old comment and a new one.
  EXPECT_EQ(f->Row(16), std::string(9, ' ') + "Disk 2 is on file: <ENTER> keeps its comment.");
  f = Run(Disk("2", "", "a new one"), {AddDiskDialogue}, catalogue);
  EXPECT_EQ(f->RecordOnDisk(12), Padded("a new one", 32, '\xFF'));
  EXPECT_EQ(f->RecordOnDisk(14), "  2KEEP    .TXT" + Fit("the letters", 17));
}

// No disk is on file here, so number 2 is new although it was typed; the rows that carry the notes
// in a re-add must be empty.
TEST_F(AddDiskFromAnImage, ANewDiskShowsNoOnFileNote) {
  OneFile();
  auto f = Run(" 2\r\r");
  EXPECT_EQ(f->Row(16), "");
  f = Run(" 2\r");
  EXPECT_EQ(f->Row(20), "");
}

TEST_F(AddDiskFromAnImage, ADiskNumberOutOfRangeShowsTheRange) {
  OneFile();
  auto f = Run(" 1000\r");
  // The range is shown below the question, which stays on the screen for another answer.
  EXPECT_EQ(f->Row(19), std::string(19, ' ') + "Disk numbers run from 1 to 999.");
  EXPECT_EQ(f->At(18, 20, 28), "Input different disk number ");
}

TEST_F(AddDiskFromAnImage, RoomRule) {
  // The limit itself and one below it. The rule looks at the records left, not at what the disk
  // needs: this image has no files and would take 3, yet it is refused with 114 left.
  for (int freeRecords : {115, 114}) {
    SCOPED_TRACE(freeRecords);
    std::string before;
    // OnePass keeps the main menu from covering the message that is read below.
    auto f = Run(Disk("", "", ""), {OnePass}, [&](CatalogueFixture& f) {
      f.data.settings.lastDiskNumber = 1;
      f.data.settings.usedRecords = 4000 - freeRecords;
      before = f.data.RecordFileBytes();
    });
    const bool added = freeRecords == 115;
    // With 115 free, 3885 records are used before the add and 3888 after it.
    EXPECT_EQ(f->catalogue().files.settings.usedRecords, 4000 - freeRecords + (added ? 3 : 0));
    if (added) continue;
    EXPECT_EQ(f->At(12, 20, 40), "Data file filled!!!   See documentation.");
    EXPECT_EQ(f->At(14, 20, 41), "Additional data disk must be initialized.");
    // The message stays for four seconds of the machine's own clock.
    EXPECT_DOUBLE_EQ(f->vm.sleptSeconds(), 4);
    EXPECT_EQ(f->File("RFILE.DAT"), before);
    // The refusal comes before the disk is read, so there is no listing file.
    EXPECT_FALSE(f->vm.HasFile("FILEDAT"));
  }
}

TEST_F(AddDiskFromAnImage, ABlockThatWouldRunPastTheFileIsRefused) {
  // 113 files need 116 records with the heading. The 115 left pass the room rule, so the refusal
  // can come only once the files have been counted.
  image.AddNumbered(113);
  std::string before;
  auto f = Run(Disk("", "", ""), {OnePass}, [&](CatalogueFixture& f) {
    f.data.settings.usedRecords = 4000 - 115;  // room for a block of 112 files
    before = f.data.RecordFileBytes();
  });
  // The file has room, only not for this disk: it says so, not "filled".
  EXPECT_EQ(f->Row(12), std::string(19, ' ') + "This disk's 113 files do not fit in the 115 records left.");
  EXPECT_EQ(f->At(14, 20, 41), "Additional data disk must be initialized.");
  EXPECT_DOUBLE_EQ(f->vm.sleptSeconds(), 4);
  EXPECT_EQ(f->File("RFILE.DAT"), before);
  // A refused disk uses up no number: the next add is still offered disk 1.
  EXPECT_EQ(f->catalogue().files.settings.lastDiskNumber, 0);
}

// Damaged settings never make the add write outside record numbers 1..32767.
TEST_F(AddDiskFromAnImage, DamagedCountsStayWithinTheRecordNumbers) {
  OneFile();
  // A negative count is taken as nothing used: the block starts at record 1, not at -4.
  auto negative = Run(Disk("", "", ""), {OnePass}, [](CatalogueFixture& f) { f.data.settings.usedRecords = -5; });
  EXPECT_EQ(negative->catalogue().files.pointers.firstRecord(1), 1);
  EXPECT_EQ(negative->RecordOnDisk(4), "  1ONE     .TXT" + kShade17);

  auto beyond = Run(Disk("", "", ""), {OnePass}, [](CatalogueFixture& f) {
    f.data.settings.recordCapacity = 40000;
    // By the capacity there would be 7235 records left, but up to 32767 there are only 2, and that
    // is the limit that decides.
    f.data.settings.usedRecords = 32765;
    f.data.records.clear();
  });
  EXPECT_EQ(beyond->At(12, 20, 40), "Data file filled!!!   See documentation.");
  EXPECT_EQ(beyond->catalogue().files.settings.usedRecords, 32765);
}

// A block has at most 120 records: 3 of heading and 117 files. The other three files are left out,
// and the add goes on.
TEST_F(AddDiskFromAnImage, MoreFilesThanABlockHolds) {
  image.AddNumbered(120);
  auto f = Run(Disk("", "", ""));
  const CatalogueFiles& files = f->catalogue().files;
  EXPECT_EQ(files.pointers.lastRecord(1), 120);
  EXPECT_EQ(f->RecordOnDisk(4), "  1FILE0001.DAT" + kShade17);
  EXPECT_EQ(f->RecordOnDisk(120), "  1FILE0117.DAT" + kShade17);
  // The free bytes come from the listing's summary and are right although files were left out
  // before it.
  EXPECT_EQ(f->RecordOnDisk(1).substr(23, 6), FreeText(image.FreeBytes()));

  f = Run(" \r");  // the user is told on the volume-name screen
  EXPECT_EQ(f->At(18, 10, 56), "Only the first 117 files will be catalogued: 3 left out.");
}

TEST_F(AddDiskFromAnImage, DiskWithoutVisibleFilesGetsTitleAndNumberOnly) {
  image.Add(FatFile("HIDDEN.SYS", "h").Hidden());
  // One disk with one file, records 1 to 4, so the block under test is 5 to 7.
  auto oneDisk = [](CatalogueFixture& f) { f.data.AddDisk(DiskSpec{1, "ONE", "     1", "", {{"X", "Y"}}}); };
  auto f = Run(" \r", {AddDiskDialogue}, oneDisk);
  // The message about no visible files is shown for six seconds before the dialogue goes on.
  EXPECT_DOUBLE_EQ(f->vm.sleptSeconds(), 6);
  // The floppy's label and free bytes are known without a visible file.
  EXPECT_EQ(f->Row(12), std::string(9, ' ') + "The volume in drive A is MYDISK");

  f = Run(Disk("", "EMPTY", ""), {AddDiskDialogue}, oneDisk);
  EXPECT_EQ(f->RecordOnDisk(5), "  2EMPTY" + std::string(15, ' ') + FreeText(image.FreeBytes()) + "   ");
  EXPECT_EQ(f->RecordOnDisk(6), std::string(32, '\xB0'));
  EXPECT_EQ(f->RecordOnDisk(7), std::string(32, '\xB0'));
  EXPECT_EQ(f->RecordOnDisk(8), kBlank32);
  EXPECT_EQ(f->catalogue().files.pointers.firstRecord(2), 5);
  // The block ends with its second comment record; there is no entry record, not even a blank one.
  EXPECT_EQ(f->catalogue().files.pointers.lastRecord(2), 7);
  EXPECT_EQ(f->catalogue().files.settings.usedRecords, 7);

  // Enter at the volume name keeps the label.
  f = Run(Disk("", "", ""), {AddDiskDialogue}, oneDisk);
  EXPECT_EQ(f->RecordOnDisk(5), "  2MYDISK" + std::string(14, ' ') + FreeText(image.FreeBytes()) + "   ");
}

// The floppy has neither a label nor a visible file, so Enter at the volume name stores the
// default "NO LABEL", filled to 20 characters; the free bytes are still known.
TEST(AddDiskWithoutLabel, AFloppyWithoutVisibleFilesOrLabelHasNoLabel) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k1440K);
  image.Add(FatFile("HIDDEN.SYS", "h").Hidden());
  CatalogueFixture f;
  f.vm.drives().Set('A', image.path());
  f.vm.Type(" \r\r\r");
  f.RunFrom({AddDiskDialogue});
  EXPECT_EQ(f.RecordOnDisk(1), "  1NO LABEL" + std::string(12, ' ') + FreeText(image.FreeBytes()) + "   ");
}

// Runs the capture without the dialogue around it, so its message and results can be read before a
// later screen covers them.
Screen CaptureOnly(Catalogue& c) {
  EXPECT_EQ(CaptureDirectory(c, 'A'), CaptureOutcome::NoVisibleFiles);
  return {};
}

TEST_F(AddDiskFromAnImage, TheNoVisibleFilesMessage) {
  auto f = Run("", {CaptureOnly});
  EXPECT_EQ(f->Row(12), std::string(14, ' ') + "Disk you are reading contains no visible files or");
  EXPECT_EQ(f->Row(13), std::string(14, ' ') + "it is formated under a copy protection scheme.");
  EXPECT_EQ(f->Row(14), std::string(14, ' ') + "Title and number will be added without filenames.");
  const CaptureResults& r = f->catalogue().capture;
  EXPECT_EQ(r.separator, " is ");
  EXPECT_EQ(r.defaultVolume, "MYDISK");
  RecordBuffer buffer;
  // ParseListing writes the free bytes into the results it is given, and `r` is a const view of
  // the catalogue's own.
  CaptureResults copy = r;
  EXPECT_EQ(ParseListing(copy, "  1", buffer), 0);
  EXPECT_EQ(copy.freeBytes, FreeText(image.FreeBytes()));
}

// The counterpart of CaptureOnly for an image with visible files.
Screen CaptureWithFiles(Catalogue& c) {
  EXPECT_EQ(CaptureDirectory(c, 'A'), CaptureOutcome::Captured);
  return {};
}

TEST_F(AddDiskFromAnImage, TheFileListShownDuringTheCapture) {
  image.Add(FatFile("COMMAND.COM", "x")).Add(FatFile("README", "y"));
  image.AddNumbered(3, "F", "TXT");
  image.MakeDirectory("SUBDIR");
  auto f = Run("", {CaptureWithFiles});
  // Four entries to a row, each 18 columns wide: 12 of name, dot and extension, then 6 blanks. The
  // sixth entry is the directory, which has <DIR> behind its name.
  EXPECT_EQ(f->Row(1), "COMMAND .COM      README  .         F0001   .TXT      F0002   .TXT");
  EXPECT_EQ(f->Row(2), "F0003   .TXT      SUBDIR  .   <DIR>");
  EXPECT_EQ(f->Row(3), std::to_string(image.FreeBytes()) + " Bytes free");
  EXPECT_EQ(f->catalogue().capture.separator, " is ");
  EXPECT_EQ(f->catalogue().capture.defaultVolume, "MYDISK");
  EXPECT_EQ(f->catalogue().capture.lineCount, 11);  // 4 heading lines, 6 files, the summary
}

TEST_F(AddDiskFromAnImage, TwoCapturesInARow) {
  image.Add(FatFile("FIRST.TXT", "1")).Add(FatFile("SECOND.TXT", "2"));
  auto f = Run(Disk("", "", ""));
  FatImage other(scratch / "b.img", FatFormat::k360K, std::string("OTHER"));
  other.Add(FatFile("THIRD.TXT", "3"));
  // Another floppy in the same running catalogue: Continue goes on with the state the first add
  // left, where RunFrom would start over.
  f->vm.drives().Set('A', other.path());
  f->vm.Type(Disk("", "", ""));
  f->Continue({AddDiskDialogue});
  const CatalogueFiles& files = f->catalogue().files;
  // The first disk filled 1 to 5 with its two files, so the second starts at 6 and with one file
  // ends at 9.
  EXPECT_EQ(files.pointers.firstRecord(2), 6);
  EXPECT_EQ(files.pointers.lastRecord(2), 9);
  EXPECT_EQ(f->RecordOnDisk(6).substr(0, 8), "  2OTHER");
  EXPECT_EQ(f->RecordOnDisk(9), "  2THIRD   .TXT" + kShade17);
  // The first capture had one entry more than the second; nothing of it may be left over behind
  // the shorter block.
  EXPECT_EQ(f->RecordOnDisk(10), kBlank32);
}

TEST_F(AddDiskFromAnImage, MAtThePromptWritesNothing) {
  for (const char* key : {"M", "m"}) {
    SCOPED_TRACE(key);
    std::string settings;
    // The settings are kept as they were before the key, to show that leaving by either M or m
    // changes nothing.
    auto f = Run(key, {AddDiskDialogue}, [&](CatalogueFixture& f) { settings = f.data.SettingsBytes(); });
    EXPECT_EQ(f->File("FIUSE.DAT"), settings);
    EXPECT_FALSE(f->vm.HasFile("FILEDAT"));
    EXPECT_TRUE(Shows(*f, "KORVANE MENU OF OPTIONS"));
  }
}

TEST_F(AddDiskFromAnImage, DriveNotReadyAndAbandoned) {
  const std::string missing = scratch / "no-such-image";
  auto onMissingDrive = [&](CatalogueFixture& f) { f.vm.drives().Set('A', missing); };
  // The drive is read only after the disk number is entered, so both keys are needed to reach the
  // error.
  auto f = Run(" \r", {AddDiskDialogue}, onMissingDrive);
  EXPECT_EQ(f->Row(12), std::string(14, ' ') + "DISK DRIVE DOOR OPEN OR DISK MISSING");
  EXPECT_EQ(f->At(14, 20, 12), "Error =  71 ");
  EXPECT_EQ(f->At(16, 20, 36), "CORRECT THEN PRESS ANY KEY TO RESUME");

  std::string settings;
  // The `a` answers the error and abandons the add: back to the main menu with the settings
  // untouched.
  f = Run(" \ra", {AddDiskDialogue}, [&](CatalogueFixture& f) {
    onMissingDrive(f);
    settings = f.data.SettingsBytes();
  });
  EXPECT_TRUE(Shows(*f, "KORVANE MENU OF OPTIONS"));
  EXPECT_EQ(f->File("FIUSE.DAT"), settings);
  EXPECT_EQ(f->catalogue().files.settings.lastDiskNumber, 0);
}

// A machine whose keyboard can change the world before a key is read: the
// user inserting the disk while the error message waits.
class InsertingMachine : public VirtualMachine {
 public:
  // Called at every poll for a key, so it has to check for itself whether its moment has come.
  // Empty means nothing is done.
  std::function<void()> beforeKey;
  std::string PollKey(int maxWaitMs) override {
    // Before the key is taken: the disk must be in the drive when the key that asks for the retry
    // arrives.
    if (beforeKey) beforeKey();
    return VirtualMachine::PollKey(maxWaitMs);
  }
};

TEST(AddDiskRetry, DriveNotReadyThenDiskInsertedAndRetried) {
  ScratchDirectory scratch;
  FatImage image(scratch / "a.img", FatFormat::k720K, std::string("LATE"));
  image.Add(FatFile("GOT.IT", "1"));
  InsertingMachine vm;
  vm.drives().Set('A', scratch / "missing.img");
  // The catalogue fixture makes its own machine, so with this one the data files are written and
  // loaded by hand.
  test::CatalogueData().WriteTo(vm);
  int errorScreens = 0;
  vm.beforeKey = [&] {
    // Does nothing until the error is on row 12. The later keys are already queued by then, so the
    // swap has to hang on the screen and not on a count of keys.
    if (vm.Row(12).find("DISK DRIVE DOOR OPEN OR DISK MISSING") == std::string::npos) return;
    ++errorScreens;
    vm.drives().Set('A', image.path());
  };
  Catalogue c(vm);
  // The trap and the loaded files must be in place before the screens run, as the dialogue works
  // on the loaded settings, pointers and record file.
  c.console.InstallTrap(c.trap.get());
  c.files.LoadSettings();
  c.files.LoadDiskPointers();
  c.files.OpenRecordFile();
  vm.Type(" \r");   // insert prompt, disk number
  vm.Type(" ");     // at the error: retry
  vm.Type("\r\r");  // volume name, comment
  // Running out of typed keys is the normal end of the script; the checks below look at the state
  // it leaves.
  try {
    RunScreens(c, {AddDiskDialogue});
  } catch (const ScriptExhausted&) {
  }
  // One error screen shows that the retry found the disk and did not fail again.
  EXPECT_EQ(errorScreens, 1);
  EXPECT_EQ(c.files.pointers.firstRecord(1), 1);
  EXPECT_EQ(c.files.pointers.lastRecord(1), 4);
  EXPECT_EQ(c.files.RecordView(1).substr(0, 7), "  1LATE");
  EXPECT_EQ(c.files.RecordView(4), "  1GOT     .IT " + kShade17);
}

// Data-file steps of the add that fail: the files wrapped so a chosen file
// fails a given number of times.
class AddDiskFileError : public AddDiskFromAnImage {
 protected:
  // `keys` typed, then the extended key `last` when given.
  std::unique_ptr<CatalogueFixture> RunFailing(const std::string& file, int code, const std::string& keys,
                                               const std::string& last = "") {
    // The catalogue is loaded first, so only the add's own steps can fail.
    auto f = Run("", {[](Catalogue&) -> Screen { return {}; }});
    auto wrapper = std::make_unique<test::FailingFileSystem>(f->vm.HostFiles());
    // Kept before the wrapper is moved into the machine, so the test can still ask how often it
    // failed.
    failing = wrapper.get();
    // Only the first attempt fails; a retry, or a later write of the same file, gets through.
    failing->Fail(file, code, 1);
    f->vm.SetFileSystem(std::move(wrapper));
    f->vm.Type(keys);
    if (!last.empty()) f->vm.Press(last);
    // Goes on with the loaded catalogue, so the one failure isn't spent on loading.
    f->Continue({AddDiskDialogue});
    return f;
  }
  // Valid only while the fixture returned by RunFailing lives; read it before letting that go.
  test::FailingFileSystem* failing = nullptr;  // owned by the last run's machine
};

// When the listing file fails, the add treats the disk as one without visible files instead of
// stopping. Nothing was read from the listing, so the label is missing too, although the image has
// one.
TEST_F(AddDiskFileError, NoListingFileMeansNoVisibleFiles) {
  OneFile();
  auto f = RunFailing("FILEDAT", 53, Disk("", "", ""));
  EXPECT_EQ(failing->failed(), 1);
  EXPECT_DOUBLE_EQ(f->vm.sleptSeconds(), 6);
  EXPECT_EQ(f->catalogue().files.pointers.lastRecord(1), 3);
  // "NO LABEL" and 21 blanks: 12 to fill the name, 6 where the free bytes would be, and the 3 at
  // the end.
  EXPECT_EQ(f->RecordOnDisk(1), "  1NO LABEL" + std::string(21, ' '));
}

TEST_F(AddDiskFileError, SavingFailsThenRetried) {
  OneFile();
  // The last blank is the key at the error screen that retries the save.
  auto f = RunFailing("FIUSE.DAT", 61, " \r\r\r ");
  EXPECT_EQ(failing->failed(), 1);
  EXPECT_EQ(f->File("FIUSE.DAT"), "05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n4000\r\n5.25\r\n");
  EXPECT_EQ(f->RecordOnDisk(4), "  1ONE     .TXT" + kShade17);
}

TEST_F(AddDiskFileError, SavingAbandonedStillLandsTheDisk) {
  OneFile();
  // A at the error, then F10 at the main menu.
  auto f = RunFailing("FIUSE.DAT", 61, " \r\r\ra", keys::F(10));
  // Abandoning the save doesn't undo the add: the disk is in the loaded tables, and the files hold
  // it in the end, the same as after a retry.
  const CatalogueFiles& files = f->catalogue().files;
  EXPECT_EQ(files.settings.lastDiskNumber, 1);
  EXPECT_EQ(files.pointers.lastRecord(1), 4);
  EXPECT_EQ(f->File("FIUSE.DAT"), "05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n4000\r\n5.25\r\n");
  EXPECT_EQ(f->File("DSKPRT.DAT"), "1\r\n4\r\n");
  EXPECT_EQ(f->RecordOnDisk(4), "  1ONE     .TXT" + kShade17);
}

// Writes entries in the different forms the buffer can hold, to show what WriteDiskBlock makes of
// each; buffer records 1 to 7 go to 11 to 17 of the file.
Screen WriteSampleBlock(Catalogue& c) {
  c.buffer.Clear();
  c.buffer[1] = "  7" + std::string(20, 'V') + "123456   ";
  c.buffer[2] = std::string(32, 'c');
  c.buffer[3] = "short";
  // There is a blank where the dot belongs; the writer puts the dot in.
  c.buffer[4] = "  7NAME     EXT" + kShade17;                          // as the parser builds it
  c.buffer[5] = "  7OTHER   .TXT" + Fit("my description", 17);  // as read back
  c.buffer[6] = "  7" + std::string(8, ' ') + ".ABC" + Fit("blank name", 17);
  c.buffer[7] = "  7NOEXT";  // characters past the end count as missing
  WriteDiskBlock(c.files, c.buffer, 11, 17);
  return {};
}

TEST(AddDiskWriteDiskBlock, FieldsOfEachEntry) {
  CatalogueFixture f;
  f.RunFrom({WriteSampleBlock});
  EXPECT_EQ(f.RecordOnDisk(11), "  7" + std::string(20, 'V') + "123456   ");
  EXPECT_EQ(f.RecordOnDisk(12), std::string(32, 'c'));
  EXPECT_EQ(f.RecordOnDisk(13), "short" + std::string(27, ' '));
  // A short record is filled with blanks to 32, not with 0xFF.
  EXPECT_EQ(f.RecordOnDisk(14), "  7NAME    .EXT" + kShade17);
  EXPECT_EQ(f.RecordOnDisk(15), "  7OTHER   .TXT" + Fit("my description", 17));
  // A blank-named record keeps its own extension field.
  EXPECT_EQ(f.RecordOnDisk(16), "  7" + std::string(8, ' ') + ".ABC" + Fit("blank name", 17));
  // The writer adds the dot even where the extension is missing: 3 + 8 + 1 characters and 20
  // blanks.
  EXPECT_EQ(f.RecordOnDisk(17), "  7NOEXT   ." + std::string(20, ' '));
  // The records on both sides of the block stay blank, so the range 11 to 17 is kept exactly.
  EXPECT_EQ(f.RecordOnDisk(10), kBlank32);
  EXPECT_EQ(f.RecordOnDisk(18), kBlank32);
}

}  // namespace
}  // namespace korv
