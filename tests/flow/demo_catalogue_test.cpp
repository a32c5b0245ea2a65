// The sample catalogue of `make run` opens as a catalogue written by KORVANE3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

std::string ReadSource(const std::string& relative) {
  // Binary mode keeps each CR LF pair as it is, so the text can be compared byte for byte with
  // what the program saves.
  std::ifstream in(std::string(KORV_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DemoCatalogue, OpensAndSavesByteForByte) {
  CatalogueFixture f;
  f.skipDataFiles = true;
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"}) {
    f.vm.WriteFile(name, ReadSource(std::string("demo/catalogue/") + name));
  }
  // The exit stamps the current date into FIUSE.DAT as the last date used; on another day the
  // comparison at the end would fail.
  f.vm.SetDate(1989, 3, 14);  // the demo's last date
  f.vm.Type("n");
  f.vm.Press(keys::F(10));
  RunResult run = f.RunProgram();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  const CatalogueFiles& files = f.catalogue().files;
  EXPECT_EQ(files.settings.lastDiskNumber, 5);
  EXPECT_EQ(files.settings.recordCapacity, 4000);
  // A deleted disk below the highest number leaves a gap: lastDiskNumber stays 5.
  EXPECT_FALSE(files.pointers.InIndex(4));  // the deleted disk
  EXPECT_TRUE(files.pointers.InIndex(5));
  // F10 has saved by now, so equal bytes show that loading and saving lose nothing.
  for (const char* name : {"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"}) {
    EXPECT_EQ(f.File(name), ReadSource(std::string("demo/catalogue/") + name)) << name;
  }
}

}  // namespace
}  // namespace korv::test
