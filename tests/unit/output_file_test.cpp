// The tool reaches its files only through its seam (ToolHost): the
// catalogue through a FileSystem, its outputs through HostFiles. A failure
// injected at any step of an output file is told in one line with exit
// status 1 and leaves nothing behind; a catalogue that cannot be read is
// status 3, as on the real host.
#include "cli/output_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "cli/command.h"
#include "cli/run_tool.h"
#include "platform/host/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/memory_file_system.h"

namespace korv {
namespace {

// Host files in memory; the step named in `failing` fails with `err`.
class MemoryHostFiles : public HostFiles {
 public:
  std::map<std::string, std::string> files;
  std::string failing;  // "MakeNew", "Write", "Sync", "Close", "Rename", "RenameWithoutReplacing", "ReadWhole"
  int err = ENOSPC;

  class Output : public HostOutput {
   public:
    Output(MemoryHostFiles& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    void Write(std::string_view bytes) override {
      owner_.Step("Write", path_);
      owner_.files[path_] += bytes;
    }
    void Sync() override { owner_.Step("Sync", path_); }
    void Close() override { owner_.Step("Close", path_); }

   private:
    MemoryHostFiles& owner_;
    std::string path_;
  };

  void Step(const std::string& step, const std::string& path) {
    if (step == failing) throw std::system_error(err, std::generic_category(), path);
  }
  std::unique_ptr<HostOutput> MakeNew(const std::string& path) override {
    Step("MakeNew", path);
    if (!files.emplace(path, "").second) return nullptr;
    return std::make_unique<Output>(*this, path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Step("Rename", to);
    files[to] = files.at(from);
    files.erase(from);
  }
  bool RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    Step("RenameWithoutReplacing", to);
    if (files.count(to)) return false;
    Rename(from, to);
    return true;
  }
  void Remove(const std::string& path) override { files.erase(path); }
  std::string ReadWhole(const std::string& path) override {
    Step("ReadWhole", path);
    return files.at(path);
  }
  bool ReadRegularFileInParts(const std::string& path, const std::function<void(std::string_view)>& part) override {
    if (!files.count(path)) return false;
    part(files[path]);
    return true;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    return names;
  }
};

struct ToolRun {
  int status = 0;
  std::string out, err;
};

ToolRun RunOn(FileSystem& catalogue, HostFiles& files, const std::vector<std::string>& args) {
  std::vector<cli::CommandMaker> makers = {cli::AddListCommand, cli::AddExportCommand, cli::AddCheckCommand};
  std::ostringstream out, err;
  cli::ToolHost host{catalogue, files};
  ToolRun run;
  run.status = cli::RunTool(args, out, err, makers, &host);
  run.out = out.str();
  run.err = err.str();
  return run;
}

void WriteCatalogue(MemoryFileSystem& memory) {
  test::CatalogueData data;
  data.AddDisk({.number = 1, .volume = "GAMES", .files = {{"PACMAN", "COM"}}});
  memory["FIUSE.DAT"] = data.SettingsBytes();
  memory["DSKPRT.DAT"] = data.PointerBytes();
  memory["RFILE.DAT"] = data.RecordFileBytes();
}

TEST(OutputFile, EveryFailingStepOfAnOutputIsOneLineAndLeavesNothing) {
  MemoryFileSystem catalogue;
  WriteCatalogue(catalogue);
  {
    MemoryHostFiles files;
    ToolRun done = RunOn(catalogue, files, {"export", "--format", "csv", "-o", "out.csv"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(files.Names(), std::set<std::string>{"out.csv"});
    EXPECT_NE(files.files["out.csv"].find("PACMAN"), std::string::npos);
  }
  for (const char* step : {"MakeNew", "Write", "Sync", "Close", "Rename"}) {
    SCOPED_TRACE(step);
    MemoryHostFiles files;
    files.files["out.csv"] = "what was there";
    files.failing = step;
    ToolRun failed = RunOn(catalogue, files, {"export", "--format", "csv", "-o", "out.csv"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "korvane: cannot write out.csv: " + std::error_code(ENOSPC, std::generic_category()).message() + "\n");
    EXPECT_EQ(files.Names(), std::set<std::string>{"out.csv"});
    EXPECT_EQ(files.files["out.csv"], "what was there");
  }
}

TEST(OutputFile, NewFilesOfASetAreAllOrNone) {
  MemoryHostFiles files;
  EXPECT_EQ(cli::WriteNewOutputFiles(files, "out", "job", "png", {"one", "two"}),
            (std::vector<std::string>{"out/job-1.png", "out/job-2.png"}));
  EXPECT_EQ(cli::WriteNewOutputFiles(files, "out", "job", "png", {"three"}), std::vector<std::string>{"out/job.png"});
  EXPECT_EQ(cli::WriteNewOutputFiles(files, "out", "job", "png", {"four"}), std::vector<std::string>{"out/job_2.png"});
  files.failing = "RenameWithoutReplacing";
  EXPECT_THROW(cli::WriteNewOutputFiles(files, "out", "job", "png", {"five", "six"}), cli::ToolFailure);
  EXPECT_EQ(files.Names(), (std::set<std::string>{"out/job-1.png", "out/job-2.png", "out/job.png", "out/job_2.png"}));
}

// The catalogue's own steps fail as on the host: unreadable is status 3.
TEST(OutputFile, ACatalogueThatCannotBeReadThroughTheSeamIsStatusThree) {
  MemoryFileSystem memory;
  WriteCatalogue(memory);
  test::FailingFileSystem failing(memory);
  failing.Fail("RFILE.DAT", kDeviceIoError, 100);
  MemoryHostFiles files;
  ToolRun run = RunOn(failing, files, {"list"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("cannot read the catalogue"), std::string::npos) << run.err;
  EXPECT_GT(failing.failed(), 0);
}

}  // namespace
}  // namespace korv
