// `korvane print` as a shell runs it: a stream from a file or the standard
// input to a PDF on the standard output, a file, or a new file per job in a
// directory; the catalogue's printer by default; bad input answered with
// one clear line, its exit status and no file half-written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/host/process.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

using test::ScratchDirectory;

const std::string kKorvane = KORV_BIN_DIR "/korvane";
const std::string kLabel = "\x0f\x1b" "0WORK  Free:123456 #  1\r\nHELLO\r\n\r\n";

ProcessResult Print(const std::string& dir, std::vector<std::string> args, const std::string& input = {}) {
  std::vector<std::string> argv = {kKorvane, "-C", dir, "print"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {}, input, std::chrono::seconds(60));
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string PdfText(const std::string& path) {
  return RunProcess({"pdftotext", "-layout", path, "-"}).out;
}

TEST(PrintCommand, StandardInputToStandardOutputAsPdf) {
  ScratchDirectory dir;
  ProcessResult r = Print(dir.path(), {}, kLabel);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out.rfind("%PDF-", 0), 0u);
  WriteBytes(dir / "out.pdf", r.out);
  EXPECT_NE(PdfText(dir / "out.pdf").find("HELLO"), std::string::npos);
}

TEST(PrintCommand, OutDirGetsANewFileForEveryJob) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "jobs");
  for (int job = 0; job < 3; ++job) {
    ProcessResult r = Print(dir.path(), {"--out-dir", dir / "jobs"}, kLabel);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  std::vector<std::string> files = Entries(dir / "jobs");
  ASSERT_EQ(files.size(), 3u) << "none replaced another (same second)";
  for (const std::string& name : files) {
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name;
    EXPECT_NE(PdfText(dir / "jobs/" + name).find("WORK"), std::string::npos) << name;
  }
}

TEST(PrintCommand, PngPagesToFiles) {
  ScratchDirectory dir;
  WriteBytes(dir / "two.prn", "ONE\fTWO\f");
  ProcessResult r = Print(dir.path(), {dir / "two.prn", "--format", "png", "-o", dir / "page.png"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"page-1.png", "page-2.png", "two.prn"}));
  r = Print(dir.path(), {dir / "two.prn", "--format", "png"});
  EXPECT_EQ(r.exitStatus, 2) << "two images cannot share the standard output";
  EXPECT_EQ(r.out, "");
}

TEST(PrintCommand, ThePrinterOfTheCatalogueByDefault) {
  // A Diablo stream read as the MX-80 would read it prints "E10" and "L06"
  // nowhere either way; what tells the printers apart is the line feed: the
  // daisy wheel's does not return the carriage.
  const std::string stream = "AB\nCD\r\n";
  struct Case {
    const char* printerCode;  // in the catalogue; nullptr: no catalogue
    std::vector<std::string> args;
    const char* second;  // the second line as pdftotext shows it
  };
  const Case cases[] = {
      {"DIABLO", {}, "  CD"},
      {"MX-80", {}, "CD"},
      {nullptr, {}, "CD"},
      {"MX-80", {"--printer", "diablo"}, "  CD"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    if (c.printerCode) {
      test::CatalogueData data;
      data.settings.printerCode = c.printerCode;
      test::WriteCatalogueFiles(dir.path(), data);
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", dir / "out.pdf"});
    ProcessResult r = Print(dir.path(), args, stream);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::string text = RunProcess({"pdftotext", "-fixed", "7.2", "-x", "18", "-y", "0", "-W", "576", "-H", "792",
                                   dir / "out.pdf", "-"})
                           .out;
    EXPECT_NE(text.find("AB\n" + std::string(c.second) + "\n"), std::string::npos)
        << (c.printerCode ? c.printerCode : "none") << ":\n" << text;
  }
}

TEST(PrintCommand, BadInputIsOneLineAndNoFile) {
  std::string program;
  for (int i = 0; i < 5000; ++i) program += static_cast<char>((i * 7919 + i / 7) % 256);
  struct Case {
    const char* what;
    std::string stream;  // written to in.prn unless `file` says otherwise
    std::string file;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"empty stream", "", "in.prn", 1, "is empty: nothing to print"},
      {"codes only", "\x0f\x1b" "0\x0f\x1b" "0", "in.prn", 1, "prints nothing"},
      {"binary file", program, "in.prn", 1, "is not a printer stream"},
      {"missing file", "", "missing.prn", 1, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    if (c.file == "in.prn") WriteBytes(dir / "in.prn", c.stream);
    std::filesystem::create_directory(dir / "jobs");
    ProcessResult r = Print(dir.path(), {dir / c.file, "--out-dir", dir / "jobs"});
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(Entries(dir / "jobs").empty());
  }
}

TEST(PrintCommand, AStreamCutInsideAnEscapeSequenceIsPrintedUpToItAndTold) {
  ScratchDirectory dir;
  ProcessResult r = Print(dir.path(), {"-o", dir / "out.pdf"}, "HELLO\r\n\x1bK\x10");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("ends inside an escape sequence"), std::string::npos) << r.err;
  EXPECT_NE(PdfText(dir / "out.pdf").find("HELLO"), std::string::npos);
}

TEST(PrintCommand, AnOutputDirectoryThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "locked");
  chmod((dir / "locked").c_str(), 0555);
  ProcessResult r = Print(dir.path(), {"--out-dir", dir / "locked"}, kLabel);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + dir / "locked"), std::string::npos) << r.err;
  EXPECT_TRUE(Entries(dir / "locked").empty());
  chmod((dir / "locked").c_str(), 0755);
}

TEST(PrintCommand, AMissingOutputDirectory) {
  ScratchDirectory dir;
  ProcessResult r = Print(dir.path(), {"--out-dir", dir / "nowhere"}, kLabel);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  // A file where the directory should be: not writable for root either.
  WriteBytes(dir / "plain", "x");
  r = Print(dir.path(), {"--out-dir", dir / "plain"}, kLabel);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + dir / "plain/"), std::string::npos) << r.err;
}

TEST(PrintCommand, LabelSheets) {
  ScratchDirectory dir;
  const std::string run = kLabel + "\x0f\x1b" "0" + "\x0f\x1b" "0PLAY  Free:  2048 #  3\r\nGAMES\r\n\r\n";
  ProcessResult r = Print(dir.path(), {"--labels", "-o", dir / "labels.pdf"}, run);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::string text = PdfText(dir / "labels.pdf");
  EXPECT_NE(text.find("WORK"), std::string::npos) << text;
  EXPECT_NE(text.find("PLAY"), std::string::npos) << text;
  EXPECT_NE(RunProcess({"pdfinfo", dir / "labels.pdf"}).out.find("Pages:           1"), std::string::npos);
}

// The attack's page bomb and its kin: a stream that would make more pages
// (or characters) than the limit is refused with one line naming the
// limit and how to raise it; a stream that is mostly not text (2 MB of form
// feeds) is the binary file it is. Each ends at once, nothing written.
TEST(CliPrint, StreamsBeyondTheLimitsAreRefusedWithALineNamingTheLimit) {
  ScratchDirectory dir;
  std::string bomb;
  for (int k = 0; k < 1100; ++k) bomb += "x\f";
  struct Case {
    const char* what;
    std::string stream;
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {"1100 pages", bomb, {}, "makes more than 1000 pages (or 3000000 characters): nothing printed; --max-pages N raises"},
      {"three pages, two allowed", "x\fy\fz\r\n", {"--max-pages", "2"}, "makes more than 2 pages"},
      {"a 20 MB line", std::string(20 << 20, 'A'), {}, "or 3000000 characters"},
      {"2 MB of form feeds", std::string(2 << 20, '\f'), {}, "is not a printer stream (a binary file?)"},
      {"2 MB of zeros", std::string(2 << 20, '\0'), {"--printer", "any"}, "is not a printer stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", dir / "out.pdf"});
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = Print(dir.path(), args, c.stream);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
    EXPECT_LT(seconds, 30) << "laid out before the limit";
  }
  // The limit raised, the three pages print.
  ProcessResult r = Print(dir.path(), {"--max-pages", "3", "-o", dir / "out.pdf"}, "x\fy\fz\r\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(PdfText(dir / "out.pdf").find("z"), std::string::npos);
}

}  // namespace
}  // namespace korv
