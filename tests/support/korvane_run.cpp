// The tool run as a child process.
#include "tests/support/korvane_run.h"

#include <fstream>

#include "platform/host/process.h"

namespace korv::test {

namespace {

// Starts the built binary as a child process and prepares the three data files it works on.
// RunKorvane only puts -C and the directory in front and hands over to RunKorvaneHere.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

ToolRun RunKorvaneHere(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {KORV_BIN_DIR "/korvane"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult r = RunProcess(argv, {}, {}, std::chrono::seconds(60));
  // A child that could not be started gives -1, so a test can tell that from a program that ran
  // and failed.
  return {r.started ? r.exitStatus : -1, r.out, r.err};
}

ToolRun RunKorvane(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-C", dir};
  all.insert(all.end(), args.begin(), args.end());
  return RunKorvaneHere(all);
}

void WriteCatalogueFiles(const std::string& dir, const CatalogueData& data) {
  WriteBytes(dir + "/FIUSE.DAT", data.SettingsBytes());
  WriteBytes(dir + "/DSKPRT.DAT", data.PointerBytes());
  WriteBytes(dir + "/RFILE.DAT", data.RecordFileBytes());
}

void DeleteDisk(CatalogueData& data, int number) {
  // Record r lies at index r - 1: a disk in records 5 to 7 blanks indexes 4 to 6. Blanking comes
  // before Set, which wipes the range the loop reads. A first record of 0 blanks nothing.
  for (int r = data.pointers.firstRecord(number); r >= 1 && r <= data.pointers.lastRecord(number); ++r)
    data.records[static_cast<std::size_t>(r - 1)] = std::string(kRecordSize, ' ');
  data.pointers.Set(number, 0, 0);
}

}  // namespace korv::test
