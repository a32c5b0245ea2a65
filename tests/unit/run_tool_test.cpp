// `korvane` on bad input: a directory without data files, damaged files,
// a wrong command line, an output file that cannot be written. Each gets
// one clear line on standard error and its exit status, and no output file
// is left half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/update_journal.h"
#include "index/catalogue_lock.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

using test::RunKorvane;
using test::ScratchDirectory;

// The smallest useful catalogue, disk 1 with the one file A.TXT. Each call builds a new one, so a
// test may add to its copy without changing another, as the before and after pair of the update
// test does.
test::CatalogueData OneDisk() {
  test::CatalogueData data;
  data.AddDisk({1, "ONE", "1000", "a disk", {{"A", "TXT"}}});
  return data;
}

// The whole file, with no translation of line ends. A file that cannot be opened reads as an empty
// string, so the callers compare with contents known not to be empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes at the end of the statement, so the bytes are in
// place before the tool is run on them.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Counts the entries directly in the directory, subdirectories as one each. WriteCatalogueFiles
// makes three files, so a count above the expected one gives away a leftover temporary file.
int EntriesIn(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Counts line breaks, not pieces of text: a message without its closing line break counts 0, so
// expecting 1 also checks that the line is ended.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(RunTool, CatalogueMissingOrDamagedIsOneLineNamingDirectoryAndFileWithStatusThree) {
  struct Case {
    const char* what;
    // An empty settings or pointers text means that the file is not written at all.
    std::string settings, pointers, records;
    // The data file that the error line has to name.
    const char* file;
  };
  test::CatalogueData data = OneDisk();
  const Case cases[] = {
      {"no data files", {}, {}, {}, "FIUSE.DAT"},
      {"settings cut inside its lines", "01JAN89\r\nA\r\n1\r\n", data.PointerBytes(), data.RecordFileBytes(),
       "FIUSE.DAT"},
      {"no pointer file", data.SettingsBytes(), {}, data.RecordFileBytes(), "DSKPRT.DAT"},
      {"record file never prepared", data.SettingsBytes(), data.PointerBytes(), "", "RFILE.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    if (!c.settings.empty()) WriteBytes(dir / "FIUSE.DAT", c.settings);
    if (!c.pointers.empty()) WriteBytes(dir / "DSKPRT.DAT", c.pointers);
    // This asks for the settings, not the records, on purpose: the last case needs an RFILE.DAT
    // that exists and is empty, while the first needs a directory with no files at all.
    if (!c.settings.empty()) WriteBytes(dir / "RFILE.DAT", c.records);
    // The first entry spells out its type so that the braces make a list of argument vectors; the
    // entries after it convert to that type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"find", "--name", "a"}, {"check"}, {"export", "--format", "json"}}) {
      test::ToolRun r = RunKorvane(dir.path(), args);
      // Here the check ends with 3 like the readers, because there is no catalogue it could
      // examine. An index that can be read but has lost disks gives it 1, as the next test shows.
      EXPECT_EQ(r.status, 3) << args[0];
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_NE(r.err.find("korvane: cannot read the catalogue in " + dir.path()), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    }
  }
}

// An index that has lost disks the records still hold (the settings file
// emptied, the pointer file cut short) is not read as if the disks were
// not there: every reader refuses it with one line naming the file, and the
// check tells it as a problem.
TEST(RunTool, AnIndexThatLostDisksIsRefusedByTheReadersAndToldByTheCheck) {
  test::CatalogueData data;
  for (int n = 1; n <= 3; ++n) data.AddDisk({n, "DISK" + std::to_string(n), "1000", "", {{"A", "TXT"}}});
  // Taken from the full three-disk catalogue, so the case that empties the settings differs from a
  // sound catalogue in that one file only.
  const std::string pointers = data.PointerBytes();
  struct Case {
    const char* what;
    std::string settings, pointers;
    const char* file;
  };
  const Case cases[] = {
      {"settings emptied", "", pointers, "FIUSE.DAT is empty"},
      {"pointer file cut by a disk", data.SettingsBytes(), FormatPointers(data.pointers, 2),
       "DSKPRT.DAT holds 2 disks, fewer than the last disk number 3"},
      // A prepared DSKPRT.DAT copied over the catalogue: every pair zero.
      {"pointer table all zero", data.SettingsBytes(), FormatPointers(DiskPointerTable{}, 3),
       "RFILE.DAT holds 3 disks that DSKPRT.DAT lacks (1-3)"},
      {"one disk's pair zeroed", data.SettingsBytes(),
       [&] {
         // The change is made in a copy, so the shared table keeps all its disks. Three pairs are
         // still written, so the length of the file gives nothing away and only the records tell
         // that disk 2 is missing.
         DiskPointerTable t = data.pointers;
         t.Set(2, 0, 0);
         return FormatPointers(t, 3);
       }(),
       "RFILE.DAT holds 1 disk that DSKPRT.DAT lacks (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    // All three files are written in each case, even from an empty text: an emptied settings file
    // is there with no bytes, which is not the same as a missing one.
    WriteBytes(dir / "FIUSE.DAT", c.settings);
    WriteBytes(dir / "DSKPRT.DAT", c.pointers);
    WriteBytes(dir / "RFILE.DAT", data.RecordFileBytes());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"show", "1"}, {"find", "--name", "a"}, {"dupes"},
          {"export", "--format", "csv"}}) {
      test::ToolRun r = RunKorvane(dir.path(), args);
      EXPECT_EQ(r.status, 3) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    }
    test::ToolRun check = RunKorvane(dir.path(), {"check"});
    // Status 1 says that the check did its work and found a problem, told on standard output. The
    // readers give up with 3 and write to standard error. Both are searched for the same words, so
    // the two messages have to keep the same wording.
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("catalogue: " + std::string(c.file)), std::string::npos) << check.out;
  }
}

// A last disk number below disks of the pointer table (KORVANE3 raises it
// at its start): the readers read the catalogue as raised, every disk
// shown, and say so on standard error; nothing is written. The check still
// tells it as a problem.
TEST(RunTool, ALowLastDiskNumberIsRaisedInMemoryAndSaid) {
  test::CatalogueData data;
  for (int n = 1; n <= 4; ++n) data.AddDisk({n, "DISK" + std::to_string(n), "1000", "", {{"A", "TXT"}}});
  // Only this number is lowered. The pointers and the records still describe four disks, so disks
  // 3 and 4 lie above the last number that the settings give.
  data.settings.lastDiskNumber = 2;
  ScratchDirectory dir;
  WriteBytes(dir / "FIUSE.DAT", data.SettingsBytes());
  // The count is given as 4 outright, so the file holds the pairs of all four disks whatever the
  // lowered number says.
  WriteBytes(dir / "DSKPRT.DAT", FormatPointers(data.pointers, 4));
  WriteBytes(dir / "RFILE.DAT", data.RecordFileBytes());
  const std::string settings = ReadBytes(dir / "FIUSE.DAT");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"show", "4"},
                                               {"export", "--format", "csv"}, {"find", "--name", "A"}}) {
    SCOPED_TRACE(args[0]);
    test::ToolRun r = RunKorvane(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    // DISK4 is the volume name of a disk above the stored number 2. A command that stopped at 2
    // would succeed and leave it out without a word.
    EXPECT_NE(r.out.find("DISK4"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the last disk number 2 is below disk 4 in DSKPRT.DAT: read as 4"), std::string::npos)
        << r.err;
  }
  // The raise must stay in memory: after four readers the settings file still has the same bytes,
  // with the 2 in it.
  EXPECT_EQ(ReadBytes(dir / "FIUSE.DAT"), settings);
  test::ToolRun check = RunKorvane(dir.path(), {"check"});
  EXPECT_EQ(check.status, 1) << check.out;
}

TEST(RunTool, MissingCatalogueDirectoryIsStatusThree) {
  ScratchDirectory dir;
  // The scratch directory exists but its child was never made, so this is a missing directory and
  // not one without data files. Both end with status 3.
  test::ToolRun r = RunKorvane(dir / "nowhere", {"list"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(Lines(r.err), 1);
  EXPECT_NE(r.err.find(dir / "nowhere"), std::string::npos) << r.err;
}

TEST(RunTool, WrongCommandLinesAreUsageErrors) {
  ScratchDirectory dir;
  // The catalogue is sound, so status 2 can come only from the command line.
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  // The last two cases show that export needs a format from somewhere: with neither --format nor
  // -o it has none, and the ending .txt does not give one, while .csv does in the test of the
  // replaced output file.
  const std::vector<std::vector<std::string>> cases = {
      {"list", "--bogus"}, {"frobnicate"}, {}, {"list", "--sort", "size"}, {"show"}, {"show", "1000"},
      {"show", "x"},       {"export", "--format", "xml"}, {"export"}, {"export", "-o", "catalogue.txt"},
  };
  for (const auto& args : cases) {
    test::ToolRun r = RunKorvane(dir.path(), args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]) << " " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(RunTool, HelpOfEveryCommandAndVersion) {
  for (const char* command : {"list", "show", "find", "export", "dupes", "check"}) {
    // Help is asked for without naming a catalogue directory, so it must not depend on one being
    // there.
    test::ToolRun r = test::RunKorvaneHere({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("korvane ") + command), std::string::npos) << r.out;
  }
  test::ToolRun top = test::RunKorvaneHere({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("-C,--catalogue DIR"), std::string::npos);
  test::ToolRun version = test::RunKorvaneHere({"--version"});
  EXPECT_EQ(version.status, 0);
  // A backward search from position 0 can match only at the very start, so this tests for a
  // prefix. The tests below use it in the same way.
  EXPECT_EQ(version.out.rfind("korvane ", 0), 0u);
}

TEST(RunTool, WrongCommandLinesAreReportedUnderTheProgramsName) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  const std::vector<std::vector<std::string>> cases = {
      {"list", "--bogus"}, {"frobnicate"}, {}, {"find"}, {"find", "--name", "a", "--ext", "b", "--json", "--csv"}, {"show", "x"},
  };
  for (const auto& args : cases) {
    test::ToolRun r = RunKorvane(dir.path(), args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("korvane: ", 0), 0u) << r.err;
    // The prefix must stand once. A message that already begins with the program's name must not
    // be given it again.
    EXPECT_EQ(r.err.find("korvane: korvane"), std::string::npos) << r.err;
  }
}

TEST(RunTool, AnUnknownCommandIsNamed) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"frobnicate"}, {"frobnicate", "--json"}, {"lsit", "--sort", "volume"}}) {
    test::ToolRun r = RunKorvane(dir.path(), args);
    EXPECT_EQ(r.status, 2) << r.err;
    // The line break belongs to the expected text, so the first line must be exactly this, such as
    // "korvane: lsit is not a command"; what follows is left open. The options after the unknown
    // word must not become the subject of the message.
    EXPECT_EQ(r.err.rfind("korvane: " + args[0] + " is not a command\n", 0), 0u) << r.err;
  }
  // With no arguments there is no word to name, so it is still a usage error but must not be
  // worded as an unknown command.
  test::ToolRun none = RunKorvane(dir.path(), {});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.find("is not a command"), std::string::npos) << none.err;
}

TEST(RunTool, SummaryNamesEveryCommandAndTheWritersHaveHelp) {
  test::ToolRun top = test::RunKorvaneHere({"--help"});
  EXPECT_EQ(top.status, 0);
  // Only the first line counts as the summary. The verbs might also turn up further down among the
  // commands, where finding them would prove nothing.
  const std::string summary = top.out.substr(0, top.out.find('\n'));
  for (const char* word : {"lists", "shows", "finds", "exports", "checks", "adds", "prints"}) {
    EXPECT_NE(summary.find(word), std::string::npos) << word << " in: " << summary;
  }
  for (const char* command : {"add", "print"}) {
    test::ToolRun r = test::RunKorvaneHere({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("korvane ") + command), std::string::npos) << r.out;
  }
}

TEST(RunTool, OutputIntoAMissingDirectoryWritesNothing) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "html", "-o", dir / "missing/out.html"});
  // Status 1 and not 3: the catalogue was read, and it is the writing that failed.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Lines(r.err), 1);
  EXPECT_NE(r.err.find(dir / "missing/out.html"), std::string::npos) << r.err;
  // Just the three data files: the missing directory was not created to make room for the output,
  // and no temporary file remains.
  EXPECT_EQ(EntriesIn(dir.path()), 3);
}

TEST(RunTool, OutputFileIsReplacedWholeOrKept) {
  // The second directory holds nothing but the old output, so its count of entries later shows any
  // file that the failed export left there.
  ScratchDirectory dir, out;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  WriteBytes(out / "catalogue.csv", "old contents\n");
  // A relative -o is taken from the catalogue directory, as with git -C.
  test::ToolRun written = RunKorvane(dir.path(), {"export", "-o", "catalogue.csv"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  // No --format was given: the ending .csv chose the format, and the output begins with the first
  // column's heading.
  EXPECT_EQ(ReadBytes(dir / "catalogue.csv").substr(0, 5), "disk,");
  EXPECT_EQ(EntriesIn(dir.path()), 4);  // no temporary file left behind

  // The catalogue unreadable: the old file stays as it was.
  std::filesystem::remove(dir / "RFILE.DAT");
  // The path is absolute this time, so it leads to the other directory and not to the catalogue's
  // own.
  test::ToolRun failed = RunKorvane(dir.path(), {"export", "-o", out / "catalogue.csv"});
  // The reading fails here, and it must do so before the old output is touched: its contents stay,
  // and nothing new appears beside it.
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(ReadBytes(out / "catalogue.csv"), "old contents\n");
  EXPECT_EQ(EntriesIn(out.path()), 1);
}

TEST(RunTool, OutputOverADirectoryFailsAndLeavesNoTemporaryFile) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  // A directory under the output's own name cannot be replaced by a file, so the export fails
  // although its parent directory is there and can take a temporary file.
  std::filesystem::create_directory(dir / "out.json");
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "json", "-o", "out.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out.json"), std::string::npos);
  // The three data files and the directory out.json; a temporary file left behind would make it 5.
  EXPECT_EQ(EntriesIn(dir.path()), 4);
}

TEST(RunTool, ReadingDoesNotWaitForAWriterHoldingTheLock) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), OneDisk());
  DriveMap drives;
  drives.SetCurrentDirectory(dir.path());
  HostFileSystem files(drives);
  // Held until the end of the test, so a reader that waited for the lock could not get it while
  // the loop runs. It is declared after the drive map and the file system and is therefore
  // destroyed before them.
  std::unique_ptr<HeldLock> lock = LockCatalogue(files);  // as KORVANE3 holds it for its whole run
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"find", "--glob", "*"}, {"check"}}) {
    test::ToolRun r = RunKorvane(dir.path(), args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_NE(r.out, "");
  }
}

// An update another program is carrying out (its whole journal beside the
// data files) is seen as made; a journal cut short as never begun. The
// reader writes nothing either way.
TEST(RunTool, AnUpdateInProgressIsSeenWholeOrNotAtAll) {
  test::CatalogueData before = OneDisk();
  test::CatalogueData after = OneDisk();
  // AddDisk returns the number of the new disk's first record, so the records from there to
  // usedRecords are the ones the update adds. Record numbers start at 1 and the vector at 0, hence
  // the r - 1 below.
  int first = after.AddDisk({2, "TWO", "500", "the new disk", {{"B", "DOC"}}});
  UpdateJournal journal;
  for (int r = first; r <= after.settings.usedRecords; ++r)
    journal.records.push_back({r, after.records[static_cast<std::size_t>(r - 1)]});
  // The settings and pointer files go into the journal whole, while of the record file only the
  // added records do. Together they turn the files of the old catalogue into those of the new one.
  journal.files.push_back({"FIUSE.DAT", after.SettingsBytes()});
  journal.files.push_back({"DSKPRT.DAT", after.PointerBytes()});
  const std::string whole = EncodeJournal(journal);
  struct Case {
    const char* what;
    std::string journal;
    std::string disks;  // the first column of `list`
  };
  // The files on disk are the old ones in both cases, so disk 2 can come only from the journal.
  // Half a journal must count for nothing, not for the part of it that can still be read.
  const Case cases[] = {{"whole journal", whole, "  1  2"}, {"journal cut short", whole.substr(0, whole.size() / 2), "  1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    test::WriteCatalogueFiles(dir.path(), before);
    WriteBytes(dir / JournalName(""), c.journal);
    test::ToolRun r = RunKorvane(dir.path(), {"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string numbers;
    // Takes the first three characters of each line, so lines for disks 1 and 2 give "  1  2". The
    // loop ends because the last line is closed by a line break, which brings the position to the
    // size of the output.
    for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) numbers += r.out.substr(at, 3);
    EXPECT_EQ(numbers, c.disks) << r.out;
    EXPECT_EQ(ReadBytes(dir / "FIUSE.DAT"), before.SettingsBytes());
    EXPECT_EQ(ReadBytes(dir / "RFILE.DAT"), before.RecordFileBytes());
    // The reader uses the journal in memory only: it neither carries it out in the data files nor
    // removes it, not even when it is cut short.
    EXPECT_EQ(ReadBytes(dir / JournalName("")), c.journal);
  }
}

}  // namespace
}  // namespace korv
