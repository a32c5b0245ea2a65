// The host file system on directory drives and the current directory:
// letter-case lookup, atomic replacement, random access, errors.
#include "platform/drives/host_file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <sstream>

#include "platform/host/dos_error.h"
#include "platform/host/file_system_wrapper.h"
#include "tests/support/dos_error_code.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "korv-fs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.insert(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

using test::CodeOf;

class HostFileSystemInTempDirectories : public ::testing::Test {
 protected:
  HostFileSystemInTempDirectories() : files_(drives_) {
    drives_.SetCurrentDirectory(current_.path());
    drives_.Set('B', driveB_.path());
  }
  TempDir current_;
  TempDir driveB_;
  DriveMap drives_;
  HostFileSystem files_;
};

TEST_F(HostFileSystemInTempDirectories, BareNamesAreFoundWhateverTheirLetterCase) {
  current_.Write("fiuse.dat", "old\r\n");
  for (const char* name : {"FIUSE.DAT", "fiuse.dat", "Fiuse.Dat"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(files_.Exists(name));
    EXPECT_EQ(files_.ReadWhole(name), "old\r\n");
  }
  // Replacing keeps the name the file already has.
  files_.ReplaceWhole("FIUSE.DAT", "new\r\n");
  EXPECT_EQ(current_.Names(), std::set<std::string>{"fiuse.dat"});
  EXPECT_EQ(current_.Read("fiuse.dat"), "new\r\n");
}

TEST_F(HostFileSystemInTempDirectories, StampsShowEveryChangeAndAFreshFileIsNotSettled) {
  std::optional<FileStamp> missing = files_.Stamp("RFILE.DAT");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->exists);
  EXPECT_TRUE(missing->settled);
  current_.Write("rfile.dat", std::string(64, 'a'));
  std::optional<FileStamp> fresh = files_.Stamp("RFILE.DAT");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->exists);
  EXPECT_EQ(fresh->size, 64u);
  EXPECT_FALSE(fresh->settled);  // written just now: a change within the clock's tick might not show
  EXPECT_EQ(files_.Stamp("rfile.dat"), fresh);
  files_.OverwriteInPlace("RFILE.DAT", std::string(96, 'b'), false);
  std::optional<FileStamp> overwritten = files_.Stamp("RFILE.DAT");
  EXPECT_EQ(overwritten->inode, fresh->inode);
  EXPECT_NE(overwritten, fresh);
  files_.ReplaceWhole("RFILE.DAT", std::string(64, 'c'));
  EXPECT_NE(files_.Stamp("RFILE.DAT")->inode, fresh->inode);
}

// A file is read whole whatever its size: those that end within the first
// reading and those that do not, under its name or another letter case.
TEST_F(HostFileSystemInTempDirectories, FilesOfEverySizeAreReadWhole) {
  for (std::size_t size : {0, 1, 51, 16383, 16384, 16385, 32768, 480001}) {
    SCOPED_TRACE(size);
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    current_.Write("rfile.dat", bytes);
    EXPECT_EQ(files_.ReadWhole("rfile.dat"), bytes);
    EXPECT_EQ(files_.ReadWhole("RFILE.DAT"), bytes);
  }
}

// A stamp is of the file a name finds (a link: of what it names), whether
// the name is found as given or in another letter case.
TEST_F(HostFileSystemInTempDirectories, StampsOfTheFileTheNameFinds) {
  driveB_.Write("target.dat", std::string(40, 't'));
  current_.Write("fiuse.dat", std::string(8, 's'));
  fs::create_symlink(driveB_ / "target.dat", current_ / "LINKED.DAT");
  fs::create_symlink(driveB_ / "missing.dat", current_ / "DANGLING.DAT");
  struct stat st {};
  ASSERT_EQ(stat((current_ / "fiuse.dat").c_str(), &st), 0);
  for (const char* name : {"fiuse.dat", "FIUSE.DAT"}) {
    SCOPED_TRACE(name);
    std::optional<FileStamp> stamp = files_.Stamp(name);
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(stamp->exists);
    EXPECT_EQ(stamp->inode, st.st_ino);
    EXPECT_EQ(stamp->size, 8u);
  }
  for (const char* name : {"LINKED.DAT", "linked.dat"}) {
    SCOPED_TRACE(name);
    std::optional<FileStamp> linked = files_.Stamp(name);
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->exists);
    EXPECT_EQ(linked->size, 40u);
  }
  std::optional<FileStamp> dangling = files_.Stamp("DANGLING.DAT");
  ASSERT_TRUE(dangling);
  EXPECT_FALSE(dangling->exists);
  fs::create_directory(current_ / "SUBDIR");
  ASSERT_TRUE(files_.Stamp("subdir"));
  EXPECT_TRUE(files_.Stamp("subdir")->exists);
}

TEST_F(HostFileSystemInTempDirectories, ExactNameWinsOverOtherCases) {
  current_.Write("rfile.dat", "lower");
  current_.Write("RFILE.DAT", "upper");
  EXPECT_EQ(files_.ReadWhole("RFILE.DAT"), "upper");
  EXPECT_EQ(files_.ReadWhole("rfile.dat"), "lower");
}

TEST_F(HostFileSystemInTempDirectories, NewFilesGetTheNameAsGiven) {
  files_.ReplaceWhole("DSKPRT.DAT", "0\r\n0\r\n");
  auto record = files_.OpenRandom("RFILE.DAT");
  record->Close();
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"DSKPRT.DAT", "RFILE.DAT"}));
}

TEST_F(HostFileSystemInTempDirectories, MissingFiles) {
  EXPECT_FALSE(files_.Exists("FIUSE.DAT"));
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("FIUSE.DAT"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([&] { files_.Remove("FIUSE.DAT"); }), kFileNotFound);
  EXPECT_EQ(CodeOf([&] { files_.Rename("FIUSE.NEW", "FIUSE.DAT"); }), kFileNotFound);
  fs::create_directory(current_ / "SUBDIR");
  EXPECT_FALSE(files_.Exists("SUBDIR"));
}

TEST_F(HostFileSystemInTempDirectories, NamesThatWouldLeaveTheDriveAreRefused) {
  current_.Write("FIUSE.DAT", "x");
  for (const char* name : {"../FIUSE.DAT", "SUB/FIUSE.DAT", "A:..", "SUB\\FIUSE.DAT", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CodeOf([&] { files_.ReadWhole(name); }), kPathNotFound);
    EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole(name, "y"); }), kPathNotFound);
  }
  // The root of a drive is the drive itself.
  EXPECT_EQ(files_.ReadWhole("C:\\FIUSE.DAT"), "x");
}

TEST_F(HostFileSystemInTempDirectories, DriveNamesOnADirectoryDrive) {
  files_.ReplaceWhole("B:FIUSE.DAT", "settings");
  EXPECT_EQ(driveB_.Read("FIUSE.DAT"), "settings");
  EXPECT_FALSE(files_.Exists("FIUSE.DAT"));
  EXPECT_TRUE(files_.Exists("b:fiuse.dat"));
  // An unset C is the current directory.
  current_.Write("rfile.dat", "records");
  EXPECT_EQ(files_.ReadWhole("C:RFILE.DAT"), "records");
  files_.Remove("B:FIUSE.DAT");
  EXPECT_TRUE(driveB_.Names().empty());
}

TEST_F(HostFileSystemInTempDirectories, ReplaceLeavesNoTemporaryFileAndKeepsPermissions) {
  current_.Write("FIUSE.DAT", "old");
  chmod((current_ / "FIUSE.DAT").c_str(), 0640);
  files_.ReplaceWhole("FIUSE.DAT", std::string(100000, 'x'));
  EXPECT_EQ(current_.Names(), std::set<std::string>{"FIUSE.DAT"});
  EXPECT_EQ(current_.Read("FIUSE.DAT"), std::string(100000, 'x'));
  struct stat st {};
  stat((current_ / "FIUSE.DAT").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HostFileSystemInTempDirectories, ScratchFileIsReplacedWholeWithoutATemporaryLeft) {
  current_.Write("filedat", "old listing");
  files_.WriteScratch("FILEDAT", "new listing\r\n");
  EXPECT_EQ(current_.Names(), std::set<std::string>{"filedat"});
  EXPECT_EQ(current_.Read("filedat"), "new listing\r\n");
  files_.WriteScratch("B:FILEDAT", "on B");
  EXPECT_EQ(files_.ReadWhole("B:FILEDAT"), "on B");
}

// A replacement cut short by a crash leaves its temporary file; the next
// replacement of the same file removes it.
TEST_F(HostFileSystemInTempDirectories, ReplaceRemovesTemporariesOfAnEarlierCrash) {
  current_.Write("FIUSE.DAT", "old");
  current_.Write(".FIUSE.DAT.korv-Ab12Cd", "half");
  current_.Write(".DSKPRT.DAT.korv-Ab12Cd", "other file's");
  files_.ReplaceWhole("fiuse.dat", "new");
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"FIUSE.DAT", ".DSKPRT.DAT.korv-Ab12Cd"}));
}

// A data file that is a symbolic link is never followed: every step on it
// is refused with 70, the link stays, and its target (another directory's
// file, or none at all) is neither read, written, replaced nor made.
TEST_F(HostFileSystemInTempDirectories, LinksAreRefusedAndTheirTargetsUntouched) {
  driveB_.Write("real.dat", "old");
  fs::create_symlink(driveB_ / "real.dat", current_ / "FIUSE.DAT");
  fs::create_symlink(driveB_ / "real.dat", current_ / "DSKPRT.DAT");
  fs::create_symlink(driveB_ / "missing.dat", current_ / "RFILE.DAT");  // dangling
  fs::create_symlink(driveB_ / "real.dat", current_ / "RFILE.NEW");
  EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole("FIUSE.DAT", "new"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.WriteScratch("fiuse.dat", "new"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("DSKPRT.DAT"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.OpenRandom("RFILE.DAT"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.OpenRandom("DSKPRT.DAT"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.CheckWritable("FIUSE.DAT"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.Rename("RFILE.NEW", "RFILE.DAT"); }), kPermissionDenied);
  current_.Write("RFILE.TMP", "records");
  EXPECT_EQ(CodeOf([&] { files_.Rename("RFILE.TMP", "FIUSE.DAT"); }), kPermissionDenied);
  EXPECT_TRUE(fs::is_symlink(current_ / "FIUSE.DAT"));
  EXPECT_TRUE(fs::is_symlink(current_ / "RFILE.DAT"));
  EXPECT_EQ(driveB_.Read("real.dat"), "old");
  EXPECT_EQ(driveB_.Names(), std::set<std::string>{"real.dat"});
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT", "RFILE.NEW", "RFILE.TMP"}));
}

// The temporaries of a replacement cut short are removed on request,
// whatever their letter case; another file's stay.
TEST_F(HostFileSystemInTempDirectories, LeftoversOfAnInterruptedReplacementAreRemoved) {
  current_.Write("RFILE.DAT", "records");
  current_.Write(".RFILE.NEW.korv-Ab12Cd", std::string(4000, 'x'));
  current_.Write(".rfile.new.korv-Zz99Yy", "half");
  current_.Write(".RFILE.DAT.korv-Ab12Cd", "other file's");
  files_.RemoveLeftovers("RFILE.NEW");
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"RFILE.DAT", ".RFILE.DAT.korv-Ab12Cd"}));
}

// The leftovers of several files are looked for at once, on each drive,
// and removed as one by one: whatever their letter case, another file's
// temporaries staying.
TEST_F(HostFileSystemInTempDirectories, LeftoversOfSeveralFilesAreRemovedAtOnce) {
  auto leave = [&] {
    current_.Write(".RFILE.NEW.korv-Ab12Cd", "compressed");
    current_.Write(".fiuse.dat.korv-Zz99Yy", "settings");
    current_.Write(".RFILE.DAT.korv-Ab12Cd", "not asked for");
    current_.Write(".RFILE.NEW.korv-short", "not a temporary of ours");
    driveB_.Write(".DSKPRT.DAT.korv-q9Q9q9", "pointers");
    driveB_.Write(".FIUSE.DAT.korv-000000", "not asked for on B");
  };
  const std::vector<std::string> names = {"RFILE.NEW", "FIUSE.DAT", "B:DSKPRT.DAT"};
  leave();
  for (const std::string& name : names) files_.RemoveLeftovers(name);
  const std::set<std::string> oneByOne = current_.Names(), oneByOneOnB = driveB_.Names();
  leave();
  files_.RemoveLeftoversOf(names);
  EXPECT_EQ(current_.Names(), oneByOne);
  EXPECT_EQ(driveB_.Names(), oneByOneOnB);
  EXPECT_EQ(current_.Names(), (std::set<std::string>{".RFILE.DAT.korv-Ab12Cd", ".RFILE.NEW.korv-short"}));
  EXPECT_EQ(driveB_.Names(), std::set<std::string>{".FIUSE.DAT.korv-000000"});
}

// The leftovers of a crash (a stray compressed record file, and the
// temporaries of replacements cut short) are removed by the separate
// questions (Exists and Remove of each stray, then RemoveLeftoversOf),
// with the same result on the host as through a wrapper: the same files
// go, whatever their letter case, the same stay, and a directory that
// cannot be read gives the same error.
TEST_F(HostFileSystemInTempDirectories, CrashLeftoversGoByTheSeparateQuestions) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    bool unreadable = false;  // the current directory may be entered but not read
  };
  const std::vector<std::string> strays = {"RFILE.NEW", "B:RFILE.NEW"};
  const std::vector<std::string> replaced = {"RFILE.NEW", "RFILE.DAT", "FIUSE.DAT", "DSKPRT.DAT", "KORVANE.JNL",
                                             "B:FIUSE.DAT"};
  auto catalogue = [&] {
    current_.Write("RFILE.DAT", "records");
    current_.Write("FIUSE.DAT", "settings");
  };
  const Case cases[] = {
      {"nothing left", catalogue},
      {"a stray compressed record file", [&] { catalogue(); current_.Write("RFILE.NEW", "compressed"); }},
      {"in another letter case", [&] { catalogue(); current_.Write("rfile.New", "compressed"); }},
      {"the name as asked for wins over another case",
       [&] {
         current_.Write("RFILE.NEW", "exact");
         current_.Write("rfile.new", "other case");
       }},
      {"two other cases: the first in name order goes",
       [&] {
         current_.Write("rfile.new", "lower");
         current_.Write("Rfile.New", "mixed");
       }},
      {"a directory of the name stays", [&] { fs::create_directory(current_ / "RFILE.NEW"); }},
      {"a link to a file goes, its target stays",
       [&] {
         driveB_.Write("target.dat", "kept");
         fs::create_symlink(driveB_ / "target.dat", current_ / "RFILE.NEW");
       }},
      {"a dangling link stays", [&] { fs::create_symlink(driveB_ / "missing.dat", current_ / "RFILE.NEW"); }},
      {"temporaries of several files, others' stay",
       [&] {
         catalogue();
         current_.Write(".RFILE.NEW.korv-Ab12Cd", "compressed");
         current_.Write(".fiuse.dat.korv-Zz99Yy", "settings");
         current_.Write(".KORVANE.JNL.korv-000000", "journal");
         current_.Write(".NOTES.TXT.korv-Ab12Cd", "not ours");
         current_.Write(".RFILE.DAT.korv-short", "not a temporary of ours");
       }},
      {"a stray and temporaries on two drives",
       [&] {
         current_.Write("RFILE.NEW", "compressed");
         current_.Write(".DSKPRT.DAT.korv-q9Q9q9", "pointers");
         driveB_.Write("rfile.new", "compressed on B");
         driveB_.Write(".FIUSE.DAT.korv-x1Y2z3", "settings on B");
         driveB_.Write(".RFILE.DAT.korv-x1Y2z3", "not asked for on B");
       }},
      {"an unreadable directory with the stray under its name",
       [&] {
         current_.Write("RFILE.NEW", "compressed");
         current_.Write(".FIUSE.DAT.korv-Zz99Yy", "settings");
       },
       true},
      {"an unreadable directory without it", [&] { current_.Write(".FIUSE.DAT.korv-Zz99Yy", "settings"); }, true},
  };
  auto clear = [](const TempDir& dir) {
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
  };
  struct Outcome {
    std::set<std::string> current, onB;
    int code = 0;
  };
  auto run = [&](const Case& c, FileSystem& files) {
    clear(current_);
    clear(driveB_);
    c.leave();
    if (c.unreadable) chmod(current_.path().c_str(), 0300);
    Outcome outcome;
    outcome.code = CodeOf([&] { RemoveCrashLeftovers(files, strays, replaced); });
    chmod(current_.path().c_str(), 0700);
    outcome.current = current_.Names();
    outcome.onB = driveB_.Names();
    return outcome;
  };
  FileSystemWrapper oneByOne(files_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unreadable && geteuid() == 0) continue;  // permissions do not bind root
    const Outcome asked = run(c, oneByOne);
    const Outcome merged = run(c, files_);
    EXPECT_EQ(merged.current, asked.current);
    EXPECT_EQ(merged.onB, asked.onB);
    EXPECT_EQ(merged.code, asked.code);
  }
  // What the one-by-one questions give, spelt out for a few of the cases.
  auto outcome = [&](const char* what) {
    for (const Case& c : cases)
      if (std::string(c.what) == what) return run(c, files_);
    throw std::logic_error(what);
  };
  EXPECT_EQ(outcome("a stray compressed record file").current, (std::set<std::string>{"RFILE.DAT", "FIUSE.DAT"}));
  EXPECT_EQ(outcome("in another letter case").current, (std::set<std::string>{"RFILE.DAT", "FIUSE.DAT"}));
  EXPECT_EQ(outcome("the name as asked for wins over another case").current, std::set<std::string>{"rfile.new"});
  EXPECT_EQ(outcome("two other cases: the first in name order goes").current, std::set<std::string>{"rfile.new"});
  EXPECT_EQ(outcome("a directory of the name stays").current, std::set<std::string>{"RFILE.NEW"});
  Outcome linked = outcome("a link to a file goes, its target stays");
  EXPECT_TRUE(linked.current.empty());
  EXPECT_EQ(linked.onB, std::set<std::string>{"target.dat"});
  EXPECT_EQ(outcome("a dangling link stays").current, std::set<std::string>{"RFILE.NEW"});
  EXPECT_EQ(outcome("temporaries of several files, others' stay").current,
            (std::set<std::string>{"RFILE.DAT", "FIUSE.DAT", ".NOTES.TXT.korv-Ab12Cd", ".RFILE.DAT.korv-short"}));
  Outcome twoDrives = outcome("a stray and temporaries on two drives");
  EXPECT_TRUE(twoDrives.current.empty());
  EXPECT_EQ(twoDrives.onB, std::set<std::string>{".RFILE.DAT.korv-x1Y2z3"});
  if (geteuid() != 0) {
    Outcome unreadable = outcome("an unreadable directory with the stray under its name");
    // Found under its name and removed, but its directory cannot be
    // flushed: the error ends the removing before the temporaries.
    EXPECT_EQ(unreadable.code, kPermissionDenied);
    EXPECT_EQ(unreadable.current, std::set<std::string>{".FIUSE.DAT.korv-Zz99Yy"});
    EXPECT_EQ(outcome("an unreadable directory without it").code, kPermissionDenied);
  }
}

// A file opened under its name at once, or found in another letter case,
// or made, is the same file as before, and tells whether it was opened for
// writing; a file read under its name at once is read whole.
TEST_F(HostFileSystemInTempDirectories, FilesOpenedUnderTheirNameAtOnceOrFoundOtherwise) {
  current_.Write("RFILE.DAT", std::string(64, 'r'));
  current_.Write("fiuse.dat", "settings\r\n");
  EXPECT_TRUE(files_.OpenRandom("RFILE.DAT")->OpenedForWriting());
  EXPECT_TRUE(files_.OpenRandom("FIUSE.DAT")->OpenedForWriting());  // found as fiuse.dat
  EXPECT_TRUE(files_.OpenRandom("DSKPRT.DAT")->OpenedForWriting());  // made
  EXPECT_EQ(files_.OpenRandom("RFILE.DAT")->Size(), 64u);
  EXPECT_EQ(files_.ReadWhole("RFILE.DAT"), std::string(64, 'r'));
  EXPECT_EQ(files_.ReadWhole("FIUSE.DAT"), "settings\r\n");
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"RFILE.DAT", "fiuse.dat", "DSKPRT.DAT"}));
  fs::create_directory(current_ / "SUBDIR");
  EXPECT_NE(CodeOf([&] { files_.OpenRandom("SUBDIR"); }), 0);
  EXPECT_NE(CodeOf([&] { files_.ReadWhole("SUBDIR"); }), 0);
  if (geteuid() == 0) return;  // permissions do not bind root
  chmod((current_ / "RFILE.DAT").c_str(), 0444);
  auto readOnly = files_.OpenRandom("RFILE.DAT");
  EXPECT_FALSE(readOnly->OpenedForWriting());
  EXPECT_EQ(readOnly->Size(), 64u);
  chmod((current_ / "RFILE.DAT").c_str(), 0000);
  EXPECT_EQ(CodeOf([&] { files_.ReadWhole("RFILE.DAT"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.OpenRandom("RFILE.DAT"); }), kPermissionDenied);
}

// An empty file is made only where there is none, as the plain
// OverwriteInPlace form makes it; a link is refused as OverwriteInPlace
// refuses it. Its directory flush runs in the background: every later write
// goes through as it would without.
TEST_F(HostFileSystemInTempDirectories, MakeEmptyFileMakesOnlyAMissingFile) {
  struct Case {
    const char* what;
    std::function<void(TempDir&)> before;
  };
  const Case cases[] = {
      {"no file", [](TempDir&) {}},
      {"a file in another case", [](TempDir& d) { d.Write("korvane.jnl", "journal"); }},
      {"an empty file", [](TempDir& d) { d.Write("KORVANE.JNL", ""); }},
      {"a link to a file", [&](TempDir& d) { fs::create_symlink(driveB_ / "real.dat", d / "KORVANE.JNL"); }},
      {"a dangling link", [&](TempDir& d) { fs::create_symlink(driveB_ / "missing.dat", d / "KORVANE.JNL"); }},
  };
  driveB_.Write("real.dat", "real");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Outcome {
      bool made = false;
      int code = 0;
      std::set<std::string> names;
      std::string bytes;
    };
    auto run = [&](bool plain) {
      TempDir dir;
      c.before(dir);
      DriveMap drives;
      drives.SetCurrentDirectory(dir.path());
      HostFileSystem files(drives);
      Outcome o;
      o.code = CodeOf([&] { o.made = plain ? files.FileSystem::MakeFileWithRoom("KORVANE.JNL", 0) : MakeEmptyFile(files, "KORVANE.JNL"); });
      o.names = dir.Names();
      for (const std::string& name : o.names)
        if (!fs::is_symlink(dir / name)) o.bytes += name + "=" + dir.Read(name) + ";";
      return o;
    };
    Outcome plain = run(true), made = run(false);
    EXPECT_EQ(made.made, plain.made);
    EXPECT_EQ(made.code, plain.code);
    EXPECT_EQ(made.names, plain.names);
    EXPECT_EQ(made.bytes, plain.bytes);
  }
  EXPECT_EQ(driveB_.Read("real.dat"), "real");

  // Written through at once, and removed or thrown away while the flush
  // may still be running.
  EXPECT_TRUE(MakeEmptyFile(files_, "KORVANE.JNL"));
  EXPECT_FALSE(MakeEmptyFile(files_, "korvane.jnl"));
  files_.OverwriteInPlace("KORVANE.JNL", "journal", true);
  EXPECT_EQ(current_.Read("KORVANE.JNL"), "journal");
  files_.Remove("KORVANE.JNL");
  EXPECT_TRUE(MakeEmptyFile(files_, "KORVANE.JNL"));
  files_.Discard("KORVANE.JNL");
  EXPECT_TRUE(current_.Names().empty());
  {
    HostFileSystem ending(drives_);
    EXPECT_TRUE(MakeEmptyFile(ending, "KORVANE.JNL"));
  }  // goes with its flush running
  EXPECT_EQ(current_.Names(), std::set<std::string>{"KORVANE.JNL"});
}

// A file made with room holds that many zero bytes, and only a missing file
// is made; what is there (a file in any case, a link) is left or refused as
// MakeEmptyFile leaves or refuses it. Written over keeping its length, the
// room after the new bytes stays; a longer write grows the file, and a
// missing file is made.
TEST_F(HostFileSystemInTempDirectories, FileMadeWithRoomIsWrittenOverKeepingItsLength) {
  driveB_.Write("real.dat", "real");
  const std::function<void(TempDir&)> befores[] = {
      [](TempDir& d) { d.Write("korvane.jnl", "journal"); },
      [&](TempDir& d) { fs::create_symlink(driveB_ / "real.dat", d / "KORVANE.JNL"); },
      [&](TempDir& d) { fs::create_symlink(driveB_ / "missing.dat", d / "KORVANE.JNL"); },
  };
  for (const auto& before : befores) {
    TempDir withRoom, empty;
    before(withRoom);
    before(empty);
    DriveMap roomDrives, emptyDrives;
    roomDrives.SetCurrentDirectory(withRoom.path());
    emptyDrives.SetCurrentDirectory(empty.path());
    HostFileSystem roomFiles(roomDrives), emptyFiles(emptyDrives);
    bool roomMade = false, emptyMade = false;
    EXPECT_EQ(CodeOf([&] { roomMade = roomFiles.MakeFileWithRoom("KORVANE.JNL", 5000); }),
              CodeOf([&] { emptyMade = MakeEmptyFile(emptyFiles, "KORVANE.JNL"); }));
    EXPECT_EQ(roomMade, emptyMade);
    EXPECT_EQ(withRoom.Names(), empty.Names());
  }
  EXPECT_EQ(driveB_.Read("real.dat"), "real");

  EXPECT_TRUE(files_.MakeFileWithRoom("KORVANE.JNL", 5000));
  EXPECT_FALSE(files_.MakeFileWithRoom("korvane.jnl", 10));
  EXPECT_EQ(current_.Read("KORVANE.JNL"), std::string(5000, '\0'));
  files_.OverwriteKeepingLength("KORVANE.JNL", "journal", true);
  EXPECT_EQ(current_.Read("KORVANE.JNL"), "journal" + std::string(4993, '\0'));
  files_.OverwriteKeepingLength("korvane.jnl", std::string(6000, 'j'), false);
  EXPECT_EQ(current_.Read("KORVANE.JNL"), std::string(6000, 'j'));
  files_.OverwriteKeepingLength("OTHER.JNL", "made", true);
  EXPECT_EQ(current_.Read("OTHER.JNL"), "made");
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"KORVANE.JNL", "OTHER.JNL"}));
  fs::create_symlink(driveB_ / "real.dat", current_ / "LINK.JNL");
  EXPECT_EQ(CodeOf([&] { files_.OverwriteKeepingLength("LINK.JNL", "x", true); }), kPermissionDenied);
  EXPECT_EQ(driveB_.Read("real.dat"), "real");
  {
    HostFileSystem ending(drives_);
    EXPECT_TRUE(ending.MakeFileWithRoom("ENDING.JNL", 100));
  }  // goes with its flush running
  EXPECT_EQ(current_.Read("ENDING.JNL"), std::string(100, '\0'));
}

// A write that fails part-way (here: the file-size limit, as a full disk
// would) leaves the old file whole and no temporary file behind.
TEST_F(HostFileSystemInTempDirectories, FailingReplaceKeepsTheOldFile) {
  current_.Write("DSKPRT.DAT", "1\r\n5\r\n");
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  int code = CodeOf([&] { files_.ReplaceWhole("DSKPRT.DAT", std::string(10000, '0')); });
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(current_.Read("DSKPRT.DAT"), "1\r\n5\r\n");
  EXPECT_EQ(current_.Names(), std::set<std::string>{"DSKPRT.DAT"});
}

TEST_F(HostFileSystemInTempDirectories, RandomAccess) {
  auto record = files_.OpenRandom("rfile.dat");
  EXPECT_EQ(record->Size(), 0u);
  record->WriteAt(32, std::string(32, 'b'));
  record->WriteAt(0, std::string(32, 'a'));
  EXPECT_EQ(record->Size(), 64u);
  char buffer[40];
  EXPECT_EQ(record->ReadAt(16, buffer, 40), 40u);
  EXPECT_EQ(std::string(buffer, 40), std::string(16, 'a') + std::string(24, 'b'));
  EXPECT_EQ(record->ReadAt(48, buffer, 40), 16u);  // short at the end
  EXPECT_EQ(record->ReadAt(100, buffer, 40), 0u);
  record->Sync();
  record->Close();
  EXPECT_EQ(CodeOf([&] { record->Size(); }), kDeviceIoError);
  EXPECT_EQ(current_.Read("rfile.dat"), std::string(32, 'a') + std::string(32, 'b'));
  // Opened again under another case, the same file.
  auto again = files_.OpenRandom("RFILE.DAT");
  EXPECT_EQ(again->Size(), 64u);
}

// The record file cut (a compress that drops the piece of a record at the
// end of a damaged file), and the start of a file written over in place,
// its length and its name kept (a spent journal).
TEST_F(HostFileSystemInTempDirectories, CutsAndStartsWrittenOverInPlace) {
  current_.Write("rfile.dat", std::string(70, 'r'));
  auto record = files_.OpenRandom("RFILE.DAT");
  record->CutTo(100);
  EXPECT_EQ(record->Size(), 70u);
  record->CutTo(64);
  record->StartSync();
  record->Close();
  EXPECT_EQ(current_.Read("rfile.dat"), std::string(64, 'r'));

  current_.Write("korvane.jnl", "KORVJNL2 and the rest");
  files_.OverwriteStart("KORVANE.JNL", "KORVDONE");
  EXPECT_EQ(current_.Read("korvane.jnl"), "KORVDONE and the rest");
  EXPECT_EQ(current_.Names(), (std::set<std::string>{"rfile.dat", "korvane.jnl"}));
  EXPECT_EQ(CodeOf([&] { files_.OverwriteStart("MISSING.JNL", "x"); }), kFileNotFound);
}

TEST_F(HostFileSystemInTempDirectories, RenameReplacesTheTargetWhateverItsCase) {
  current_.Write("fiuse.dat", "old");
  current_.Write("FIUSE.NEW", "new");
  files_.Rename("FIUSE.NEW", "FIUSE.DAT");
  EXPECT_EQ(current_.Names(), std::set<std::string>{"fiuse.dat"});
  EXPECT_EQ(current_.Read("fiuse.dat"), "new");
}

TEST_F(HostFileSystemInTempDirectories, FreeBytesAndIdentity) {
  EXPECT_GT(files_.FreeBytes("FIUSE.DAT"), 0u);
  EXPECT_GT(files_.FreeBytes("B:FIUSE.DAT"), 0u);
  EXPECT_EQ(files_.DriveIdentity('C'), fs::canonical(current_.path()).string());
  EXPECT_EQ(files_.DriveIdentity('b'), fs::canonical(driveB_.path()).string());
  // The same directory under two letters is the same drive.
  drives_.Set('D', driveB_.path() + "/.");
  EXPECT_EQ(files_.DriveIdentity('D'), files_.DriveIdentity('B'));
  EXPECT_NE(files_.DriveIdentity('C'), files_.DriveIdentity('B'));
}

TEST_F(HostFileSystemInTempDirectories, WritesIntoAReadOnlyPlaceReportPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  current_.Write("RFILE.DAT", std::string(32, ' '));
  chmod((current_ / "RFILE.DAT").c_str(), 0444);
  chmod(current_.path().c_str(), 0555);
  EXPECT_EQ(CodeOf([&] { files_.ReplaceWhole("FIUSE.DAT", "x"); }), kPermissionDenied);
  auto record = files_.OpenRandom("RFILE.DAT");  // readable still
  char buffer[32];
  EXPECT_EQ(record->ReadAt(0, buffer, 32), 32u);
  EXPECT_EQ(CodeOf([&] { record->WriteAt(0, "x"); }), kPermissionDenied);
  chmod(current_.path().c_str(), 0755);
}

// Whether a missing file could be made asks the directory alone, as
// CheckWritable of the missing name does.
TEST_F(HostFileSystemInTempDirectories, MakingAMissingFileIsAskedOfItsDirectory) {
  EXPECT_EQ(CodeOf([&] { files_.CheckCanMake("RFILE.NEW"); }), 0);
  EXPECT_EQ(CodeOf([&] { files_.CheckCanMake("B:RFILE.NEW"); }), 0);
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  chmod(current_.path().c_str(), 0555);
  EXPECT_EQ(CodeOf([&] { files_.CheckCanMake("RFILE.NEW"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.CheckWritable("RFILE.NEW"); }), kPermissionDenied);
  EXPECT_EQ(CodeOf([&] { files_.CheckCanMake("B:RFILE.NEW"); }), 0);
  chmod(current_.path().c_str(), 0755);
}

}  // namespace
}  // namespace korv
