// The tool's -o, run as real processes: never onto one of the catalogue's
// own files (by any spelling, link or hard link), and written as what the
// name holds is: a regular file or a new name replaced whole, a FIFO or a
// device written straight into, a link followed, "-" the standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "tests/support/fat_images.h"
#include "tests/support/korvane_run.h"

namespace korv {
namespace {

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
