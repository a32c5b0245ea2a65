// The tool's output files. Through its seam (ToolHost): a failure injected
// at any step of an output file is told in one line with exit status 1 and
// leaves nothing behind; a catalogue that cannot be read is status 3, as on
// the real host. As real processes: never onto one of the catalogue's own
// files (by any spelling, link or hard link), and written as what the name
// holds is: a regular file or a new name replaced whole, a FIFO or a device
// written straight into, a link followed, "-" the standard output.
#include "cli/output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "cli/command.h"
#include "cli/run_tool.h"
#include "platform/host/dos_error.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"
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

namespace fs = std::filesystem;
using test::RunKorvane;
using test::ScratchDirectory;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every entry of a directory (links as links) and the bytes of its files.
std::map<std::string, std::string> Entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (e.is_symlink()) entries[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) entries[name] = "<dir>";
    else entries[name] = ReadBytes(e.path().string());
  }
  return entries;
}

test::CatalogueData TwoDisks() {
  test::CatalogueData data;
  data.AddDisk({1, "ONE", "1000", "a disk", {{"A", "TXT"}}});
  data.AddDisk({2, "TWO", "2000", "", {{"B", "COM"}}});
  return data;
}

// The catalogue's files, each as it might be beside the data files.
const std::map<std::string, std::string> kCatalogueFiles = {
    {"KORVANE.SRC", "1\tabc\tdef\t/images/one.img\n"},
    {"KORVANE.DB", std::string("SQLite format 3\0", 16)},
    {"KORVANE.LCK", "4711\n"},
    {"KORVANE.JNL", ""},
    {"KORVANE.BAD", "KORVJNL3 rejected"},
    {"RFILE.NEW", std::string(64, ' ')},
};

// Output onto each of the catalogue's files, in every spelling the attack
// used, by export (json, csv, html) and print (a PDF): refused with one line
// naming the file and status 2; not a byte of the catalogue changes and no
// file appears.
TEST(OutputFileOntoTheCatalogue, IsRefusedForEveryFileAndSpelling) {
  ScratchDirectory place;
  const std::string dir = place / "cat";
  fs::create_directory(dir);
  test::WriteCatalogueFiles(dir, TwoDisks());
  for (const auto& [name, bytes] : kCatalogueFiles) WriteBytes(dir + "/" + name, bytes);
  fs::create_directory_symlink(dir, place / "linked");
  fs::create_directory(place / "elsewhere");
  fs::create_hard_link(dir + "/RFILE.DAT", place / "elsewhere/backup.dat");
  fs::create_symlink(dir + "/DSKPRT.DAT", place / "elsewhere/pointers.lnk");
  fs::create_symlink(dir + "/RFILE.NEW", place / "elsewhere/records.lnk");
  WriteBytes(place / "stream.prn", "HELLO\r\n\f");
  const auto before = Entries(dir);

  std::vector<std::string> outputs = {"RFILE.DAT", "rfile.dat", "./FIUSE.DAT", "cat/../cat/FIUSE.DAT",
                                      place / "linked/DSKPRT.DAT", place / "elsewhere/backup.dat",
                                      place / "elsewhere/pointers.lnk", place / "elsewhere/records.lnk",
                                      dir + "/Korvane.Src"};
  for (const auto& [name, bytes] : kCatalogueFiles) outputs.push_back(name);
  for (const std::string& output : outputs) {
    const std::string relative = output.rfind("cat/", 0) == 0 ? "../" + output : output;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "--format", "json", "-o", relative},
          {"export", "--format", "csv", "-o", relative},
          {"export", "--format", "html", "-o", relative},
          {"print", "--printer", "any", "-o", relative, place / "stream.prn"}}) {
      SCOPED_TRACE(args[0] + " " + args[2] + " -o " + relative);
      test::ToolRun r = RunKorvane(dir, args);
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find("the catalogue's file"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(Entries(dir), before);
  EXPECT_EQ(ReadBytes(place / "elsewhere/backup.dat"), before.at("RFILE.DAT"));
}

// A file that only looks like one (another directory's FIUSE.DAT) is written.
TEST(OutputFileOntoTheCatalogue, TheSameNameElsewhereIsWritten) {
  ScratchDirectory dir, other;
  test::WriteCatalogueFiles(dir.path(), TwoDisks());
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "json", "-o", other / "FIUSE.DAT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(other / "FIUSE.DAT").substr(0, 1), "{");
}

// What the name holds decides how it is written.
TEST(OutputFileKinds, ALinkIsFollowedAndStaysALink) {
  ScratchDirectory dir, other;
  test::WriteCatalogueFiles(dir.path(), TwoDisks());
  WriteBytes(other / "target.csv", "old\n");
  fs::create_symlink(other / "target.csv", dir / "out.csv");
  fs::create_symlink(other / "made.csv", dir / "dangling.csv");
  for (const char* name : {"out.csv", "dangling.csv"}) {
    SCOPED_TRACE(name);
    test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "csv", "-o", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string(name) + " is a symbolic link: writing the file it points to"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / name));
  }
  EXPECT_EQ(ReadBytes(other / "target.csv").substr(0, 5), "disk,");
  EXPECT_EQ(ReadBytes(other / "made.csv").substr(0, 5), "disk,");
  EXPECT_EQ(ReadBytes(dir / "out.csv").substr(0, 5), "disk,");
}

TEST(OutputFileKinds, AFifoIsWrittenIntoAndStaysAFifo) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), TwoDisks());
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The reader of the FIFO, as another program would be.
  auto reader = std::async(std::launch::async, [&] { return ReadBytes(dir / "pipe"); });
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "json", "-o", "pipe"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A run that never opened the FIFO leaves the reader waiting: an empty
  // writer lets it go.
  if (reader.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    int fd = open((dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  const std::string got = reader.get();
  EXPECT_EQ(got.substr(0, 1), "{") << got;
  EXPECT_NE(got.find("\"TWO\""), std::string::npos);
  struct stat st {};
  ASSERT_EQ(lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A device node (one made here, as /dev/null is: the system's own are never
// put at stake) is written into and stays a device.
TEST(OutputFileKinds, ADeviceIsWrittenIntoAndStaysADevice) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), TwoDisks());
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "json", "-o", "null"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((dir / "null").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFileKinds, DashIsTheStandardOutput) {
  ScratchDirectory dir;
  test::WriteCatalogueFiles(dir.path(), TwoDisks());
  test::ToolRun r = RunKorvane(dir.path(), {"export", "--format", "csv", "-o", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 5), "disk,");
  EXPECT_FALSE(fs::exists(dir / "-"));
}

}  // namespace
}  // namespace korv
