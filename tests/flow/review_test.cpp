// Flow tests of the index review (F3): the opening dialogue, both listing
// forms with their paging, NOT ON FILE, the end-of-index screen, and the
// prompt's keys, on catalogues written byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/flow/review_fixture.h"

namespace korv::review_test {
namespace {

// RowAt cuts blanks off the right end but keeps those on the left, so the nine leading blanks are
// part of what is compared: the prompt has to begin in column 10, the column whose attribute is
// read further down.
const std::string kPrompt = "         COMPLETE INDEX--PRESS (M)MENU, (+)NEXT DISK, (C)COMMENT";
const std::string kMore = "         PRESS ANY KEY TO CONTINUE LISTING";
const std::string kNoFiles = "NO READABLE FILES ON THIS DISK DIRECTORY";
const std::string kFullHead = "NAME    .EXT  {DESCRIPTION----}";
// 79 characters, one short of an 80-column row. RowAt removes blanks alone, so a rule of any other
// length fails the comparison.
const std::string kRule196(79, static_cast<char>(196));
const std::string kRule205(79, static_cast<char>(205));
const std::string kTitle = std::string(19, ' ') + "REVIEW DISK INDEX FILE";
// Waits 0 to 2 take the beginning number (one digit and Enter) and the
// listing-form answer; the disk's pages and prompt follow.
constexpr int kFirstPage = 3;

// 12 characters of name, 2 blanks and 17 shades make 31. The line ends in a shade, so the trimming
// in RowAt takes nothing from it.
std::string FullLine(int k) { return StandardName(k) + "  " + kShades17; }

// The names of the abbreviated listing's row holding files first..last.
std::string NameRow(int first, int last) {
  std::string row;
  for (int k = first; k <= last; ++k) row += StandardName(k) + " ";
  // The separator behind the last name has to go because RowAt trims the screen row in the same
  // way. Callers must pass first <= last: on an empty string pop_back is undefined. Six names give
  // 6 * 13 - 1 = 77 characters.
  row.pop_back();
  return row;
}

// The volume and the free bytes are the defaults of StandardBlock, so this fits blocks built
// without a volume of their own. `files` is the count the screen should show, which can differ
// from the file records in the block: 127 of them are shown as 117 in the overlong case.
std::string DiskRow(int disk, int files) {
  std::string row = "DISK NUMBER: " + Number3(disk) + " VOLUME: " + Pad("VOL" + std::to_string(disk), 20) +
                    " FREE BYTES:123456 FILES: " + std::to_string(files);
  return row;
}

// The block takes 3 + files records: the header, two comment records and the files. AddDisk also
// sets the last disk number to 1.
CatalogueBytes OneDisk(int files) {
  CatalogueBytes bytes;
  bytes.AddDisk(1, StandardBlock(1, files));
  return bytes;
}

// --- Full listing -----------------------------------------------------------

struct FullCase {
  // Has to equal the sum of pageLines, since the test numbers the files straight on from page to
  // page: 19 goes with 18 and 1.
  int files;
  std::vector<int> pageLines;  // file lines shown on each page
};

class ReviewFullListing : public ::testing::TestWithParam<FullCase> {};

TEST_P(ReviewFullListing, PagesOf18LinesWithTheLastPageFilled) {
  const FullCase& tc = GetParam();
  ReviewRun run(OneDisk(tc.files));
  run.vm.Type("1\rN");
  // One key for each page after the first. For 117 files that is six blanks, and the M then meets
  // the prompt on page seven.
  for (std::size_t p = 1; p < tc.pageLines.size(); ++p) run.vm.Type(" ");
  run.vm.Type("M");
  ASSERT_TRUE(run.Review());
  // Three opening waits and one for each page, so 117 files give 3 + 7 = 10. An extra empty page
  // after a full one would show up here as one wait too many.
  ASSERT_EQ(run.vm.waits.size(), kFirstPage + tc.pageLines.size());

  int file = 1;
  for (std::size_t p = 0; p < tc.pageLines.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const int k = kFirstPage + static_cast<int>(p);
    EXPECT_EQ(run.vm.RowAt(k, 1), DiskRow(1, tc.files));
    EXPECT_EQ(run.vm.RowAt(k, 2), "COMMENT: " + std::string(64, static_cast<char>(kShade)));
    EXPECT_EQ(run.vm.RowAt(k, 3), kFullHead);
    EXPECT_EQ(run.vm.RowAt(k, 4), kRule196);
    // All 18 rows, 5 to 22, are compared, also those behind the last file. On page seven of 117
    // files rows 5 to 13 hold files and rows 14 to 22 must be blank, which fails if lines of page
    // six are left standing.
    for (int line = 0; line < 18; ++line) {
      const std::string expected = line < tc.pageLines[p] ? FullLine(file + line) : "";
      EXPECT_EQ(run.vm.RowAt(k, 5 + line), expected) << "row " << 5 + line;
    }
    EXPECT_EQ(run.vm.RowAt(k, 23), "");
    // The paging line is due just when more files follow. With 36 files the second page is full
    // and still carries the prompt.
    EXPECT_EQ(run.vm.RowAt(k, 24), p + 1 < tc.pageLines.size() ? kMore : kPrompt);
    file += tc.pageLines[p];
  }
  EXPECT_EQ(run.vm.beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Review, ReviewFullListing,
                         ::testing::Values(FullCase{1, {1}}, FullCase{17, {17}}, FullCase{18, {18}},
                                           FullCase{19, {18, 1}}, FullCase{36, {18, 18}},
                                           FullCase{117, {18, 18, 18, 18, 18, 18, 9}}));

TEST(Review, FullListingOfADiskWithoutFiles) {
  ReviewRun run(OneDisk(0));
  // A small n selects the full form as N does.
  run.vm.Type("1\rnM");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), kFirstPage + 1u);
  EXPECT_EQ(run.vm.RowAt(3, 1), DiskRow(1, 0));
  // The message takes row 5, where the first file line would stand.
  EXPECT_EQ(run.vm.RowAt(3, 5), kNoFiles);
  for (int row = 6; row <= 23; ++row) EXPECT_EQ(run.vm.RowAt(3, row), "") << row;
  EXPECT_EQ(run.vm.RowAt(3, 24), kPrompt);
}

// --- Abbreviated listing ----------------------------------------------------

class ReviewAbbreviatedListing : public ::testing::TestWithParam<int> {};

TEST_P(ReviewAbbreviatedListing, SixNamesToARowOnOneScreen) {
  const int files = GetParam();
  ReviewRun run(OneDisk(files));
  run.vm.Type("1\ryM");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), kFirstPage + 1u);
  const int k = kFirstPage;
  EXPECT_EQ(run.vm.RowAt(k, 1), DiskRow(1, files));
  EXPECT_EQ(run.vm.RowAt(k, 3), kRule196);
  for (int row = 4; row <= 23; ++row) {
    // Row 4 begins with file 1, row 5 with file 7, and row 23 with 19 * 6 + 1 = 115. The largest
    // case, 117 files, therefore ends in the last row above the prompt.
    const int first = (row - 4) * 6 + 1;
    // With 0 files row 4 is expected blank. The abbreviated form shows the no-files message for a
    // block that is a header alone, but not for one that has its comment records; the full form is
    // expected to do the reverse.
    const std::string expected = first <= files ? NameRow(first, std::min(first + 5, files)) : "";
    EXPECT_EQ(run.vm.RowAt(k, row), expected) << "row " << row;
  }
  EXPECT_EQ(run.vm.RowAt(k, 24), kPrompt);
}

// 6 and 18 fill their last row exactly, 7 and 19 put one name on a new row, and 117 uses all 20
// rows.
INSTANTIATE_TEST_SUITE_P(Review, ReviewAbbreviatedListing, ::testing::Values(0, 1, 6, 7, 17, 18, 19, 117));

// --- Blocks of unusual shape ------------------------------------------------

TEST(Review, HeaderOnlyBlockInBothForms) {
  CatalogueBytes bytes;
  // One record, so the first and last pointers are equal and there are no comment records to read.
  bytes.AddDisk(1, {HeaderRecord(1, "LONE", "")});
  // This block starts at record 2, directly behind the lone header. Reading on past the end of
  // disk 1 would bring its records into the rows checked below.
  bytes.AddDisk(2, StandardBlock(2, 1));
  {
    ReviewRun run(bytes);
    run.vm.Type("1\rNM");
    ASSERT_TRUE(run.Review());
    ASSERT_EQ(run.vm.waits.size(), kFirstPage + 1u);
    EXPECT_EQ(run.vm.RowAt(3, 1), "DISK NUMBER:   1 VOLUME: " + Pad("LONE", 20) + " FREE BYTES:       FILES: 0");
    EXPECT_EQ(run.vm.RowAt(3, 2), "COMMENT:");
    EXPECT_EQ(run.vm.RowAt(3, 3), kFullHead);
    for (int row = 5; row <= 23; ++row) EXPECT_EQ(run.vm.RowAt(3, row), "") << row;
    EXPECT_EQ(run.vm.RowAt(3, 24), kPrompt);
  }
  {
    ReviewRun run(bytes);
    run.vm.Type("1\rYM");
    ASSERT_TRUE(run.Review());
    EXPECT_EQ(run.vm.RowAt(3, 3), kRule196);
    EXPECT_EQ(run.vm.RowAt(3, 4), kNoFiles);
    EXPECT_EQ(run.vm.RowAt(3, 5), "");
    EXPECT_EQ(run.vm.RowAt(3, 24), kPrompt);
  }
}

TEST(Review, BlankNamedRecordsAfterTheFilesAreNotListed) {
  CatalogueBytes bytes;
  std::vector<std::string> block = StandardBlock(1, 2);
  // The name is blank but the extension is not, which shows that a blank name is enough to leave a
  // record out. The record after it is blank throughout.
  block.push_back(Number3(1) + std::string(8, ' ') + ".OLD" + Pad("LEFT BEHIND", 17));
  block.push_back(std::string(32, ' '));
  bytes.AddDisk(1, block);
  {
    ReviewRun run(bytes);
    run.vm.Type("1\rNM");
    ASSERT_TRUE(run.Review());
    // The block has four records behind the comment, and the count in the heading is still 2.
    EXPECT_EQ(run.vm.RowAt(3, 1), DiskRow(1, 2));
    EXPECT_EQ(run.vm.RowAt(3, 5), FullLine(1));
    EXPECT_EQ(run.vm.RowAt(3, 6), FullLine(2));
    for (int row = 7; row <= 23; ++row) EXPECT_EQ(run.vm.RowAt(3, row), "") << row;
  }
  {
    ReviewRun run(bytes);
    run.vm.Type("1\rYM");
    ASSERT_TRUE(run.Review());
    EXPECT_EQ(run.vm.RowAt(3, 4), NameRow(1, 2));
    EXPECT_EQ(run.vm.RowAt(3, 5), "");
  }
}

// A page whose 18th line is a record with a blank name and extension ends
// the listing there: the prompt follows at once, without the paging line,
// even though files follow.
TEST(Review, BlankLineAtTheEndOfAPageEndsTheListing) {
  CatalogueBytes bytes;
  std::vector<std::string> block = StandardBlock(1, 17);
  // The 12 blanks cover the name, the point and the extension; the number and the description
  // remain. Behind 17 files this is the 18th line of the page, on row 22.
  block.push_back(Number3(1) + std::string(12, ' ') + Pad("HIDDEN", 17));
  for (int k = 18; k <= 22; ++k) block.push_back(StandardFile(1, k));
  bytes.AddDisk(1, block);
  ReviewRun run(bytes);
  run.vm.Type("1\rNM");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), kFirstPage + 1u);
  // The heading counts 17 + 5 = 22 files, passing over the blank one, although the listing stops
  // after 17.
  EXPECT_EQ(run.vm.RowAt(3, 1), DiskRow(1, 22));
  EXPECT_EQ(run.vm.RowAt(3, 21), FullLine(17));
  EXPECT_EQ(run.vm.RowAt(3, 22), "");
  EXPECT_EQ(run.vm.RowAt(3, 24), kPrompt);
}

// A pointer range longer than the RecordBuffer (a damaged pointer file) is
// read as its first 120 records.
TEST(Review, OverlongPointerRangeIsCutToTheBuffer) {
  CatalogueBytes bytes;
  const int first = bytes.AddDisk(1, StandardBlock(1, 127));
  ASSERT_EQ(first, 1);
  ReviewRun run(bytes);
  run.vm.Type("1\rY");
  run.vm.Type("M");
  ASSERT_TRUE(run.Review());
  // The range has 3 + 127 = 130 records. Of the 120 that are read, three are header and comment,
  // which leaves 117 files, the last three of them on row 23.
  EXPECT_EQ(run.vm.RowAt(3, 1), DiskRow(1, 117));
  EXPECT_EQ(run.vm.RowAt(3, 23), NameRow(115, 117));
}

// --- Numbers and the ends of the index ---------------------------------------

// Disks 1 and 3 with a gap at 2.
CatalogueBytes GapCatalogue() {
  CatalogueBytes bytes;
  bytes.AddDisk(1, StandardBlock(1, 2));
  // Disk 2 gets no block, so Pointers writes it as the pair 0 and 0, while the last disk number
  // becomes 3.
  bytes.AddDisk(3, StandardBlock(3, 1));
  return bytes;
}

TEST(Review, FromDiskZeroStepsThroughTheGapToTheEnd) {
  ReviewRun run(GapCatalogue());
  // Wait 3 shows disk 0, and the first four plus keys lead through disks 1, 2 and 3 to the end
  // screen at wait 7. The fifth shows that screen again, and the m at wait 8 leaves it.
  run.vm.Type("0\rN++++");
  run.vm.Type("+m");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), 9u);
  // Disk 0 and disk 2 are not on file: the title stays above the row.
  for (int k : {3, 5}) {
    EXPECT_EQ(run.vm.RowAt(k, 1), kTitle);
    EXPECT_EQ(run.vm.RowAt(k, 2), kRule205);
    EXPECT_EQ(run.vm.RowAt(k, 24), kPrompt);
  }
  EXPECT_EQ(run.vm.RowAt(3, 12), std::string(19, ' ') + "DISK  0  NOT ON FILE");
  EXPECT_EQ(run.vm.RowAt(4, 1), DiskRow(1, 2));
  EXPECT_EQ(run.vm.RowAt(5, 12), std::string(19, ' ') + "DISK  2  NOT ON FILE");
  EXPECT_EQ(run.vm.RowAt(6, 1), DiskRow(3, 1));
  // The end-of-index screen, twice ("+" there shows it again).
  for (int k : {7, 8}) {
    const VideoBuffer& screen = run.vm.Wait(k);
    EXPECT_EQ(run.vm.RowAt(k, 12), std::string(20, ' ') + "LAST DISK ON FILE IS =  3");
    EXPECT_EQ(screen.At(12, 21).attr, MakeAttribute(31, 1));
    EXPECT_EQ(screen.At(14, 17).attr, MakeAttribute(14, 1));
    EXPECT_EQ(run.vm.RowAt(k, 14), std::string(16, ' ') + "COMPLETE INDEX -- Press (M) for MENU");
    // Rows 1 and 2 held the heading of disk 3 just before, so the end screen has to clear them.
    for (int row : {1, 2, 13, 15, 24}) EXPECT_EQ(run.vm.RowAt(k, row), "") << row;
  }
  EXPECT_EQ(run.vm.beeps(), 0);
}

TEST(Review, BeginningAtTheLastDiskShowsItThenTheEnd) {
  ReviewRun run(GapCatalogue());
  run.vm.Type("3\rN+M");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), 5u);
  EXPECT_EQ(run.vm.RowAt(3, 1), DiskRow(3, 1));
  EXPECT_EQ(run.vm.RowAt(4, 12), std::string(20, ' ') + "LAST DISK ON FILE IS =  3");
}

TEST(Review, BeginningBeyondTheLastDiskBlinksTheLastNumber) {
  ReviewRun run(GapCatalogue());
  // A number past the last disk skips the question about the listing form. The M is thus read at
  // wait 2 and not at kFirstPage.
  run.vm.Type("4\rM");
  ASSERT_TRUE(run.Review());
  ASSERT_EQ(run.vm.waits.size(), 3u);
  const VideoBuffer& screen = run.vm.Wait(2);
  EXPECT_EQ(run.vm.RowAt(2, 1), kTitle);
  EXPECT_EQ(run.vm.RowAt(2, 14), std::string(14, ' ') + "INPUT BEGINNING DISK NUMBER? 4");
  EXPECT_EQ(run.vm.RowAt(2, 23), std::string(14, ' ') + "LAST DISK ON FILE IS =  3");
  EXPECT_EQ(screen.At(23, 15).attr, MakeAttribute(31, 1));
  EXPECT_EQ(run.vm.RowAt(2, 24), kPrompt);
  EXPECT_EQ(screen.At(24, 10).attr, MakeAttribute(14, 1));
}

TEST(Review, NegativeBeginningNumberIsNotOnFile) {
  ReviewRun run(GapCatalogue());
  // The minus sign is a key of its own, so every later wait moves up by one and the first disk
  // stands at wait 4.
  run.vm.Type("-3\rN+M");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(run.vm.RowAt(4, 12), std::string(19, ' ') + "DISK -3  NOT ON FILE");
  EXPECT_EQ(run.vm.RowAt(5, 12), std::string(19, ' ') + "DISK -2  NOT ON FILE");
}

TEST(Review, ListingFormHoldsForTheWholeReview) {
  ReviewRun run(GapCatalogue());
  run.vm.Type("1\ry++M");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(run.vm.RowAt(5, 1), DiskRow(3, 1));
  // The rule on row 3 tells the abbreviated form from the full one, which has its column heading
  // there. The y was given once, two disks earlier.
  EXPECT_EQ(run.vm.RowAt(5, 3), kRule196);
  EXPECT_EQ(run.vm.RowAt(5, 4), StandardName(1));
}

// --- The prompt's keys ------------------------------------------------------

TEST(Review, OtherKeysAtThePromptBeep) {
  ReviewRun run(GapCatalogue());
  // The x, the Enter, the cursor key and F1 make the four beeps.
  run.vm.Type("1\rNx\r");
  run.vm.Press(keys::kUp);
  run.vm.Press(keys::F(1));
  run.vm.Type("m");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(run.vm.beeps(), 4);
  // Nothing is redrawn between the keys.
  EXPECT_EQ(run.vm.Wait(-1).RowText(24), run.vm.Wait(3).RowText(24));
  EXPECT_EQ(run.vm.RowAt(-1, 1), DiskRow(1, 2));
}

struct RefusedCase {
  const char* name;
  std::string keys;  // up to the prompt where C is pressed
  // Sets the last disk number to 4 without a block for it. Disk 4 is then within the index but not
  // on file, and the plus key after it leads to the end screen.
  bool lastDiskAbsent;
};

class ReviewCommentRefused : public ::testing::TestWithParam<RefusedCase> {};

// C is refused (one beep, nothing else) wherever the block does not hold
// the disk looked up last; the review goes on and nothing is written.
TEST_P(ReviewCommentRefused, BeepsAndStaysAtThePrompt) {
  CatalogueBytes bytes = GapCatalogue();
  // Has to come before the run is built, because its constructor writes the data files.
  if (GetParam().lastDiskAbsent) bytes.lastDiskNumber = 4;
  ReviewRun run(bytes);
  run.vm.Type(GetParam().keys);
  run.vm.Type("cCM");
  ASSERT_TRUE(run.Review());
  EXPECT_EQ(run.vm.beeps(), 2);
  // Wait -3 is the one that read c and wait -1 the one that read M, so the two refused keys left
  // the heading as it was.
  EXPECT_EQ(run.vm.Wait(-1).RowText(1), run.vm.Wait(-3).RowText(1));
  EXPECT_EQ(run.RecordFile(), run.bytes.RecordFile());
}

INSTANTIATE_TEST_SUITE_P(Review, ReviewCommentRefused,
                         ::testing::Values(RefusedCase{"BeyondTheLastDisk", "5\r", false},
                                           RefusedCase{"NotOnFileFirst", "2\rN", false},
                                           RefusedCase{"NotOnFileAfterAShownDisk", "1\rN+", false},
                                           RefusedCase{"EndAfterNotOnFile", "4\rN+", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Review, CommentAtTheEndOfIndexEditsTheLastShownDisk) {
  ReviewRun run(GapCatalogue());
  run.vm.Type("3\rN+C");
  // False means that the key script ran out: C opened comment mode, which was still waiting for a
  // key.
  EXPECT_FALSE(run.Review());
  EXPECT_EQ(run.vm.beeps(), 0);
  EXPECT_EQ(run.vm.RowAt(-1, 1),
            "DISK NUMBER    3  VOLUME: " + Pad("VOL3", 20) + "  FREE BYTES: 123456");
}

}  // namespace
}  // namespace korv::review_test
