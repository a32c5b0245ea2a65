// The printer port on files, devices and print commands, and its failures.
#include "platform/host/host_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "index/catalogue_file_list.h"
#include "platform/host/dos_error.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/dos_error_code.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CodeOf;
using test::ReadHostFile;
using test::ScratchDirectory;

// An empty destination selects LPT1.PRN in the directory given as the second argument. The file
// already holds a line, so the result shows that the printer appends and does not truncate, and
// that a second job goes on after the first.
TEST(HostPrinter, UnsetPrintsIntoLpt1PrnOfTheCurrentDirectory) {
  ScratchDirectory dir;
  test::WriteHostFile(dir / "LPT1.PRN", "earlier\r\n");
  HostPrinter printer("", dir.path());
  printer.Write("A\x1b");
  // The length 4 keeps the leading NUL. Built from the bare literal, the string would be empty,
  // and the test would lose its check that control bytes pass through unchanged.
  printer.Write(std::string("\0B\r\n", 4));
  printer.EndJob();
  printer.Write("\x0c");
  printer.EndJob();
  // 16 is 9 bytes of earlier text, 2 from the first Write, 4 from the second and 1 form feed. The
  // count is needed because of the NUL in the middle.
  EXPECT_EQ(ReadHostFile(dir / "LPT1.PRN"), std::string("earlier\r\nA\x1b\0B\r\n\x0c", 16));
}

// The first Write fails because the spool directory is absent, and the same printer object works
// once it exists. The file ends with a single "label", so the bytes of the failed Write were not
// held back and printed later.
TEST(HostPrinter, FileAppendedAndRetriedOnceItsDirectoryExists) {
  ScratchDirectory dir;
  HostPrinter printer(dir / "spool/out.prn", dir.path());
  EXPECT_EQ(CodeOf([&] { printer.Write("label"); }), kPrinterFault);
  std::filesystem::create_directory(dir / "spool");
  EXPECT_EQ(CodeOf([&] { printer.Write("label"); }), 0);
  printer.EndJob();
  // A second printer on the same path must add to the file and not start it anew.
  HostPrinter again(dir / "spool/out.prn", dir.path());
  again.Write("+more");
  again.EndJob();
  EXPECT_EQ(ReadHostFile(dir / "spool/out.prn"), "label+more");
}

TEST(HostPrinter, DeviceFailures) {
  ScratchDirectory dir;
  // With no reader, a plain blocking open of a FIFO for writing would wait forever, so the printer
  // must give up by itself. /dev/full accepts the open and refuses the written bytes for lack of
  // space, while a directory cannot be opened for writing at all.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {dir / "fifo", kPrinterTimeout},  // nothing reads: a printer that is off
      {dir / "folder", kPrinterFault},
      {"/dev/full", kOutOfPaper},
  };
  for (const Case& c : cases) {
    HostPrinter printer(c.path, dir.path());
    EXPECT_EQ(CodeOf([&] { printer.Write("x"); }), c.code) << c.path;
  }
}

TEST(HostPrinter, CommandGetsOneJobPerEndJob) {
  ScratchDirectory dir;
  // A leading "|" makes the rest a shell command. The parentheses send the output of both cat and
  // echo to the file, so each run leaves one END and the runs can be counted.
  HostPrinter printer("|(cat; echo END) >> '" + (dir / "jobs") + "'", dir.path());
  EXPECT_TRUE(printer.piped());
  printer.Write("A");
  printer.Write("B\r\n");
  // The shell would create the file as soon as it started, so its absence shows that Write only
  // collects and EndJob starts the command.
  EXPECT_FALSE(std::filesystem::exists(dir / "jobs"));
  printer.EndJob();
  printer.EndJob();  // an empty job runs nothing
  printer.Write("C");
  printer.EndJob();
  EXPECT_EQ(ReadHostFile(dir / "jobs"), "AB\r\nEND\nCEND\n");
}

TEST(HostPrinter, FailedCommandIsReportedAndTheJobRetried) {
  ScratchDirectory dir;
  // Until the file "ready" exists, the command complains on stderr and exits with 3 before it
  // reaches cat, so the test switches the printer on and off by making and removing that file.
  HostPrinter printer("|test -e '" + (dir / "ready") + "' || { echo paper jam >&2; exit 3; }; cat >> '" +
                          (dir / "out") + "'",
                      dir.path());
  printer.Write("first");
  std::string text;
  EXPECT_EQ(CodeOf([&] { printer.EndJob(); }, &text), kPrinterFault);
  EXPECT_NE(text.find("paper jam"), std::string::npos) << text;
  EXPECT_NE(text.find("exit status 3"), std::string::npos) << text;
  test::WriteHostFile(dir / "ready", "");
  // Nothing is written between the two EndJob calls, so the text that arrives is the job kept from
  // the failed one.
  EXPECT_EQ(CodeOf([&] { printer.EndJob(); }), 0);
  EXPECT_EQ(ReadHostFile(dir / "out"), "first");

  // A job abandoned after a failure is not printed with the next one.
  std::filesystem::remove(dir / "ready");
  printer.Write("abandoned");
  EXPECT_EQ(CodeOf([&] { printer.EndJob(); }), kPrinterFault);
  // A kept job survives another EndJob but not another Write: this Write starts a new job and
  // drops "abandoned".
  printer.Write("next");
  test::WriteHostFile(dir / "ready", "");
  printer.EndJob();
  EXPECT_EQ(ReadHostFile(dir / "out"), "firstnext");
}

TEST(HostPrinter, CommandThatHangsTimesOutAndOneThatIgnoresItsInputIsFine) {
  ScratchDirectory dir;
  HostPrinter hanging("|sleep 10", dir.path());
  hanging.timeout = std::chrono::milliseconds(200);
  hanging.Write("x");
  EXPECT_EQ(CodeOf([&] { hanging.EndJob(); }), kPrinterTimeout);

  // The command ends without reading a large job: no SIGPIPE ends us.
  HostPrinter ignoring("|true", dir.path());
  // 4 << 20 is 4194304 bytes, far more than a pipe holds by default, so the printer is still
  // writing when the command ends.
  ignoring.Write(std::string(4 << 20, 'x'));
  EXPECT_EQ(CodeOf([&] { ignoring.EndJob(); }), 0);

  // A command of blanks only is accepted by the constructor and by Write; the fault comes at
  // EndJob.
  HostPrinter empty("|  ", dir.path());
  empty.Write("x");
  EXPECT_EQ(CodeOf([&] { empty.EndJob(); }), kPrinterFault);
}


// The catalogue's own files are kept off: a printer naming one of them, in
// another spelling, through a link (also a dangling one, which opening would
// follow to make its target), or as another hard link of it, fails with 25
// and the file is neither written nor made. Other files print as before.
TEST(HostPrinter, CatalogueFilesAreNeverPrintedInto) {
  ScratchDirectory dir;
  ScratchDirectory elsewhere;
  const std::string records(64, 'r');
  std::ofstream(dir / "RFILE.DAT", std::ios::binary) << records;
  // The name is lower case here and upper case in the kept list, so the match must ignore case and
  // look at the files the directory really has.
  std::ofstream(dir / "fiuse.dat", std::ios::binary) << "settings";
  std::filesystem::create_symlink(dir / "RFILE.DAT", elsewhere / "printer.lnk");
  std::filesystem::create_symlink(dir / "KORVANE.JNL", elsewhere / "dangling.lnk");
  std::filesystem::create_hard_link(dir / "RFILE.DAT", elsewhere / "hard.prn");
  const std::vector<std::string> kept = {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", "RFILE.NEW", "KORVANE.JNL"};
  // The last path leaves one scratch directory through ".." and enters the other by name, which
  // leads to RFILE.NEW only while both have the same parent.
  for (const std::string& destination :
       {dir / "RFILE.DAT", dir / "rfile.dat", dir / "./RFILE.DAT", dir / "FIUSE.DAT", elsewhere / "printer.lnk",
        elsewhere / "dangling.lnk", elsewhere / "hard.prn", dir / "dskprt.dat", dir / "Korvane.Jnl",
        elsewhere.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "/RFILE.NEW"}) {
    HostPrinter printer(destination, dir.path());
    printer.KeepOff(kept);
    std::string text;
    EXPECT_EQ(CodeOf([&] { printer.Write("\x1b@label\r\n"); }, &text), kPrinterFault) << destination;
    EXPECT_NE(text.find("catalogue"), std::string::npos) << text;
  }
  EXPECT_EQ(ReadHostFile(dir / "RFILE.DAT"), records);
  EXPECT_EQ(ReadHostFile(dir / "fiuse.dat"), "settings");
  // The other spellings would be files of their own where the host tells case apart, so a printer
  // that opened one before checking would leave it here.
  for (const char* never : {"DSKPRT.DAT", "dskprt.dat", "KORVANE.JNL", "Korvane.Jnl", "RFILE.NEW", "rfile.dat"})
    EXPECT_FALSE(std::filesystem::exists(dir / never)) << never;

  HostPrinter lpt1("", dir.path());
  lpt1.KeepOff(kept);
  EXPECT_EQ(CodeOf([&] { lpt1.Write("ok"); }), 0);
  lpt1.EndJob();
  EXPECT_EQ(ReadHostFile(dir / "LPT1.PRN"), "ok");
}

// The list the printer is kept off (the one KORVANE3 gives it) holds the
// side file and the side store too: KORVANE_PRINTER=KORVANE.SRC appended
// printer bytes to the side file.
TEST(HostPrinter, TheSideFileAndTheSideStoreAreCatalogueFiles) {
  ScratchDirectory dir;
  std::ofstream(dir / "KORVANE.SRC", std::ios::binary) << "1\tabc\n";
  for (const char* name : {"KORVANE.SRC", "korvane.db", "KORVANE.LCK", "KORVANE.DB-wal", "KORVANE.BAD"}) {
    HostPrinter printer(dir / name, dir.path());
    printer.KeepOff(CatalogueFileNames());
    EXPECT_EQ(CodeOf([&] { printer.Write("\x1b@label\r\n"); }), kPrinterFault) << name;
  }
  EXPECT_EQ(ReadHostFile(dir / "KORVANE.SRC"), "1\tabc\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "korvane.db"));
}

}  // namespace
}  // namespace korv
