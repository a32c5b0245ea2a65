// Flow tests of comment mode: the comment screen, the field walk and its
// keys, and the write-back, with the record file compared byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/comment_mode.h"
#include "catalog/review.h"
#include "store/update_journal.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/flow/review_fixture.h"
#include "tests/support/failing_file_system.h"

namespace korv::review_test {
namespace {

const char kHard = static_cast<char>(kHardBlank);
const std::string kEndLine = "    THATS ALL ON THIS DISK!  PRESS (+) NEXT DISK, (M) MENU";

// Disk 1: a volume, a comment stored with ordinary blanks, a header whose
// last three bytes are not blank, three files, one described, and two
// records with blank names behind them.
// Disk 2: the header record alone. Disks 3 to 5: 18, 17 and 115 files.
// Disk 6 (the last): no files.
CatalogueBytes EditCatalogue() {
  CatalogueBytes bytes;
  std::vector<std::string> one{HeaderRecord(1, "GAMES", "360000", "XYZ")};
  for (const std::string& r : CommentRecords("ARCADE GAMES AND TOOLS")) one.push_back(r);
  one.push_back(StandardFile(1, 1));
  one.push_back(FileRecord(1, "README", "", "OLD TEXT"));
  one.push_back(StandardFile(1, 3));
  // Records that are not files: the write-back keeps them byte for byte.
  one.push_back(Number3(1) + std::string(8, ' ') + "-OLD" + Pad("LEFT BEHIND", 17));
  one.push_back(std::string(32, ' '));
  bytes.AddDisk(1, one);
  bytes.AddDisk(2, {HeaderRecord(2, "LONE", "")});
  bytes.AddDisk(3, StandardBlock(3, 18));
  bytes.AddDisk(4, StandardBlock(4, 17));
  bytes.AddDisk(5, StandardBlock(5, 115));
  bytes.AddDisk(6, StandardBlock(6, 0));
  return bytes;
}

// The review up to comment mode on `disk` (abbreviated listing: one screen).
void OpenComment(VirtualMachine& vm, int disk) { vm.Type(std::to_string(disk) + "\rYC"); }

void Ins(VirtualMachine& vm, const std::string& line) {
  vm.Press(keys::kIns);
  vm.Type(line + "\r");
}

void Enters(VirtualMachine& vm, int count) {
  for (int i = 0; i < count; ++i) vm.Type("\r");
}

// Record texts as the write-back leaves them.
std::string Header(int disk, const std::string& volume, const std::string& freeBytes) {
  return HeaderRecord(disk, volume, freeBytes);
}
std::string StoredComment(std::string comment) {
  comment = Pad(comment, 64);
  for (char& ch : comment)
    if (ch == ' ') ch = kHard;
  return comment;
}
void SetComment(std::string& file, int first, const std::string& comment64) {
  file = WithRecord(file, first + 1, comment64.substr(0, 32));
  file = WithRecord(file, first + 2, comment64.substr(32, 32));
}
void SetDescription(std::string& file, int record, const std::string& description) {
  std::string text = RecordOf(file, record);
  file = WithRecord(file, record, text.substr(0, 15) + Pad(description, 17));
}

// Disk 1 after a walk past the comment field that kept the volume and
// the comment: the header rebuilt, the comment's blanks made 255.
void Disk1Walked(std::string& file, const CatalogueBytes& b) {
  file = WithRecord(file, b.First(1), Header(1, "GAMES", "360000"));
  SetComment(file, b.First(1), StoredComment("ARCADE GAMES AND TOOLS"));
}

struct EditCase {
  const char* name;
  int disk;
  std::function<void(VirtualMachine&)> keys;  // from the first field on
  std::function<void(std::string&, const CatalogueBytes&)> expect;
  int beeps = 0;
};

class CommentModeEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CommentModeEdit, WritesTheBlockBack) {
  const EditCase& tc = GetParam();
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, tc.disk);
  tc.keys(run.vm);
  run.vm.Type("M");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(run.vm.RowAt(-1, 23), kEndLine);
  std::string expected = run.bytes.RecordFile();
  tc.expect(expected, run.bytes);
  EXPECT_EQ(run.RecordFile(), expected);
  EXPECT_EQ(run.vm.ReadFile("FIUSE.DAT"), run.bytes.Settings());
  EXPECT_EQ(run.vm.ReadFile("DSKPRT.DAT"), run.bytes.Pointers());
  EXPECT_EQ(run.vm.beeps(), tc.beeps);
  EXPECT_FALSE(run.c->writeBackOnEnd);
}

const std::string k20 = "TWENTY CHARACTERS!!!";
const std::string k17 = "SEVENTEEN LETTERS";

INSTANTIATE_TEST_SUITE_P(
    Comment, CommentModeEdit,
    ::testing::Values(
        EditCase{"EnterAtEveryField", 1, [](VirtualMachine& vm) { Enters(vm, 5); }, Disk1Walked},
        EditCase{"DownAtEveryField", 1,
                 [](VirtualMachine& vm) {
                   for (int i = 0; i < 5; ++i) vm.Press(keys::kDown);
                 },
                 Disk1Walked},
        EditCase{"EmptyLineAtEachKindOfField", 1,
                 [](VirtualMachine& vm) {
                   Ins(vm, "");
                   Ins(vm, "");
                   Ins(vm, "");
                   Enters(vm, 2);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   f = WithRecord(f, b.First(1), Header(1, "", "360000"));
                   SetComment(f, b.First(1), std::string(64, static_cast<char>(kShade)));
                   SetDescription(f, b.First(1) + 3, "");
                 }},
        EditCase{"TooLongDescriptionThenAFittingOne", 1,
                 [](VirtualMachine& vm) {
                   Enters(vm, 2);
                   Ins(vm, k20);
                   vm.Type(k17 + "\r");
                   vm.Press(keys::kEnd);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   Disk1Walked(f, b);
                   SetDescription(f, b.First(1) + 3, k17);
                 },
                 1},
        EditCase{"TooLongVolumeThenAFittingOne", 1,
                 [](VirtualMachine& vm) {
                   Ins(vm, k20 + "!");
                   vm.Type(k20 + "\r");
                   Enters(vm, 1);
                   vm.Press(keys::kEnd);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   Disk1Walked(f, b);
                   f = WithRecord(f, b.First(1), Header(1, k20, "360000"));
                 },
                 1},
        EditCase{"TwoWordsInTheComment", 1,
                 [](VirtualMachine& vm) {
                   Enters(vm, 1);
                   Ins(vm, "Hello world");
                   vm.Press(keys::kEnd);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   f = WithRecord(f, b.First(1), Header(1, "GAMES", "360000"));
                   SetComment(f, b.First(1), "Hello" + std::string(1, kHard) + "world" + std::string(53, kHard));
                 }},
        EditCase{"EndAtTheVolume", 1, [](VirtualMachine& vm) { vm.Press(keys::kEnd); },
                 [](std::string&, const CatalogueBytes&) {}},
        // The header is committed only after the comment field.
        EditCase{"EndAtTheCommentAfterATypedVolume", 1,
                 [](VirtualMachine& vm) {
                   Ins(vm, "NEWNAME");
                   vm.Press(keys::kEnd);
                 },
                 [](std::string&, const CatalogueBytes&) {}},
        EditCase{"EndAtTheFifthDescription", 3,
                 [](VirtualMachine& vm) {
                   Enters(vm, 2);
                   for (int k = 1; k <= 4; ++k) Ins(vm, "D" + std::to_string(k));
                   vm.Press(keys::kEnd);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   f = WithRecord(f, b.First(3), Header(3, "VOL3", "123456"));
                   for (int k = 1; k <= 4; ++k) SetDescription(f, b.First(3) + 2 + k, "D" + std::to_string(k));
                 }},
        EditCase{"EighteenthFileOnTheSecondScreenful", 3,
                 [](VirtualMachine& vm) {
                   Enters(vm, 2 + 17);
                   Ins(vm, "eighteenth");
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   f = WithRecord(f, b.First(3), Header(3, "VOL3", "123456"));
                   SetDescription(f, b.First(3) + 2 + 18, "eighteenth");
                 }},
        // Entry 115 (the 112th file) is the last that can be edited; other
        // keys at the end prompt are ignored without a beep.
        EditCase{"MoreThan112Files", 5,
                 [](VirtualMachine& vm) {
                   Enters(vm, 2 + 111);
                   Ins(vm, "LAST EDITABLE");
                   vm.Type("x\r");
                   vm.Press(keys::kEnd);
                 },
                 [](std::string& f, const CatalogueBytes& b) {
                   f = WithRecord(f, b.First(5), Header(5, "VOL5", "123456"));
                   SetDescription(f, b.First(5) + 2 + 112, "LAST EDITABLE");
                 }},
        // The write-back covers the header alone: the typed comment reaches
        // no record, and the next disk's records stay as they are.
        EditCase{"HeaderOnlyBlock", 2,
                 [](VirtualMachine& vm) {
                   Enters(vm, 1);
                   Ins(vm, "NOT STORED");
                 },
                 [](std::string&, const CatalogueBytes&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommentMode, ScreenShowsTheFieldsInReverseVideo) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 1);
  EXPECT_FALSE(run.Review());
  const VideoBuffer& s = run.vm.Wait(-1);
  EXPECT_EQ(run.vm.RowAt(-1, 1), "DISK NUMBER    1  VOLUME: " + Pad("GAMES", 20) + "  FREE BYTES: 360000");
  EXPECT_EQ(run.vm.RowAt(-1, 2), "COMMENT: " + Pad("ARCADE GAMES AND TOOLS", 64).erase(22));
  EXPECT_EQ(run.vm.RowAt(-1, 3), "NAME    :EXT   [DESCRIPTION-----]");
  EXPECT_EQ(run.vm.RowAt(-1, 4), std::string(79, static_cast<char>(196)));
  EXPECT_EQ(run.vm.RowAt(-1, 5), StandardName(1) + "   " + kShades17);
  EXPECT_EQ(run.vm.RowAt(-1, 6), "README  .      OLD TEXT");
  EXPECT_EQ(run.vm.RowAt(-1, 7), StandardName(3) + "   " + kShades17);
  EXPECT_EQ(run.vm.RowAt(-1, 8), "");
  EXPECT_EQ(run.vm.RowAt(-1, 23), "         Press <INS>,<ENTER>,<END>, or <\x19> keys.");
  const Attribute reverse = MakeAttribute(0, 7), scheme = MakeAttribute(14, 1);
  EXPECT_EQ(s.At(1, 26).attr, scheme);
  for (int col = 27; col <= 46; ++col) EXPECT_EQ(s.At(1, col).attr, reverse) << col;
  EXPECT_EQ(s.At(1, 47).attr, scheme);
  for (int col = 10; col <= 73; ++col) EXPECT_EQ(s.At(2, col).attr, reverse) << col;
  EXPECT_EQ(s.At(5, 15).attr, scheme);
  for (int col = 16; col <= 32; ++col) EXPECT_EQ(s.At(5, col).attr, reverse) << col;
  EXPECT_EQ(s.At(5, 33).attr, scheme);
  // The cursor waits just right of the volume field.
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 47);
  EXPECT_TRUE(s.cursorVisible);
  EXPECT_EQ(s.border, 1);
}

TEST(CommentMode, VisitedFieldsLoseTheReverseVideoAndTypingIsShaded) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 1);
  Enters(run.vm, 2);
  Ins(run.vm, k20);
  run.vm.Type("x");
  EXPECT_FALSE(run.Review());
  const std::size_t opened = 4;  // '1', Enter, 'Y', 'C'
  const VideoBuffer& atComment = run.vm.Wait(opened + 1);
  EXPECT_EQ(atComment.At(1, 27).attr, MakeAttribute(14, 1));
  EXPECT_EQ(atComment.At(2, 10).attr, MakeAttribute(0, 7));
  EXPECT_EQ(atComment.cursorRow(), 2);
  EXPECT_EQ(atComment.cursorCol(), 74);
  // After Ins the field is shaded and typing starts at its first column.
  const VideoBuffer& typing = run.vm.Wait(opened + 3);
  EXPECT_EQ(atComment.At(2, 10).ch, 'A');
  EXPECT_EQ(typing.At(2, 10).attr, MakeAttribute(14, 1));
  EXPECT_EQ(run.vm.RowAt(static_cast<int>(opened) + 3, 5), StandardName(1) + "   " + kShades17);
  EXPECT_EQ(typing.cursorRow(), 5);
  EXPECT_EQ(typing.cursorCol(), 16);
  // The 20-character line is refused with a beep and the field shaded
  // again; the next line is typed from the field's first column.
  const VideoBuffer& again = run.vm.Wait(-2);
  EXPECT_EQ(run.vm.beeps(), 1);
  EXPECT_EQ(again.RowText(5).substr(0, 32), StandardName(1) + "   " + kShades17);
  EXPECT_EQ(again.cursorRow(), 5);
  EXPECT_EQ(again.cursorCol(), 16);
}

TEST(CommentMode, RefusedKeysBeepAndTheCursorStays) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 1);
  run.vm.Press(keys::kUp);  // volume: one beep
  run.vm.Type("x");         // one beep
  run.vm.Type("\r");
  run.vm.Press(keys::kUp);  // comment: one beep
  run.vm.Type("\r");
  run.vm.Press(keys::kUp);    // description: two beeps
  run.vm.Press(keys::F(1));   // one beep
  run.vm.Press(keys::kLeft);  // one beep
  EXPECT_FALSE(run.Review());
  EXPECT_EQ(run.vm.beeps(), 7);
  const VideoBuffer& s = run.vm.Wait(-1);
  EXPECT_EQ(s.cursorRow(), 5);
  EXPECT_EQ(s.cursorCol(), 33);
}

TEST(CommentMode, SeventeenFilesEndWithAnEmptyScreenful) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 4);
  Enters(run.vm, 2 + 17);
  EXPECT_FALSE(run.Review());
  EXPECT_EQ(run.vm.RowAt(-2, 21), StandardName(17) + "   " + kShades17);
  for (int row = 5; row <= 22; ++row) EXPECT_EQ(run.vm.RowAt(-1, row), "") << row;
  EXPECT_EQ(run.vm.RowAt(-1, 23), kEndLine);
}

TEST(CommentMode, EighteenthFileIsEditedOnRowFiveOfTheNextScreenful) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 3);
  Enters(run.vm, 2 + 17);
  EXPECT_FALSE(run.Review());
  const VideoBuffer& s = run.vm.Wait(-1);
  EXPECT_EQ(run.vm.RowAt(-1, 5), StandardName(18) + "   " + kShades17);
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(run.vm.RowAt(-1, row), "") << row;
  EXPECT_EQ(s.At(5, 16).attr, MakeAttribute(0, 7));
  EXPECT_EQ(s.cursorRow(), 5);
  EXPECT_EQ(s.cursorCol(), 33);
}

TEST(CommentMode, PlusAfterTheLastDiskWritesBackThenEndsTheIndex) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 6);
  Ins(run.vm, "");
  run.vm.Press(keys::kDown);
  run.vm.Type("+");
  EXPECT_FALSE(run.Review());
  EXPECT_EQ(run.vm.RowAt(-1, 12), std::string(20, ' ') + "LAST DISK ON FILE IS =  6");
  std::string expected = run.bytes.RecordFile();
  expected = WithRecord(expected, run.bytes.First(6), Header(6, "", "123456"));
  EXPECT_EQ(run.RecordFile(), expected);
}

TEST(CommentMode, PlusGoesOnToTheNextDiskInTheReviewsForm) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 1);
  run.vm.Press(keys::kEnd);
  run.vm.Type("+");
  EXPECT_FALSE(run.Review());
  EXPECT_EQ(run.vm.RowAt(-1, 1).substr(0, 16), "DISK NUMBER:   2");
  EXPECT_EQ(run.vm.RowAt(-1, 4), "NO READABLE FILES ON THIS DISK DIRECTORY");
}

// C at the end-of-index screen edits the disk shown last, as its block now
// stands: a comment typed the first time is not undone the second time.
TEST(CommentMode, SecondVisitThroughTheEndOfIndexKeepsTheFirstEdits) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 6);
  Enters(run.vm, 1);
  Ins(run.vm, "first visit");
  run.vm.Type("+C");
  Enters(run.vm, 2);
  run.vm.Type("M");
  ASSERT_TRUE(run.Review());
  std::string expected = run.bytes.RecordFile();
  expected = WithRecord(expected, run.bytes.First(6), Header(6, "VOL6", "123456"));
  SetComment(expected, run.bytes.First(6), StoredComment("first visit"));
  EXPECT_EQ(run.RecordFile(), expected);
}

// A record with a blank name among the files: the walk reaches it (the
// file count goes past it), its description is stored, and its extension
// field is written back as it was read. Lower-case c and m are taken.
TEST(CommentMode, BlankNamedRecordAmongTheFilesKeepsItsExtension) {
  CatalogueBytes bytes;
  std::vector<std::string> block = StandardBlock(1, 1);
  block.push_back(Number3(1) + std::string(8, ' ') + "-OLD" + Pad("OLD", 17));
  block.push_back(StandardFile(1, 2));
  const int first = bytes.AddDisk(1, block);
  ReviewRun run(bytes);
  run.vm.Type("1\ryc");
  Enters(run.vm, 2);
  Ins(run.vm, "FIRST");
  Ins(run.vm, "SECOND");
  run.vm.Type("m");
  ASSERT_TRUE(run.Review());
  std::string expected = bytes.RecordFile();
  expected = WithRecord(expected, first, Header(1, "VOL1", "123456"));
  SetDescription(expected, first + 3, "FIRST");
  SetDescription(expected, first + 4, "SECOND");
  EXPECT_EQ(RecordOf(run.RecordFile(), first + 4), Number3(1) + std::string(8, ' ') + "-OLD" + Pad("SECOND", 17));
  EXPECT_EQ(run.RecordFile(), expected);
  EXPECT_EQ(run.vm.beeps(), 0);
}

// A signal while the edits are held: the program's end runs writeBackOnEnd,
// which writes what the walk has committed so far.
TEST(CommentMode, ASignalWritesTheHeldEditsBack) {
  ReviewRun run(EditCatalogue());
  OpenComment(run.vm, 1);
  Enters(run.vm, 2);
  Ins(run.vm, "DESCRIBED");
  run.vm.Signal(1);
  EXPECT_THROW(run.Review(), EndRequested);
  ASSERT_TRUE(run.c->writeBackOnEnd);
  EXPECT_EQ(run.RecordFile(), run.bytes.RecordFile());
  run.c->writeBackOnEnd();
  std::string expected = run.bytes.RecordFile();
  Disk1Walked(expected, run.bytes);
  SetDescription(expected, run.bytes.First(1) + 3, "DESCRIBED");
  EXPECT_EQ(run.RecordFile(), expected);
}

// A damaged pointer range of 130 records: only the 120 records the buffer
// held are written back.
TEST(CommentMode, WriteBackNeverGoesBeyondTheBuffer) {
  CatalogueBytes bytes;
  bytes.AddDisk(1, StandardBlock(1, 127));
  ReviewRun run(bytes);
  OpenComment(run.vm, 1);
  Ins(run.vm, "CUT");
  Enters(run.vm, 1);
  run.vm.Press(keys::kEnd);
  run.vm.Type("M");
  ASSERT_TRUE(run.Review());
  std::string expected = bytes.RecordFile();
  expected = WithRecord(expected, 1, Header(1, "CUT", "123456"));
  EXPECT_EQ(run.RecordFile(), expected);
}

// Disk 1 walked to its first description, which is typed, then End and M.
void DescribeFirstFileOfDisk1(VirtualMachine& vm) {
  OpenComment(vm, 1);
  Enters(vm, 2);
  Ins(vm, "DESCRIBED");
  vm.Press(keys::kEnd);
  vm.Type("M");
}

// A power cut at any write of the write-back leaves, once the program has
// started again, the disk's block all as it was or all as edited.
TEST(CommentMode, WriteBackAcrossAPowerCutLandsWhole) {
  const CatalogueBytes catalogue = EditCatalogue();
  std::string edited;
  long writes = 0;
  {
    FaultInjectingFileSystem* counter = nullptr;
    ReviewRun run(catalogue, [&](WatchedMachine& vm) {
      auto wrapper = std::make_unique<FaultInjectingFileSystem>(vm.HostFiles());
      counter = wrapper.get();
      vm.SetFileSystem(std::move(wrapper));
    });
    DescribeFirstFileOfDisk1(run.vm);
    ASSERT_TRUE(run.Review());
    writes = counter->writes();
    edited = run.RecordFile();
  }
  const std::string original = catalogue.RecordFile();
  ASSERT_NE(edited, original);
  ASSERT_GT(writes, 1);
  for (long cut = 1; cut <= writes; ++cut) {
    for (int state = 0, states = 1; state < states; ++state) {
      SCOPED_TRACE("cut after write " + std::to_string(cut) + ", crash state " + std::to_string(state));
      FaultInjectingFileSystem* cutter = nullptr;
      ReviewRun run(catalogue, [&](WatchedMachine& vm) {
        auto wrapper = std::make_unique<FaultInjectingFileSystem>(vm.HostFiles());
        wrapper->CutAfter(cut);
        wrapper->LoseUnflushed(state);
        cutter = wrapper.get();
        vm.SetFileSystem(std::move(wrapper));
      });
      DescribeFirstFileOfDisk1(run.vm);
      EXPECT_THROW(run.Review(), PowerCut);
      states = cutter->crashStates();
      run.Restart();
      const std::string now = run.RecordFile();
      EXPECT_TRUE(now == original || now == edited);
      if (cut == writes) {
        EXPECT_EQ(now, edited);
      }
      EXPECT_EQ(run.vm.ReadFile("DSKPRT.DAT"), catalogue.Pointers());
    }
  }
}

// A drive error during the write-back goes to the error trap; any key
// retries, and the whole block is written.
TEST(CommentMode, WriteBackRetriedAfterADriveError) {
  test::FailingFileSystem* failing = nullptr;
  ReviewRun run(EditCatalogue(), [&](WatchedMachine& vm) {
    auto wrapper = std::make_unique<test::FailingFileSystem>(vm.HostFiles());
    failing = wrapper.get();
    vm.SetFileSystem(std::move(wrapper));
  });
  failing->Fail(JournalName(""), kDriveNotReady, 1);
  DescribeFirstFileOfDisk1(run.vm);
  run.vm.Type(" ");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(failing->failed(), 1);
  std::string expected = run.bytes.RecordFile();
  Disk1Walked(expected, run.bytes);
  SetDescription(expected, run.bytes.First(1) + 3, "DESCRIBED");
  EXPECT_EQ(run.RecordFile(), expected);
  EXPECT_FALSE(run.c->writeBackOnEnd);
}

}  // namespace
}  // namespace korv::review_test
