// The printer channel over a print command that fails at the end of a job:
// a retry from the trap prints the job once; a job the user gives up at the
// trap is dropped, so ending the next job (back at the menu) does not fail
// on it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "platform/host/host_printer.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/virtual_machine.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::ReadHostFile;
// The virtual machine with a real print command behind its printer port.
struct CommandPrinterMachine : VirtualMachine {
  explicit CommandPrinterMachine(const std::string& setting) : port(setting, dir()) {}
  PrinterPort& Printer() override { return port; }
  HostPrinter port;
};

struct GivenUp {};

// Stands for the user at the trap: A (give up) or, after making the
// printer ready, any other key (retry).
struct UserAtTrap : ErrorTrap {
  std::string readyFile;  // empty: the user gives up
  int calls = 0;
  void Handle(const DosError&) override {
    ++calls;
    if (readyFile.empty()) throw GivenUp{};
    std::ofstream(readyFile).put('\n');
  }
};

struct PrinterChannelJobs : ::testing::Test {
  test::ScratchDirectory dir;
  std::string ready = dir.path() + "/ready";
  std::string out = dir.path() + "/out";
  CommandPrinterMachine vm{"|test -e '" + ready + "' || exit 1; cat >> '" + out + "'"};
  Console con{vm};
  UserAtTrap trap;
  void SetUp() override { con.InstallTrap(&trap); }
};

TEST_F(PrinterChannelJobs, RetriedFromTheTrapPrintsTheJobOnce) {
  trap.readyFile = ready;
  con.Printer().PrintText("LABEL", true);
  con.Printer().EndJob();
  EXPECT_EQ(trap.calls, 1);
  EXPECT_EQ(ReadHostFile(out), "LABEL\r\n");
}

TEST_F(PrinterChannelJobs, GivenUpAtTheTrapIsDropped) {
  con.Printer().PrintText("LOST", true);
  EXPECT_THROW(con.Printer().EndJob(), GivenUp);
  // The menu ends the (now empty) job again: nothing fails, nothing is shown.
  EXPECT_NO_THROW(con.Printer().EndJob());
  EXPECT_EQ(trap.calls, 1);
  std::ofstream(ready).put('\n');
  con.Printer().PrintText("NEXT", true);
  con.Printer().EndJob();
  EXPECT_EQ(ReadHostFile(out), "NEXT\r\n");
}

}  // namespace
}  // namespace korv
